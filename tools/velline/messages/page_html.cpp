/*
 * Collects the changes of a replay as steps and turns them, with the final pages, into one HTML
 * document. A step keeps what each changed cell showed before, not after, so the script in the
 * document can start from the final grids and undo steps backwards to reach an earlier state.
 * Steps must therefore be added in the order of the inserts, and the document must be built from
 * records in the state the last step left them. When the limits are passed the oldest steps go
 * first, which leaves the later states still reachable.
 */
#include "messages/page_html.h"

#include <cstdio>
#include <map>

#include "cli/field_key.h"
#include "messages/html_text.h"

namespace {

// The white-space:pre rule keeps runs of blanks, without which columns would not line up. The
// class changed is not in the generated grids; the script gives it to the spans it builds for
// marked cells.
const char c_szStyle[] =
    "body{font-family:sans-serif;margin:1em;background:#fafafa;color:#222}"
    "#timeline{position:sticky;top:0;background:#fafafa;padding:.5em 0}"
    "#step{width:40em;max-width:90%}"
    ".grid{font-family:monospace;white-space:pre;line-height:1.25;background:#10141c;"
    "color:#e8e8e8;padding:.5em 1em;display:inline-block;border-radius:4px}"
    ".grid .n{color:#7a8294}.grid .changed{background:#f5c542;color:#000}";

// Rebuilds every grid as it stood after the first k steps, the cells of the
// k-th marked: from the grids as they end, each later step undone. The
// slider chooses k.
const char c_szScript[] =
    "(function(){"
    "var data=JSON.parse(document.getElementById('steps').textContent);"
    "var sections=document.querySelectorAll('section.page');"
    "var slider=document.getElementById('step'),where=document.getElementById('where');"
    "var finals=data.pages.map(function(p,pi){"
    "return Array.prototype.map.call(sections[pi].querySelectorAll('.text'),"
    "function(t){return t.textContent.split('');});});"
    "function show(k){"
    "var grids=finals.map(function(g){return g.map(function(r){return r.slice();});});"
    "for(var i=data.steps.length-1;i>=k;i--){var s=data.steps[i];s.cells.forEach(function(c){"
    "grids[s.page][c[0]-1][c[1]-1]=c[2];});}"
    "var last=k>0?data.steps[k-1]:null;"
    "data.pages.forEach(function(p,pi){"
    "var texts=sections[pi].querySelectorAll('.text');"
    "for(var r=0;r<texts.length;r++){var el=texts[r];el.textContent='';"
    "var marked={};if(last&&last.page===pi)last.cells.forEach(function(c){"
    "if(c[0]===r+1)marked[c[1]-1]=true;});"
    "var run='',runMarked=false;"
    "function flush(){if(!run)return;if(runMarked){var m=document.createElement('span');"
    "m.className='changed';m.textContent=run;el.appendChild(m);}"
    "else el.appendChild(document.createTextNode(run));run='';}"
    "for(var c=0;c<p.width;c++){var isMarked=!!marked[c];"
    "if(isMarked!==runMarked){flush();runMarked=isMarked;}run+=grids[pi][r][c];}"
    "flush();}});"
    "var n=data.leftOut+k;"
    "where.textContent=k===0?(data.leftOut?'after insert '+data.leftOut+', the first held':"
    "'before the first insert'):"
    "'insert '+n+' of '+(data.leftOut+data.steps.length)+': '+data.pages[last.page].record+"
    "', '+last.where+', '+last.cells.length+(last.cells.length===1?' cell':' cells')+"
    "' changed';}"
    "slider.addEventListener('input',function(){show(+slider.value);});"
    "show(+slider.value);})();";

}  // namespace

// The script splits the textContent of each text span into characters and takes their positions as
// columns, so nothing but the row itself may go inside that span. The number has its own span for
// that reason.
std::string PageGridHtml(const CPageImage& page) {
  std::string strHtml = "<div class=\"grid\">";
  for (std::uint32_t n = 1; n <= page.GetRowCount(); ++n) {
    // Room for six digits, the blank and the closing null.
    char achNumber[8];
    std::snprintf(achNumber, sizeof achNumber, "%3u ", n);
    strHtml += "<div class=\"row\"><span class=\"n\">" + std::string(achNumber) +
               "</span><span class=\"text\">" + HtmlEscaped(RowText(page, n)) + "</span></div>";
  }
  return strHtml + "</div>";
}

