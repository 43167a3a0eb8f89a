// velline watch: a live view of the pages and records of a feed in the
// browser, on the loopback address unless told otherwise.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/live_view.h"
#include "messages/html_text.h"
#include "messages/naming_decoder.h"
#include "messages/page_html.h"
#include "messages/record_replay.h"

namespace {

// The records watch holds at most; the first seen goes when a new one comes.
constexpr std::size_t c_nWatchRecords = 1000;
// The bytes of fields (identifiers and values, each field counted with
// c_nFieldCost more for what holds it) that the records hold at most: past
// it, the records seen first go.
constexpr std::size_t c_nWatchBytes = 16u << 20;
// Makes empty or short fields count too: an identifier of 2 bytes with a value of 3 costs 69. At
// 64 or more each, 16 MiB holds at most 262144 fields.
constexpr std::size_t c_nFieldCost = 64;
// The problems the view lists, the newest last.
constexpr std::size_t c_nProblems = 100;
// Serves as the default, in the help text and as the example in SplitListen's error, so that the
// three agree.
const char c_szDefaultListen[] = "127.0.0.1:8464";

struct CWatchOptions {
  CInputOptions m_input;
  std::vector<std::string> m_vecRecords;  // --record
  std::string m_strListen = c_szDefaultListen;
};

// HOST:PORT, the host of an IPv6 address in brackets, PORT in decimal
// digits. Throws CToolError.
void SplitListen(const std::string& strListen, std::string& strHost, int& nPort) {
  // The last colon, since an IPv6 host has colons of its own: [::1]:8464 splits into [::1] and
  // 8464.
  const std::size_t nColon = strListen.rfind(':');
  const std::string strPort = nColon == std::string::npos ? "" : strListen.substr(nColon + 1);
  // Five digits at most keep std::stoi within int, 99999 being the largest, before the range is
  // tested. The digit test refuses a sign or a space, which std::stoi would accept.
  const bool bDigits = !strPort.empty() && strPort.size() <= 5 &&
                       strPort.find_first_not_of("0123456789") == std::string::npos;
  nPort = bDigits ? std::stoi(strPort) : -1;
  // A colon at 0 means an empty host, as in :8464, and is refused. A missing colon leaves the port
  // empty and so fails bDigits; the -1 does not reach a caller that goes on.
  if (nColon == 0 || !bDigits || nPort > 65535) {
    throw CToolError("--listen " + strListen + ": give ADDRESS:PORT, such as " + c_szDefaultListen +
                     " (PORT 0: any free port)");
  }
  strHost = strListen.substr(0, nColon);
  // The brackets are taken off because inet_pton in IsLoopback knows no brackets. RunWatch puts
  // them back for the URL.
  if (strHost.size() > 2 && strHost.front() == '[' && strHost.back() == ']') {
    strHost = strHost.substr(1, strHost.size() - 2);
  }
}

// 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104 in any of their spellings, and
// localhost.
bool IsLoopback(const std::string& strHost) {
  // Nothing is resolved here: a host name other than localhost counts as not loopback, whatever it
  // leads to, and so brings the warning in RunWatch.
  in_addr address4{};
  in6_addr address6{};
  if (inet_pton(AF_INET, strHost.c_str(), &address4) == 1) {
    return (ntohl(address4.s_addr) >> 24) == 127;
  }
  if (inet_pton(AF_INET6, strHost.c_str(), &address6) == 1) {
    // In a mapped address the IPv4 part is in bytes 12 to 15, so byte 12 is the one to compare
    // with 127.
    return IN6_IS_ADDR_LOOPBACK(&address6) ||
           (IN6_IS_ADDR_V4MAPPED(&address6) && address6.s6_addr[12] == 127);
  }
  return strHost == "localhost";
}

// The script finds a field's cell by this text, so the first state and later changes must name a
// field the same way.
std::string FieldName(const CRecordImage::SField& field) {
  return Printable(field.pItem ? field.pItem->strName : field.strId);
}

// The record's section of the page, as the script also builds it.
std::string RecordHtml(const CReplayedRecord& record) {
  // Made printable first, then escaped, as it goes into both an attribute and the heading. The
  // events carry the same printable name, which the script compares with data-record.
  const std::string strName = HtmlEscaped(Printable(record.m_strName));
  std::string strHtml = "<section class=\"record\" data-record=\"" + strName + "\"><h2>" + strName +
                        " <span class=\"updates\">" + Counted(record.m_nUpdates, "update") +
                        "</span></h2>";
  if (const CPageImage* pPage = record.m_image.GetPage()) strHtml += PageGridHtml(*pPage);
  strHtml += "<table class=\"fields\">";
  for (const CRecordImage::SField& field : record.m_image.GetFields()) {
    // A field with a row belongs to the page and is seen in the grid, so the table leaves it out.
    if (field.nRow) continue;
    strHtml += "<tr><th>" + HtmlEscaped(FieldName(field)) + "</th><td>" +
               HtmlEscaped(Printable(field.strValue)) + "</td></tr>";
  }
  return strHtml + "</table></section>\n";
}

// The pair that the script's setField takes: f[0] is the name to look up, f[1] the text of the
// cell.
std::string FieldJson(const CRecordImage::SField& field) {
  return "[" + JsonString(FieldName(field)) + "," + JsonString(Printable(field.strValue)) + "]";
}

// The cells that the last insert changed, [row,column] from 1.
std::string ChangedJson(const CReplayedRecord& record) {
  // Null for a record without a page; the loop then does not run and the result is an empty array.
  const CPageImage* pPage = record.m_image.GetPage();
  std::string strJson = "[";
  for (std::size_t i = 0, nOut = 0; pPage && i < record.m_vecChanged.size(); ++i) {
    if (!record.m_vecChanged[i]) continue;
    // The flags lie row after row, so the index is split by the width: in a page 80 wide, index
    // 163 is row 3, column 4. nOut counts the cells written, as the comma cannot go by i when
    // cells are skipped.
    strJson += std::string(nOut++ ? "," : "") + "[" + std::to_string(i / pPage->GetWidth() + 1) +
               "," + std::to_string(i % pPage->GetWidth() + 1) + "]";
  }
  return strJson + "]";
}

// Returns an object left open: RecordJson and ChangeJson add their rows, fields and changed cells,
// and close it.
std::string JsonStart(const CReplayedRecord& record, const std::string& strWhere) {
  return "{\"record\":" + JsonString(Printable(record.m_strName)) +
         ",\"updates\":" + std::to_string(record.m_nUpdates) + ",\"after\":" + JsonString(strWhere);
}

// The data of a "record" event: the whole record.
std::string RecordJson(const CReplayedRecord& record, const std::string& strWhere) {
  std::string strJson = JsonStart(record, strWhere) + ",\"rows\":";
  // A record without a page gets null for its rows, not an empty array: the script's render makes
  // a grid for any array, even one with no rows.
  const CPageImage* pPage = record.m_image.GetPage();
  if (pPage) {
    strJson += "[";
    for (std::uint32_t n = 1; n <= pPage->GetRowCount(); ++n) {
      strJson += (n > 1 ? "," : "") + JsonString(RowText(*pPage, n));
    }
    strJson += "]";
  } else {
    strJson += "null";
  }
  strJson += ",\"fields\":[";
  // The comma follows the fields written, not those looked at, since the fields of page rows are
  // skipped.
  bool bFirst = true;
  for (const CRecordImage::SField& field : record.m_image.GetFields()) {
    if (field.nRow) continue;
    strJson += (bFirst ? "" : ",") + FieldJson(field);
    bFirst = false;
  }
  return strJson + "],\"changed\":" + ChangedJson(record) + "}";
}

// The data of a "change" event: what the last insert changed, the rows
// [n,text] that it changed (every row of a page it made) and the fields
// [name,value] that it set.
std::string ChangeJson(const CReplayedRecord& record, const std::string& strWhere, bool bNewPage,
                       const std::vector<const CRecordImage::SField*>& vecFields) {
  // Always an array here, unlike in RecordJson: the script's change reads its length, and an empty
  // one means that no row changed.
  std::string strJson = JsonStart(record, strWhere) + ",\"rows\":[";
  const CPageImage* pPage = record.m_image.GetPage();
  for (std::uint32_t n = 1, nOut = 0; pPage && n <= pPage->GetRowCount(); ++n) {
    // Start of row n among the flags, which must cover rows times width whenever there is a page.
    // With a width of 80, row 3 begins at index 160.
    const auto itRow = record.m_vecChanged.begin() + std::ptrdiff_t(n - 1) * pPage->GetWidth();
    // The search reaching the row's end means that none of its cells changed. It looks for exactly
    // 1, so the flags must be set to that value. For a new page each row is sent, as the browser
    // has no grid for it yet.
    if (!bNewPage && std::find(itRow, itRow + pPage->GetWidth(), 1) == itRow + pPage->GetWidth()) {
      continue;
    }
    strJson += std::string(nOut++ ? "," : "") + "[" + std::to_string(n) + "," +
               JsonString(RowText(*pPage, n)) + "]";
  }
  strJson += "],\"fields\":[";
  for (std::size_t i = 0; i < vecFields.size(); ++i) {
    strJson += (i ? "," : "") + FieldJson(*vecFields[i]);
  }
  return strJson + "],\"changed\":" + ChangedJson(record) + "}";
}

// Where(message), its file name printable as given.
std::string ShownWhere(const CInsertMessage& message) {
  // Relies on Where beginning with the source name as it stands. The cut is therefore by the raw
  // length, which can differ from that of the printable name.
  return Printable(message.m_strSource) + Where(message).substr(message.m_strSource.size());
}

// A field that is not there costs nothing, so Apply can add up the same identifiers before and
// after an insert, including those the insert creates.
std::size_t FieldCost(const CRecordImage::SField* pField) {
  return pField ? pField->strId.size() + pField->strValue.size() + c_nFieldCost : 0;
}

// What the view shows: the records of the replay, the problems of the
// input, and how many records were dropped. Used under the view's lock.
class CWatchState {
 public:
  // The record limit is enforced inside the replay; the byte limit is kept by Apply. The parser is
  // held by reference and must outlive this object.
  CWatchState(const CAppendixA& dictionary, const CRecordSelection& selection,
              const CVellineParser& parser)
      : m_replay(dictionary, selection, c_nWatchRecords, false), m_parser(parser) {}

