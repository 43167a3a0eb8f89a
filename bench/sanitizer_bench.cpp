// The page row sanitizer on rows of 64 bytes, against copying a row with
// memcpy.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/page/sanitize_quarn_row.h"
#include "vellineutils/testing/allocation_counter.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;

const std::string c_strPage = "PAGE1000";

// Both warnings are logged once per process; they are had before measuring.
void LogBothWarningsOnce() {
  static const bool s_bLogged = [] {
    std::string strRow = "a{";
    return CSanitizeQuarnRow()(strRow, c_strPage);
  }();
  benchmark::DoNotOptimize(s_bLogged);
}

void CopyRows(benchmark::State& state) {
  const std::vector<std::string>& vecRows = LowerCaseRows();
  std::string strRow = vecRows[0];
  std::size_t i = 0;
  for (auto _ : state) {
    std::memcpy(&strRow[0], vecRows[i].data(), vecRows[i].size());
    benchmark::DoNotOptimize(strRow.data());
    benchmark::ClobberMemory();
    if (++i == vecRows.size()) i = 0;
  }
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * strRow.size());
}

// A legal row is left as it is, so the same rows are sanitized again and
// again; a row with lower-case letters is restored (copied) before each call.
void SanitizeRows(benchmark::State& state, bool bLowerCase) {
  LogBothWarningsOnce();
  const CSanitizeQuarnRow sanitize;
  std::vector<std::string> vecRows = bLowerCase ? LowerCaseRows() : LegalRows();
  const std::vector<std::string>& vecOriginals = LowerCaseRows();
  std::string strRow = vecOriginals[0];
  std::size_t i = 0;
  bool bAsExpected = true;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    std::string* pRow = &vecRows[i];
    if (bLowerCase) {
      std::memcpy(&strRow[0], vecOriginals[i].data(), vecOriginals[i].size());
      pRow = &strRow;
    }
    bAsExpected = sanitize(*pRow, c_strPage) == bLowerCase && bAsExpected;
    benchmark::ClobberMemory();
    if (++i == vecRows.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  if (!bAsExpected) state.SkipWithError("a row was judged wrongly");
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * strRow.size());
  ReportAllocations(state, nAllocations);
}

}  // namespace

void RegisterSanitizerBenchmarks() {
  Register("sanitize/memcpy_row", CopyRows);
  Register("sanitize/legal_row", SanitizeRows, false);
  Register("sanitize/lower_case_row", SanitizeRows, true);
  AddRow({"CSanitizeQuarnRow, legal 64-byte rows", "sanitize/legal_row", "row",
          "sanitize/memcpy_row", -1, 0});
  AddRow({"CSanitizeQuarnRow, rows with lower case (copy and sanitize)", "sanitize/lower_case_row",
          "row", "sanitize/memcpy_row", -1, 0});
}

}  // namespace velline_bench
