// The table that the suite prints after its runs: one row per figure, with
// the baseline measured in the same run, the ratio, the target and whether
// it is met. Benchmarks declare their rows when they are registered.
#ifndef VELLINEUTILS_BENCH_SUMMARY_TABLE_H_
#define VELLINEUTILS_BENCH_SUMMARY_TABLE_H_

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace velline_bench {

// Reports the heap allocations made during the benchmark's iterations; the
// table shows the most of any repetition, per iteration.
void ReportAllocations(benchmark::State& state, std::uint64_t nAllocations);

// Reports the bytes (and fields) that the iterations went through; the table
// shows them as rates of its own figure.
void ReportSizes(benchmark::State& state, std::uint64_t nBytes, std::uint64_t nFields = 0);

// One row of the table: the time per iteration of a benchmark, optionally
// against a baseline benchmark with a highest ratio, and optionally its heap
// allocations per iteration against a highest count.
struct SRow {
  std::string strLabel;      // what the row measures, in words
  std::string strBenchmark;  // the benchmark whose run gives the figure
  std::string strPer;        // what one iteration is: "load", "message", "call"
  std::string strBaseline;   // the baseline benchmark, or empty
  double dMaxRatio;          // negative for no ratio target
  double dMaxAllocations;    // negative when allocations are not shown
};
// Adds a row; rows are printed in the order added.
void AddRow(const SRow& row);

// Adds rows measured outside the program, printed after the others as they
// are: one a line, the six cells of the table separated by tabs. False when
// a line does not hold six cells.
bool AddMeasuredRows(std::istream& isRows);

// The least and the most of a benchmark's repetitions. Interference from
// other work on the machine only ever adds time, so the table takes the
// least time; of allocations it takes the most.
double Least(const std::vector<double>& vecValues);
double Most(const std::vector<double>& vecValues);

// Registers a benchmark as benchmark::RegisterBenchmark does, with the least
// and the most of its repetitions among its statistics.
template <typename... Args>
benchmark::internal::Benchmark* Register(const std::string& strName, Args&&... args) {
  return benchmark::RegisterBenchmark(strName.c_str(), std::forward<Args>(args)...)
      ->ComputeStatistics("least", Least)
      ->ComputeStatistics("most", Most);
}

// A console reporter that also keeps every run, prints the table when the
// suite ends and remembers whether any benchmark failed.
class CSummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit CSummaryReporter(std::ostream& osTable) : m_osTable(osTable) {}

  void ReportRuns(const std::vector<Run>& vecRuns) override;
  void Finalize() override;

  bool AnyFailed() const { return m_bAnyFailed; }

 private:
  struct SResult {
    double dNanoseconds = 0;                    // CPU time per iteration
    std::map<std::string, double> mapCounters;  // per iteration
    double dAllocations = -1;                   // per iteration; -1 when not reported
    bool bFromLeast = false;                    // figures from the least of repetitions
    bool bAllocationsFromMost = false;
  };

  std::vector<std::string> RowCells(const SRow& row, const SResult& result) const;
  void PrintTable() const;

  std::ostream& m_osTable;
  // By benchmark name; the aggregates of repetitions replace the single runs.
  std::map<std::string, SResult> m_mapResults;
  bool m_bAnyFailed = false;
};

}  // namespace velline_bench

#endif  // VELLINEUTILS_BENCH_SUMMARY_TABLE_H_
