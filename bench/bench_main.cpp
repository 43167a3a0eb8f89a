// The benchmark program. Besides Google Benchmark's own flags it takes
//   --velline_quiet        the per-benchmark lines go to standard error, so
//                          that standard output holds only the summary table.
//   --velline_rows=FILE    rows measured outside the program (by
//                          bench/tool-ratios), added at the end of the table.
// Exits non-zero when a benchmark reported an error.
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include <benchmark/benchmark.h>

#include "registration.h"
#include "summary_table.h"
#include "vellineutils/norv/log_sink.h"

int main(int argc, char** argv) {
  std::vector<char*> vecArgs;
  bool bQuiet = false;
  const char c_szRows[] = "--velline_rows=";
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--velline_quiet") == 0) {
      bQuiet = true;
    } else if (std::strncmp(argv[i], c_szRows, sizeof c_szRows - 1) == 0) {
      const char* szPath = argv[i] + sizeof c_szRows - 1;
      std::ifstream isRows(szPath);
      if (!isRows || !velline_bench::AddMeasuredRows(isRows)) {
        std::cerr << "velline_bench: cannot read the table rows in " << szPath << '\n';
        return 2;
      }
    } else {
      vecArgs.push_back(argv[i]);
    }
  }
  velline_bench::RegisterDictionaryBenchmarks();
  velline_bench::RegisterDecodeBenchmarks();
  velline_bench::RegisterCheckBenchmarks();
  velline_bench::RegisterImageBenchmarks();
  velline_bench::RegisterEncodeBenchmarks();
  velline_bench::RegisterSequenceBenchmarks();
  velline_bench::RegisterValidationBenchmarks();
  velline_bench::RegisterSanitizerBenchmarks();
  int nArgs = static_cast<int>(vecArgs.size());
  benchmark::Initialize(&nArgs, vecArgs.data());
  if (benchmark::ReportUnrecognizedArguments(nArgs, vecArgs.data())) return 2;
  // The library's log lines (rejected values, missing files) are part of the
  // work measured, but not of the output.
  norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
  velline_bench::CSummaryReporter reporter(std::cout);
  if (bQuiet) reporter.SetOutputStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.AnyFailed() ? 1 : 0;
}
