// velline pages --html: every page of a replay in one self-contained HTML
// file (styles and script inline, nothing fetched), each as a grid in a
// monospace font, with a timeline that steps through the inserts and marks
// the cells each one changed. The timeline holds the last c_nMaxSteps
// inserts that changed a page, and at most c_nMaxCells changed cells: the
// document is bounded whatever the number of inserts, and says what it
// left out. Page text is escaped, so a row holding
// "<script>" shows as text; the steps travel as JSON whose '<', '>' and '&'
// are written as \u escapes.
#ifndef VELLINE_TOOLS_MESSAGES_PAGE_HTML_H_
#define VELLINE_TOOLS_MESSAGES_PAGE_HTML_H_

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "messages/record_replay.h"

// The page as a grid: a <div class="grid"> of a <div class="row"> a row,
// each its number (<span class="n">) and its escaped text (<span
// class="text">). The HTML of watch draws its pages the same way.
std::string PageGridHtml(const CPageImage& page);

class CPageHtml {
 public:
  static constexpr std::size_t c_nMaxSteps = 10000;
  static constexpr std::size_t c_nMaxCells = 1000000;

  // Notes the cells the last insert of `record` changed, as one step of the
  // timeline named by `strWhere`; `pageBefore` holds the cells of the page
  // before it (CRecordReplay::PageBefore).
  void AddStep(const CReplayedRecord& record, const std::string& pageBefore,
               const std::string& strWhere);
  // The document: the pages of `records` as they end, and the steps.
  std::string Document(const std::list<CReplayedRecord>& records) const;

 private:
  struct SCell {
    std::uint32_t nRow;     // from 1
    std::uint32_t nColumn;  // from 1
    char chBefore;          // as CellChar shows it, before the step
  };
  struct SStep {
    std::string strRecord;
    std::string strWhere;
    std::vector<SCell> vecCells;
  };
  std::deque<SStep> m_steps;
  std::size_t m_nCells = 0;    // of m_steps
  std::size_t m_nLeftOut = 0;  // steps before m_steps, no longer held
};

#endif  // VELLINE_TOOLS_MESSAGES_PAGE_HTML_H_
