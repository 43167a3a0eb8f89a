#include "summary_table.h"

#include <algorithm>
#include <cstdio>

namespace velline_bench {

const char* const c_szAllocations = "allocations";
const char* const c_szFields = "fields";

namespace {

std::vector<SRow>& Rows() {
  static std::vector<SRow> s_vecRows;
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

std::string Rate(double dPerSecond, const char* szWhat) {
  if (dPerSecond >= 1e9) return Printf("%.2f G%s/s", dPerSecond / 1e9, szWhat);
  if (dPerSecond >= 1e6) return Printf("%.1f M%s/s", dPerSecond / 1e6, szWhat);
  return Printf("%.0f %s/s", dPerSecond, szWhat);
}

std::string Count(double dValue) {
  if (dValue == static_cast<double>(static_cast<long long>(dValue))) {
    return Printf("%.0f%s", dValue, "");
  }
  return Printf("%.3g%s", dValue, "");
}

typedef std::vector<std::string> Cells;

void PrintCells(std::ostream& os, const Cells& cells, const std::vector<std::size_t>& vecWidths) {
  os << '|';
  for (std::size_t i = 0; i < cells.size(); ++i) {
    os << ' ' << cells[i] << std::string(vecWidths[i] - cells[i].size(), ' ') << " |";
  }
  os << '\n';
}

void AppendTarget(std::string& strCell, const std::string& strTarget) {
  strCell += (strCell.empty() ? "" : ", ") + strTarget;
}

}  // namespace

void AddRow(const SRow& row) { Rows().push_back(row); }

double Least(const std::vector<double>& vecValues) {
  return vecValues.empty() ? 0 : *std::min_element(vecValues.begin(), vecValues.end());
}

void CSummaryReporter::ReportRuns(const std::vector<Run>& vecRuns) {
  ConsoleReporter::ReportRuns(vecRuns);
  for (const Run& run : vecRuns) {
    if (run.error_occurred) {
      m_bAnyFailed = true;
      continue;
    }
    const bool bLeast = run.run_type == Run::RT_Aggregate && run.aggregate_name == "least";
    if (run.run_type == Run::RT_Aggregate && !bLeast) continue;
    const std::string& strName = run.run_name.function_name;
    if (!bLeast && m_mapFromLeast[strName]) continue;
    SResult result;
    result.dNanoseconds =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    for (const auto& counter : run.counters) {
      result.mapCounters[counter.first] = counter.second.value;
    }
    m_mapResults[strName] = result;
    m_mapFromLeast[strName] = bLeast;
  }
}

void CSummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  PrintTable();
}

// Benchmark, figure, baseline, ratio, target, met.
std::vector<std::string> CSummaryReporter::RowCells(const SRow& row,
                                                    const SResult& result) const {
  Cells cells = {row.strLabel, "", "-", "-", "", ""};
  bool bMet = true;
  cells[1] = Duration(result.dNanoseconds) + " per " + row.strPer;
  const auto itBytes = result.mapCounters.find("bytes_per_second");
  if (itBytes != result.mapCounters.end()) cells[1] += ", " + Rate(itBytes->second, "B");
  const auto itFields = result.mapCounters.find(c_szFields);
  if (itFields != result.mapCounters.end()) cells[1] += ", " + Rate(itFields->second, " fields");
  const auto itBase = m_mapResults.find(row.strBaseline);
  if (itBase != m_mapResults.end()) {
    const double dRatio = result.dNanoseconds / itBase->second.dNanoseconds;
    cells[2] = Duration(itBase->second.dNanoseconds);
    cells[3] = Printf("%.2fx%s", dRatio, "");
    if (row.dMaxRatio >= 0) {
      AppendTarget(cells[4], "<= " + Count(row.dMaxRatio) + "x");
      bMet = bMet && dRatio <= row.dMaxRatio;
    }
  }
  if (row.dMaxAllocations >= 0) {
    const auto itCount = result.mapCounters.find(c_szAllocations);
    const double dCount = itCount == result.mapCounters.end() ? -1 : itCount->second;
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
  for (const SRow& row : Rows()) {
    const auto it = m_mapResults.find(row.strBenchmark);
    if (it != m_mapResults.end()) vecTable.push_back(RowCells(row, it->second));
  }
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