  // The events that the message makes.
  void Take(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder,
            std::vector<CLiveView::SEvent>& vecEvents);
  std::string Page() const;
  // The events that give the whole state, after a "reset".
  std::string Snapshot() const;

 private:
  // Kept for each record beside the replay, under the record's raw name. m_nBytes is the record's
  // share of the total, to be given back when it is dropped.
  struct SShown {
    std::string m_strWhere;  // the last insert applied
    std::size_t m_nBytes = 0;
  };

  void Apply(const CInsertMessage& message, CNamingDecoder& decoder,
             std::vector<CLiveView::SEvent>& vecEvents);
  void Problem(const std::string& strText, std::vector<CLiveView::SEvent>& vecEvents);
  // The record dropped last leaves the view.
  void Dropped(std::vector<CLiveView::SEvent>& vecEvents);
  // With a null pRecord only the note is shown; with a name the browser also removes that record.
  std::string DropNoteJson(const std::string* pRecord) const;

  CRecordReplay m_replay;
  const CVellineParser& m_parser;
  std::unordered_map<std::string, SShown> m_mapShown;
  // The sum of m_nBytes over m_mapShown. Apply and Dropped change both together; if they drifted
  // apart, records would go too early or too late.
  std::size_t m_nBytes = 0;
  std::deque<std::string> m_problems;  // as shown: printable text
  // Empty until the first record is dropped, which is how Snapshot knows to leave the note out.
  std::string m_strDropNote;
};

// Sorts the message by what is wrong with it. Unread, truncated and undecodable messages become a
// problem and leave the records as they were.
void CWatchState::Take(const CInsertMessage& message, EDecodeResult eResult,
                       CNamingDecoder& decoder, std::vector<CLiveView::SEvent>& vecEvents) {
  const std::string strWhere = ShownWhere(message);
  if (eResult == eNotRead) {
    Problem(strWhere + ": not decoded: " + UnreadableReason(message), vecEvents);
    return;
  }
  if (!message.m_bEndsWithFS) {
    // Not an insert that a subscriber would get: not applied.
    Problem(strWhere + ": truncated: the input ends before the message's FS", vecEvents);
    return;
  }
  if (eResult == eDecodeError) {
    Problem(strWhere + ": " + DecodeErrorText(message, decoder), vecEvents);
    return;
  }
  // Unlike the cases above, this one does not return: the problem is reported and the insert is
  // still applied.
  if (message.m_nInnerGS != 0) {
    Problem(strWhere + ": a message start (GS) at byte " + std::to_string(message.m_nInnerGS) +
                " where a field was expected: the message before it may have lost its FS",
            vecEvents);
  }
  Apply(message, decoder, vecEvents);
}

// Keeps the byte count by difference, measuring only the fields that the message names, before and
// after the replay applies it. This saves adding up the whole record for each insert.
void CWatchState::Apply(const CInsertMessage& message, CNamingDecoder& decoder,
                        std::vector<CLiveView::SEvent>& vecEvents) {
  std::vector<std::string> vecIds;
  decoder.ForEachField([&](const CDecodedField& field) { vecIds.push_back(field.m_strId); });
  // Each identifier once: a field repeated in the message would otherwise be counted more than
  // once in nBefore and nAfter.
  std::sort(vecIds.begin(), vecIds.end());
  vecIds.erase(std::unique(vecIds.begin(), vecIds.end()), vecIds.end());
  const std::string strName = HeaderText(message.m_bytes);
  std::size_t nBefore = 0;
  // The old sizes must be read before m_replay.Apply changes the record. After that call pOld is
  // only tested for null, as the record it points to may have changed or gone.
  const CReplayedRecord* pOld = m_replay.Find(strName);
  for (const std::string& strId : vecIds) {
    if (pOld) nBefore += FieldCost(pOld->m_image.FindField(strId));
  }
  const bool bHadPage = pOld && pOld->m_image.GetPage();
  // A changed counter is how a drop inside m_replay.Apply is noticed. Dropped handles one record,
  // the last, so this relies on one insert dropping no more than one.
  const std::size_t nDropped = m_replay.Dropped();
  const CReplayedRecord* pRecord = m_replay.Apply(message, m_parser);
  // Nothing was applied, so there is no event and the byte counts stay as they are.
  if (!pRecord) return;
  if (m_replay.Dropped() != nDropped) Dropped(vecEvents);
  std::vector<const CRecordImage::SField*> vecFields;
  std::size_t nAfter = 0;
  for (const std::string& strId : vecIds) {
    const CRecordImage::SField* pField = pRecord->m_image.FindField(strId);
    nAfter += FieldCost(pField);
    // Fields of page rows count towards the bytes but are not listed, since ChangeJson sends them
    // as rows.
    if (pField && !pField->nRow) vecFields.push_back(pField);
  }
  // Compares addresses: where two identifiers lead to the same stored field, it is sent once.
  std::sort(vecFields.begin(), vecFields.end());
  vecFields.erase(std::unique(vecFields.begin(), vecFields.end()), vecFields.end());
  // Makes an entry of 0 bytes for a new record. The reference stays valid while other entries are
  // added or erased, which the loop below depends on.
  SShown& shown = m_mapShown[pRecord->m_strName];
  shown.m_strWhere = ShownWhere(message);
  // Reported only; the insert has been applied and its event still follows.
  if (pRecord->m_nCut > 0) {
    Problem(shown.m_strWhere + ": " + Printable(pRecord->m_strName) +
                ": a value or piece cut at the end of its row",
            vecEvents);
  }
  // nBefore was counted in when those fields were set: never more than held.
  shown.m_nBytes = shown.m_nBytes + nAfter - nBefore;
  // The same difference goes into the total. If the fields named took 100 bytes and now take 130,
  // a record of 500 becomes 530 and the total grows by 30.
  m_nBytes = m_nBytes + nAfter - nBefore;
  const bool bNew = !pOld;
  while (m_nBytes > c_nWatchBytes && !m_replay.Records().empty()) {
    // Asked before DropFirst, after which the record is gone. The record just updated can itself
    // be the first seen.
    const bool bItself = &m_replay.Records().front() == pRecord;
    m_replay.DropFirst();
    Dropped(vecEvents);
    // Both pRecord and shown have gone with the record, and the browser has been told to remove
    // it, so no further event is made.
    if (bItself) return;
  }
  // A new record is sent whole, for the browser has nothing to change: the script ignores a change
  // to a record it does not hold. Later inserts send only the differences.
  vecEvents.push_back(bNew ? CLiveView::SEvent{"record", RecordJson(*pRecord, shown.m_strWhere)}
                           : CLiveView::SEvent{"change", ChangeJson(*pRecord, shown.m_strWhere,
                                                                    !bHadPage, vecFields)});
}

// Stores the text in the form in which it is shown, so that the event, a later Snapshot and the
// page all give the same one.
void CWatchState::Problem(const std::string& strText, std::vector<CLiveView::SEvent>& vecEvents) {
  m_problems.push_back(PrintableTextCut(strText));
  // Drops the oldest beyond 100. The script trims its own list to 100 as well, so the two limits
  // must be changed together.
  if (m_problems.size() > c_nProblems) m_problems.pop_front();
  vecEvents.push_back({"problem", "{\"text\":" + JsonString(m_problems.back()) + "}"});
}

// Must follow each drop before the next one, because the replay's LastDropped names a single
// record. Gives the record's bytes back and tells the browser.
void CWatchState::Dropped(std::vector<CLiveView::SEvent>& vecEvents) {
  const std::string& strName = m_replay.LastDropped();
  const auto it = m_mapShown.find(strName);
  if (it != m_mapShown.end()) {
    m_nBytes -= it->second.m_nBytes;
    m_mapShown.erase(it);
  }
  // Only the first drop is written to stderr. A long feed can drop records without end, and the
  // later ones show in the note alone.
  if (m_replay.Dropped() == 1) {
    std::fprintf(stderr,
                 "velline: watch: records dropped to stay within %zu records and %zu MiB of "
                 "fields, the first seen first: %s; the view counts the others\n",
                 c_nWatchRecords, c_nWatchBytes >> 20, Printable(strName).c_str());
  }
  // Built anew at each drop, with the running count and the last name, and kept for browsers that
  // connect later.
  m_strDropNote =
      std::to_string(m_replay.Dropped()) + (m_replay.Dropped() == 1 ? " record" : " records") +
      " dropped to stay within " + std::to_string(c_nWatchRecords) + " records and " +
      std::to_string(c_nWatchBytes >> 20) +
      " MiB of fields, the first seen first; the last: " + PrintableTextCut(Printable(strName));
  const std::string strRecord = Printable(strName);
  vecEvents.push_back({"dropped", DropNoteJson(&strRecord)});
}

std::string CWatchState::DropNoteJson(const std::string* pRecord) const {
  return "{\"record\":" + (pRecord ? JsonString(*pRecord) : std::string("null")) +
         ",\"note\":" + JsonString(m_strDropNote) + "}";
}

// Sends whole records, then the note, then the problems from oldest to newest, so that a browser
// emptied by a reset ends up with the present state.
std::string CWatchState::Snapshot() const {
  std::string strText;
  for (const CReplayedRecord& record : m_replay.Records()) {
    const auto it = m_mapShown.find(record.m_strName);
    strText += CLiveView::EventText(
        "record", RecordJson(record, it == m_mapShown.end() ? "" : it->second.m_strWhere));
  }
  // A null record, since those dropped are not in this snapshot and the browser has none to
  // remove.
  if (!m_strDropNote.empty()) strText += CLiveView::EventText("dropped", DropNoteJson(nullptr));
  for (const std::string& strProblem : m_problems) {
    strText += CLiveView::EventText("problem", "{\"text\":" + JsonString(strProblem) + "}");
  }
  return strText;
}

// The class names are shared with RecordHtml and the script, so a class renamed here must be
// renamed there too.
const char c_szStyle[] =
    "body{font-family:sans-serif;margin:1em;background:#fafafa;color:#222}"
    "#index{columns:4;list-style:none;padding:0}#index li{cursor:pointer;color:#1450a0}"
    ".record{margin:1em 0}.updates{font-size:60%;color:#666;font-weight:normal}"
    ".grid{font-family:monospace;white-space:pre;line-height:1.25;background:#10141c;"
    "color:#e8e8e8;padding:.5em 1em;display:inline-block;border-radius:4px}"
    ".grid .n{color:#7a8294}.grid .changed{background:#f5c542;color:#000}"
    ".fields th{text-align:left;padding-right:1em}.fields td{font-family:monospace}"
    "#problems,#dropped{color:#a01010;font-family:monospace}";

// The three texts are inserted as they are, so the caller must have escaped them. The script looks
// up the ids given here, and its tag comes last so that those elements exist when it runs.
std::string PageHtml(const std::string& strRecords, const std::string& strNote,
                     const std::string& strProblems) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>velline watch</title><style>" +
         std::string(c_szStyle) +
         "</style></head><body>\n<h1>velline watch</h1>\n<p id=\"status\">connecting</p>\n"
         "<ul id=\"index\"></ul>\n<div id=\"records\">\n" +
         strRecords + "</div>\n<h2>Problems</h2>\n<p id=\"dropped\">" + strNote +
         "</p>\n<ul id=\"problems\">" + strProblems +
         "</ul>\n<script src=\"/script.js\"></script>\n</body></html>\n";
}

