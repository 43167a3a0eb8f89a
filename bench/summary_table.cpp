/*
 * Gathers the benchmark results and prints them after the run as one table with baselines, ratios
 * and targets. AddRow and AddMeasuredRows must have filled their lists before Finalize prints.
 * ReportSizes and ReportAllocations leave per-iteration counters on a benchmark, ReportRuns picks
 * them up by the same names into one result per benchmark function, and PrintTable turns each
 * registered row that has a result into cells through RowCells.
 */
#include "summary_table.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace velline_bench {

namespace {

const char c_szAllocations[] = "allocations";
const char c_szBytes[] = "bytes";
const char c_szFields[] = "fields";

// A missing counter gives -1, which no real count can be, and RowCells refuses a negative
// allocation count.
double CounterOf(const benchmark::BenchmarkReporter::Run& run, const char* szName) {
  const auto it = run.counters.find(szName);
  return it == run.counters.end() ? -1 : it->second.value;
}

std::vector<SRow>& Rows() {
  static std::vector<SRow> s_vecRows;
  return s_vecRows;
}

typedef std::vector<std::string> Cells;

std::vector<Cells>& MeasuredRows() {
  static std::vector<Cells> s_vecRows;
  return s_vecRows;
}

std::string Printf(const char* szFormat, double dValue, const char* szUnit) {
  char achText[64];
  std::snprintf(achText, sizeof achText, szFormat, dValue, szUnit);
  return achText;
}

// Three significant digits or so, in the unit that suits the size.
std::string Duration(double dNanoseconds) {
  if (dNanoseconds < 10.0) return Printf("%.2f %s", dNanoseconds, "ns");
  if (dNanoseconds < 1e4) return Printf("%.1f %s", dNanoseconds, "ns");
  if (dNanoseconds < 1e7) return Printf("%.1f %s", dNanoseconds / 1e3, "us");
  return Printf("%.2f %s", dNanoseconds / 1e6, "ms");
}

// `strUnit` is "B" or " fields": 1.47 GB/s, 16.1 M fields/s, 512 fields/s.
std::string Rate(double dPerSecond, const std::string& strUnit) {
  // The space in the unit separates a prefix letter from the word. Without a prefix the format
  // brings its own space, so this one is dropped.
  const std::string strBare = strUnit[0] == ' ' ? strUnit.substr(1) : strUnit;
  if (dPerSecond >= 1e9) return Printf("%.2f G%s/s", dPerSecond / 1e9, strUnit.c_str());
  if (dPerSecond >= 1e6) return Printf("%.1f M%s/s", dPerSecond / 1e6, strUnit.c_str());
  return Printf("%.0f %s/s", dPerSecond, strBare.c_str());
}

std::string Count(double dValue) {
  // Whole numbers print without decimals, others with up to three significant digits: 0 stays 0
  // and 1.25 stays 1.25.
  if (dValue == static_cast<double>(static_cast<long long>(dValue))) {
    return Printf("%.0f%s", dValue, "");
  }
  return Printf("%.3g%s", dValue, "");
}

void PrintCells(std::ostream& os, const Cells& cells, const std::vector<std::size_t>& vecWidths) {
  os << '|';
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Each width must be at least the cell's size, or the unsigned subtraction wraps; PrintTable
    // takes the widths from all its cells.
    os << ' ' << cells[i] << std::string(vecWidths[i] - cells[i].size(), ' ') << " |";
  }
  os << '\n';
}

void AppendTarget(std::string& strCell, const std::string& strTarget) {
  strCell += (strCell.empty() ? "" : ", ") + strTarget;
}

}  // namespace

void AddRow(const SRow& row) { Rows().push_back(row); }

bool AddMeasuredRows(std::istream& isRows) {
  std::string strLine;
  while (std::getline(isRows, strLine)) {
    Cells cells;
    std::istringstream isLine(strLine);
    for (std::string strCell; std::getline(isLine, strCell, '\t');) cells.push_back(strCell);
    // PrintTable sizes its widths for the six columns of its heading. A blank line fails too, and
    // rows read before the bad line stay in the list.
    if (cells.size() != 6) return false;
    MeasuredRows().push_back(cells);
  }
  return true;
}

double Least(const std::vector<double>& vecValues) {
  return vecValues.empty() ? 0 : *std::min_element(vecValues.begin(), vecValues.end());
}

double Most(const std::vector<double>& vecValues) {
  return vecValues.empty() ? 0 : *std::max_element(vecValues.begin(), vecValues.end());
}

void ReportAllocations(benchmark::State& state, std::uint64_t nAllocations) {
  // The caller passes the total of the run, and kAvgIterations divides it by the iterations.
  state.counters[c_szAllocations] =
      benchmark::Counter(static_cast<double>(nAllocations), benchmark::Counter::kAvgIterations);
}

void ReportSizes(benchmark::State& state, std::uint64_t nBytes, std::uint64_t nFields) {
  state.SetBytesProcessed(static_cast<std::int64_t>(nBytes));
  state.counters[c_szBytes] =
      benchmark::Counter(static_cast<double>(nBytes), benchmark::Counter::kAvgIterations);
  // Zero means that no fields were counted, and RowCells then shows no field rate.
  if (nFields != 0) {
    state.counters[c_szFields] =
        benchmark::Counter(static_cast<double>(nFields), benchmark::Counter::kAvgIterations);
  }
}