void CPageHtml::AddStep(const CReplayedRecord& record, const std::string& pageBefore,
                        const std::string& strWhere) {
  const CPageImage* pPage = record.m_image.GetPage();
  // An insert that changed no cell gets no step, and is not counted among those left out either,
  // so the timeline's numbers count changing inserts alone.
  if (!pPage || record.m_nChangedCells == 0) return;
  SStep step{record.m_strName, strWhere, {}};
  for (std::size_t i = 0; i < record.m_vecChanged.size(); ++i) {
    if (!record.m_vecChanged[i]) continue;
    // Flags run row after row: index 165 on a page 80 wide is row 3, column 6.
    const std::uint32_t nRow = static_cast<std::uint32_t>(i / pPage->GetWidth() + 1);
    const std::uint32_t nColumn = static_cast<std::uint32_t>(i % pPage->GetWidth() + 1);
    // Cells beyond the end of the earlier page, all of them if it is empty, count as blank before
    // the step.
    const char chBefore = i < pageBefore.size() ? pageBefore[i] : ' ';
    step.vecCells.push_back({nRow, nColumn, CellChar(static_cast<unsigned char>(chBefore))});
  }
  // Counted before the move below, which takes the cells out of the step.
  m_nCells += step.vecCells.size();
  m_steps.push_back(std::move(step));
  // Drops from the front until both limits hold: with 10000 steps held, one more removes the
  // oldest and raises m_nLeftOut to 1. A single step with more cells than c_nMaxCells is dropped
  // as well; the loop still ends, as the deque is then empty and the cell count 0.
  while (m_steps.size() > c_nMaxSteps || m_nCells > c_nMaxCells) {
    m_nCells -= m_steps.front().vecCells.size();
    m_steps.pop_front();
    ++m_nLeftOut;
  }
}

// The script pairs the n-th section with the n-th entry of the page data, and a step names its
// page by that same index. All three are built in one pass over the records, and a record without
// a page is skipped in all of them.
std::string CPageHtml::Document(const std::list<CReplayedRecord>& records) const {
  std::string strPages, strPageData;
  std::map<std::string, std::size_t> mapPages;
  for (const CReplayedRecord& record : records) {
    const CPageImage* pPage = record.m_image.GetPage();
    if (!pPage) continue;
    const std::string strName = HtmlEscaped(Printable(record.m_strName));
    strPages += "<section class=\"page\" data-record=\"" + strName + "\"><h2>" + strName +
                "</h2>\n" + PageGridHtml(*pPage) + "</section>\n";
    // The map is still empty for the first page alone, so the comma test has to come before the
    // emplace below.
    strPageData += std::string(mapPages.empty() ? "" : ",") +
                   "{\"record\":" + JsonString(Printable(record.m_strName)) +
                   ",\"width\":" + std::to_string(pPage->GetWidth()) +
                   ",\"rows\":" + std::to_string(pPage->GetRowCount()) + "}";
    // The size before insertion is the index of this page: 0 for the first, 1 for the second. This
    // relies on record names being distinct, as a repeated name would not make the map grow.
    mapPages.emplace(record.m_strName, mapPages.size());
  }
  std::string strSteps;
  std::size_t nSteps = 0;
  for (const SStep& step : m_steps) {
    const auto it = mapPages.find(step.strRecord);
    if (it == mapPages.end()) continue;  // a record dropped since
    // The counter both places the separators and ends as the number of steps written. Skipped
    // steps stay out of it, so the slider's range matches the array the script reads.
    strSteps += std::string(nSteps++ ? ",\n" : "") + "{\"page\":" + std::to_string(it->second) +
                ",\"where\":" + JsonString(Printable(step.strWhere)) + ",\"cells\":[";
    for (std::size_t i = 0; i < step.vecCells.size(); ++i) {
      const SCell& cell = step.vecCells[i];
      // A cell becomes [row,column,"before"], such as [3,6," "]; the script takes 1 off row and
      // column to index its arrays.
      strSteps += std::string(i ? "," : "") + "[" + std::to_string(cell.nRow) + "," +
                  std::to_string(cell.nColumn) + "," + JsonString(std::string(1, cell.chBefore)) +
                  "]";
    }
    strSteps += "]}";
  }
  const std::string strCount = std::to_string(nSteps);
  const std::string strLeftOut = std::to_string(m_nLeftOut);
  // With 25 steps dropped and 10000 written, the note speaks of the last 10000 of 10025 inserts,
  // beginning after insert 25.
  const std::string strNote = m_nLeftOut == 0
                                  ? std::string()
                                  : "<p id=\"left-out\">The timeline holds the last " + strCount +
                                        " of " + std::to_string(m_nLeftOut + nSteps) +
                                        " inserts that changed a page: it begins after insert " +
                                        strLeftOut + ", the pages as they stood then.</p>\n";
  // The slider starts at its maximum, so the document opens on the final pages with the last step
  // marked. The script runs as soon as it is parsed and looks up the slider, the sections and the
  // JSON at once, so it must come after them.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>velline pages</title><style>" +
         std::string(c_szStyle) +
         "</style></head><body>\n<h1>velline pages</h1>\n"
         "<div id=\"timeline\"><input id=\"step\" type=\"range\" min=\"0\" max=\"" +
         strCount + "\" value=\"" + strCount + "\"> <span id=\"where\"></span></div>\n" + strNote +
         strPages + "<script type=\"application/json\" id=\"steps\">{\"leftOut\":" + strLeftOut +
         ",\"pages\":[" + strPageData + "],\"steps\":[\n" + strSteps + "]}</script>\n<script>" +
         c_szScript + "</script>\n</body></html>\n";
}