// Keeps the page as the events say: a record's section built from its
// first state and changed in place by each insert after it, its changed
// cells marked, the index of the records, the problems.
const char c_szScript[] = R"JS((function () {
  'use strict';
  var records = document.getElementById('records');
  var index = document.getElementById('index');
  var problems = document.getElementById('problems');
  var note = document.getElementById('dropped');
  var status = document.getElementById('status');
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function find(name) {
    var all = records.querySelectorAll('section.record');
    for (var i = 0; i < all.length; i++) if (all[i].dataset.record === name) return all[i];
    return null;
  }
  function updates(n) { return n + (n === 1 ? ' update' : ' updates'); }
  function row(n, text, marked) {
    var r = el('div', 'row');
    r.appendChild(el('span', 'n', ('  ' + n).slice(-3) + ' '));
    var t = el('span', 'text');
    var run = '', runMarked = false;
    function flush() {
      if (!run) return;
      t.appendChild(runMarked ? el('span', 'changed', run) : document.createTextNode(run));
      run = '';
    }
    for (var c = 0; c < text.length; c++) {
      var m = !!marked[c];
      if (m !== runMarked) { flush(); runMarked = m; }
      run += text[c];
    }
    flush();
    r.appendChild(t);
    return r;
  }
  // The marks of the cells changed, by row: marks[row][column - 1].
  function marksOf(changed) {
    var marks = {};
    changed.forEach(function (c) { (marks[c[0]] = marks[c[0]] || {})[c[1] - 1] = true; });
    return marks;
  }
  function setField(s, f) {
    var td = s.fieldCells.get(f[0]);
    if (td) { td.textContent = f[1]; return; }
    var tr = el('tr');
    tr.appendChild(el('th', null, f[0]));
    td = el('td', null, f[1]);
    tr.appendChild(td);
    s.querySelector('table.fields').appendChild(tr);
    s.fieldCells.set(f[0], td);
  }
  function render(d) {
    var s = el('section', 'record');
    s.dataset.record = d.record;
    s.fieldCells = new Map();
    var h = el('h2', null, d.record + ' ');
    h.appendChild(el('span', 'updates', updates(d.updates)));
    s.appendChild(h);
    if (d.rows) {
      var marks = marksOf(d.changed);
      var g = el('div', 'grid');
      d.rows.forEach(function (text, i) { g.appendChild(row(i + 1, text, marks[i + 1] || {})); });
      s.appendChild(g);
    }
    s.appendChild(el('table', 'fields'));
    d.fields.forEach(function (f) { setField(s, f); });
    return s;
  }
  function change(s, d) {
    s.querySelector('.updates').textContent = updates(d.updates);
    var g = s.querySelector('.grid');
    if (d.rows.length && !g) {
      g = el('div', 'grid');
      s.insertBefore(g, s.querySelector('table.fields'));
    }
    if (g) {
      var marks = marksOf(d.changed), fresh = {};
      d.rows.forEach(function (r) {
        while (g.children.length < r[0]) g.appendChild(row(g.children.length + 1, '', {}));
        g.replaceChild(row(r[0], r[1], marks[r[0]] || {}), g.children[r[0] - 1]);
        fresh[r[0]] = true;
      });
      // The cells the insert before changed are no longer marked.
      for (var i = 0; i < g.children.length; i++) {
        var old = g.children[i];
        if (fresh[i + 1] || !old.querySelector('.changed')) continue;
        g.replaceChild(row(i + 1, old.querySelector('.text').textContent, {}), old);
      }
    }
    d.fields.forEach(function (f) { setField(s, f); });
  }
  function reindex() {
    index.textContent = '';
    records.querySelectorAll('section.record').forEach(function (s) {
      var li = el('li', null, s.dataset.record);
      li.addEventListener('click', function () { s.scrollIntoView(); });
      index.appendChild(li);
    });
  }
  var source = new EventSource('/events');
  source.addEventListener('open', function () { status.textContent = 'live'; });
  source.addEventListener('error', function () { status.textContent = 'reconnecting'; });
  source.addEventListener('reset', function () {
    records.textContent = '';
    problems.textContent = '';
    note.textContent = '';
    reindex();
  });
  source.addEventListener('record', function (e) {
    var d = JSON.parse(e.data);
    var old = find(d.record), s = render(d);
    if (old) records.replaceChild(s, old); else { records.appendChild(s); reindex(); }
  });
  source.addEventListener('change', function (e) {
    var d = JSON.parse(e.data);
    var s = find(d.record);
    if (s && s.fieldCells) change(s, d);
  });
  source.addEventListener('dropped', function (e) {
    var d = JSON.parse(e.data);
    note.textContent = d.note;
    var old = d.record === null ? null : find(d.record);
    if (old) { records.removeChild(old); reindex(); }
  });
  source.addEventListener('problem', function (e) {
    problems.appendChild(el('li', null, JSON.parse(e.data).text));
    while (problems.children.length > 100) problems.removeChild(problems.firstChild);
  });
  reindex();
})();
)JS";