void CSummaryReporter::ReportRuns(const std::vector<Run>& vecRuns) {
  ConsoleReporter::ReportRuns(vecRuns);
  for (const Run& run : vecRuns) {
    if (run.error_occurred) {
      m_bAnyFailed = true;
      continue;
    }
    // The function name leaves out arguments such as the 64 of Arg(64), so it matches the
    // registered name. Repetitions and their aggregates share this entry.
    SResult& result = m_mapResults[run.run_name.function_name];
    const bool bAggregate = run.run_type == Run::RT_Aggregate;
    // Allocations come from the aggregate named most and time from the one named least. The two
    // flags keep a single run from overwriting an aggregate's value, whichever is reported first.
    if (bAggregate && run.aggregate_name == "most") {
      result.dAllocations = CounterOf(run, c_szAllocations);
      result.bAllocationsFromMost = true;
      continue;
    }
    if (bAggregate && run.aggregate_name != "least") continue;
    if (bAggregate || !result.bFromLeast) {
      // The division gives seconds and the factor nanoseconds: 2.5 us is 2.5 / 1e6 * 1e9 = 2500.
      result.dNanoseconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      for (const auto& counter : run.counters) {
        result.mapCounters[counter.first] = counter.second.value;
      }
      result.bFromLeast = bAggregate;
    }
    if (!bAggregate && !result.bAllocationsFromMost) {
      result.dAllocations = std::max(result.dAllocations, CounterOf(run, c_szAllocations));
    }
  }
}

void CSummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  PrintTable();
}

// Benchmark, figure, baseline, ratio, target, met.
std::vector<std::string> CSummaryReporter::RowCells(const SRow& row, const SResult& result) const {
  Cells cells = {row.strLabel, "", "-", "-", "", ""};
  bool bMet = true;
  cells[1] = Duration(result.dNanoseconds) + " per " + row.strPer;
  // Time and counters are both per iteration, so their quotient is a rate: 64 bytes in 40 ns give
  // 1.60 GB/s.
  const double dSeconds = result.dNanoseconds * 1e-9;
  const auto itBytes = result.mapCounters.find(c_szBytes);
  if (itBytes != result.mapCounters.end()) cells[1] += ", " + Rate(itBytes->second / dSeconds, "B");
  const auto itFields = result.mapCounters.find(c_szFields);
  if (itFields != result.mapCounters.end()) {
    cells[1] += ", " + Rate(itFields->second / dSeconds, " fields");
  }
  // Without a baseline result the dashes stay, and the ratio target is neither shown nor judged.
  const auto itBase = m_mapResults.find(row.strBaseline);
  if (itBase != m_mapResults.end()) {
    const double dRatio = result.dNanoseconds / itBase->second.dNanoseconds;
    cells[2] = Duration(itBase->second.dNanoseconds);
    cells[3] = Printf("%.2fx%s", dRatio, "");
    // A negative limit means that there is no target; the allocation limit below works likewise.
    if (row.dMaxRatio >= 0) {
      AppendTarget(cells[4], "<= " + Count(row.dMaxRatio) + "x");
      bMet = bMet && dRatio <= row.dMaxRatio;
    }
  }
  if (row.dMaxAllocations >= 0) {
    const double dCount = result.dAllocations;
    cells[1] += ", " + Count(dCount) + " allocations";
    AppendTarget(cells[4], Count(row.dMaxAllocations) + " allocations");
    bMet = bMet && dCount >= 0 && dCount <= row.dMaxAllocations;
  }
  if (cells[4].empty()) {
    cells[4] = cells[5] = "-";
  } else {
    cells[5] = bMet ? "yes" : "NO";
  }
  return cells;
}

void CSummaryReporter::PrintTable() const {
  std::vector<Cells> vecTable = {{"Benchmark", "Figure", "Baseline", "Ratio", "Target", "Met"}};
  // Rows keep the order in which they were added, and one whose benchmark has no result is left
  // out.
  for (const SRow& row : Rows()) {
    const auto it = m_mapResults.find(row.strBenchmark);
    if (it != m_mapResults.end()) vecTable.push_back(RowCells(row, it->second));
  }
  vecTable.insert(vecTable.end(), MeasuredRows().begin(), MeasuredRows().end());
  std::vector<std::size_t> vecWidths(vecTable[0].size(), 0);
  for (const Cells& cells : vecTable) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      vecWidths[i] = std::max(vecWidths[i], cells[i].size());
    }
  }
  m_osTable << '\n';
  PrintCells(m_osTable, vecTable[0], vecWidths);
  Cells rule;
  for (std::size_t nWidth : vecWidths) rule.push_back(std::string(nWidth, '-'));
  PrintCells(m_osTable, rule, vecWidths);
  for (std::size_t i = 1; i < vecTable.size(); ++i) PrintCells(m_osTable, vecTable[i], vecWidths);
  m_osTable.flush();
}

}  // namespace velline_bench