// The state as plain HTML, readable before the event stream has connected. These sections lack the
// script's fieldCells, so change events pass them by until a record event has replaced them.
std::string CWatchState::Page() const {
  std::string strRecords, strProblems;
  for (const CReplayedRecord& record : m_replay.Records()) strRecords += RecordHtml(record);
  for (const std::string& strProblem : m_problems) {
    strProblems += "<li>" + HtmlEscaped(strProblem) + "</li>";
  }
  return PageHtml(strRecords, HtmlEscaped(m_strDropNote), strProblems);
}

int RunWatch(CToolContext& context, const CWatchOptions& options) {
  std::string strHost;
  int nPort = 0;
  // Comes first, so that a malformed address is refused before the dictionary is asked for.
  SplitListen(options.m_strListen, strHost, nPort);
  const CAppendixA& dictionary = context.Dictionary();
  const CRecordSelection selection(options.m_vecRecords);
  const CVellineParser parser = options.m_input.m_controlBytes.MakeParser();
  // The order of declaration matters: state refers to parser, and the view's callbacks to state.
  // Destruction runs in reverse, so the view goes before what it uses.
  CWatchState state(dictionary, selection, parser);
  SLiveViewSettings settings;
  settings.m_fnNote = [](const std::string& strNote) {
    std::fprintf(stderr, "velline: watch: %s\n", strNote.c_str());
  };
  // The first callback gives the page itself, the second the events that rebuild the state in a
  // browser.
  CLiveView view([&state] { return state.Page(); }, [&state] { return state.Snapshot(); },
                 c_szScript, settings);
  std::string strError;
  // Started before any input is read, so the view can be opened while the feed comes in. The
  // result is the port in use, which is printed below, as a --listen port of 0 does not tell it; a
  // negative result is a failure.
  const int nListening = view.Start(strHost, nPort, strError);
  if (nListening < 0) throw CToolError("cannot listen on " + options.m_strListen + ": " + strError);
  if (!IsLoopback(strHost)) {
    std::fprintf(stderr,
                 "velline: watch: warning: listening on %s, not the loopback address: whoever "
                 "reaches it sees these pages\n",
                 strHost.c_str());
  }
  // A host with a colon is an IPv6 address and needs brackets in a URL, or its colons would run
  // into the port: ::1 is shown as [::1].
  const std::string strShown =
      strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
  std::fprintf(stderr, "velline: watch: http://%s:%d/\n", strShown.c_str(), nListening);
  std::fflush(stderr);
  DecodeEachMessage(
      context, options.m_input, &dictionary, false,
      [&](const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) {
        // State and events change inside one Update, so a browser connecting meanwhile does not
        // get a snapshot with half a message applied.
        view.Update([&](std::vector<CLiveView::SEvent>& vecEvents) {
          state.Take(message, eResult, decoder, vecEvents);
        });
      });
  std::fprintf(stderr, "velline: watch: the input has ended; serving until stopped\n");
  std::fflush(stderr);
  // Keeps the last state on view after the input has ended. The exit status afterwards is the same
  // whether or not problems were seen, unlike that of stats.
  view.Wait();
  return c_nExitOk;
}

}  // namespace

CommandRunner AddWatchCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "watch",
      "Serve a live view of the input in the browser: an index of the records, each page and "
      "record updating as its inserts arrive (Server-Sent Events), malformed inserts shown as "
      "problems. Only the view's own page, script and event stream are served, to GET and "
      "HEAD requests that name the listen address or the loopback address as their Host; it "
      "holds at most 1000 records and 16 MiB of their fields (the first seen dropped, counted "
      "in a note) and keeps serving after the input ends, until stopped");
  // Shared with the runner, which is called after this function has returned and the options have
  // been parsed.
  auto pOptions = std::make_shared<CWatchOptions>();
  // A null pointer stands where stats gives the help text of its JSON output; RunWatch does not
  // look at m_bJson.
  AddInOrderInputOptions(*pCommand, pOptions->m_input, nullptr);
  AddRecordOption(*pCommand, pOptions->m_vecRecords);
  pCommand
      ->add_option("--listen", pOptions->m_strListen,
                   std::string("The address and port to serve on (default ") + c_szDefaultListen +
                       ", loopback only; PORT 0 takes any free port). Any other address "
                       "lets others see the pages, and is warned about")
      ->option_text("ADDRESS:PORT");
  // Holds context by reference, so it must outlive the runner, while the options live as long as
  // the runner does.
  return [&context, pOptions] { return RunWatch(context, *pOptions); };
}
