// velline watch: a live view of the pages and records of a feed in the
// browser, on the loopback address unless told otherwise.
#include <cstdio>
#include <memory>
#include <string>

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
// RunWatch listens here when --listen is not given. The text has to pass SplitListen like any
// other, and the error message and the help text quote it.
const char c_szDefaultListen[] = "127.0.0.1:8464";

// CLI11 writes into these members while it parses the command line, so m_strListen is unchecked
// text until SplitListen takes it apart.
struct CWatchOptions {
  CInputOptions m_input;
  std::vector<std::string> m_vecRecords;  // --record
  std::string m_strListen = c_szDefaultListen;
};

// HOST:PORT, the host of an IPv6 address in brackets. Throws CToolError.
void SplitListen(const std::string& strListen, std::string& strHost, int& nPort) {
  // The last colon is the one that counts, because an IPv6 host has colons of its own:
  // "[::1]:8464" is cut before 8464.
  const std::size_t nColon = strListen.rfind(':');
  std::size_t nDigits = 0;
  if (nColon != std::string::npos) {
    try {
      nPort = std::stoi(strListen.substr(nColon + 1), &nDigits);
    } catch (const std::exception&) {
      // stoi throws both for text without a number and for a number too large for an int; a digit
      // count of zero sends both to the error below.
      nDigits = 0;
    }
  }
  // The characters stoi used must reach the end of the text: in "localhost:80x" it stops after 2,
  // at 12 of 13 characters, and the text is refused. A colon in first place means an empty host
  // and is refused too.
  if (nColon == std::string::npos || nColon == 0 || nDigits == 0 ||
      nColon + 1 + nDigits != strListen.size() || nPort < 0 || nPort > 65535) {
    throw CToolError("--listen " + strListen + ": give ADDRESS:PORT, such as " +
                     c_szDefaultListen + " (PORT 0: any free port)");
  }
  strHost = strListen.substr(0, nColon);
  // The size test keeps a bare "[]" from becoming an empty host.
  if (strHost.size() > 2 && strHost.front() == '[' && strHost.back() == ']') {
    strHost = strHost.substr(1, strHost.size() - 2);
  }
}

// Expects the host as SplitListen leaves it, without brackets, and compares the text alone; no
// name is looked up. The answer decides whether RunWatch warns, not whether it listens.
bool IsLoopback(const std::string& strHost) {
  return strHost.rfind("127.", 0) == 0 || strHost == "::1" || strHost == "localhost";
}

// Falls back to strId for a field without a dictionary item. RecordHtml and RecordJson both take
// the name from here, so a field keeps its name when the script rebuilds the section.
std::string FieldName(const CRecordImage::SField& field) {
  return Printable(field.pItem ? field.pItem->strName : field.strId);
}

// The record's section of the page, as the script also builds it.
std::string RecordHtml(const CReplayedRecord& record) {
  // The browser undoes the escaping when it reads data-record, so the script sees the plain
  // Printable name there. That is what RecordJson sends as "record", and find() needs the two to
  // be equal to replace a section instead of adding a second one.
  const std::string strName = HtmlEscaped(Printable(record.m_strName));
  std::string strHtml = "<section class=\"record\" data-record=\"" + strName + "\"><h2>" +
                        strName + " <span class=\"updates\">" + Counted(record.m_nUpdates, "update") +
                        "</span></h2>";
  // The grid is made from the page alone, without m_vecChanged, so a section served with the page
  // has no cells marked from that list; the script marks them when an event brings them.
  if (const CPageImage* pPage = record.m_image.GetPage()) strHtml += PageGridHtml(*pPage);
  strHtml += "<table class=\"fields\">";
  for (const CRecordImage::SField& field : record.m_image.GetFields()) {
    // RecordJson leaves out the same fields, those with a row number, so the table does not change
    // its set of rows when the script takes over.
    if (field.nRow) continue;
    strHtml += "<tr><th>" + HtmlEscaped(FieldName(field)) + "</th><td>" +
               HtmlEscaped(Printable(field.strValue)) + "</td></tr>";
  }
  return strHtml + "</table></section>\n";
}

// The data of one "record" event. The script's render() builds a whole new section from it and
// keeps nothing of the old one, so whatever the section is to show has to be in here.
std::string RecordJson(const CReplayedRecord& record, const std::string& strWhere) {
  std::string strJson = "{\"record\":" + JsonString(Printable(record.m_strName)) +
                        ",\"updates\":" + std::to_string(record.m_nUpdates) +
                        ",\"after\":" + JsonString(Printable(strWhere)) + ",\"rows\":";
  const CPageImage* pPage = record.m_image.GetPage();
  if (pPage) {
    strJson += "[";
    // RowText counts rows from 1. The script numbers them by their place in the array, so no row
    // may be skipped.
    for (std::uint32_t n = 1; n <= pPage->GetRowCount(); ++n) {
      strJson += (n > 1 ? "," : "") + JsonString(RowText(*pPage, n));
    }
    strJson += "]";
  } else {
    // The script draws a grid whenever "rows" is true in JavaScript, which even an empty array is;
    // null is what makes it leave the grid out.
    strJson += "null";
  }
  strJson += ",\"fields\":[";
  bool bFirst = true;
  // Each field is a pair in an array, not a member of an object, which keeps the order of the
  // fields and lets two of them have the same name.
  for (const CRecordImage::SField& field : record.m_image.GetFields()) {
    if (field.nRow) continue;
    strJson += std::string(bFirst ? "" : ",") + "[" + JsonString(FieldName(field)) + "," +
               JsonString(Printable(field.strValue)) + "]";
    bFirst = false;
  }
  strJson += "],\"changed\":[";
  // m_vecChanged has one entry for each cell, row after row, and is sent as pairs of row and
  // column counted from 1. On a page 80 wide, entry 165 gives 165 / 80 + 1 = 3 and 165 % 80 + 1 =
  // 6, so [3,6]; the script takes 1 off each again. Without a page there is no width to divide by,
  // and the list stays empty.
  for (std::size_t i = 0, nOut = 0; pPage && i < record.m_vecChanged.size(); ++i) {
    if (!record.m_vecChanged[i]) continue;
    strJson += std::string(nOut++ ? "," : "") + "[" + std::to_string(i / pPage->GetWidth() + 1) +
               "," + std::to_string(i % pPage->GetWidth() + 1) + "]";
  }
  return strJson + "]}";
}

// Gives the view one text in two forms: a list item that fits the problems list of Page, and the
// object whose "text" the script's "problem" handler reads. The script sets it as text content, so
// the JSON form is not HTML-escaped.
void ShowProblem(CLiveView& view, const std::string& strText) {
  view.Problem("<li>" + HtmlEscaped(Printable(strText)) + "</li>",
               "{\"text\":" + JsonString(Printable(strText)) + "}");
}

// The class names and ids must match those in Page, RecordHtml and the script. "white-space:pre"
// keeps runs of spaces in a page's rows, without which their columns would not line up.
const char c_szStyle[] =
    "body{font-family:sans-serif;margin:1em;background:#fafafa;color:#222}"
    "#index{columns:4;list-style:none;padding:0}#index li{cursor:pointer;color:#1450a0}"
    ".record{margin:1em 0}.updates{font-size:60%;color:#666;font-weight:normal}"
    ".grid{font-family:monospace;white-space:pre;line-height:1.25;background:#10141c;"
    "color:#e8e8e8;padding:.5em 1em;display:inline-block;border-radius:4px}"
    ".grid .n{color:#7a8294}.grid .changed{background:#f5c542;color:#000}"
    ".fields th{text-align:left;padding-right:1em}.fields td{font-family:monospace}"
    "#problems{color:#a01010;font-family:monospace}";

// Both arguments are inserted as they are, so they must be finished, escaped HTML. The script
// looks up status, index, records and problems by id as soon as it runs, which is why its tag
// comes after them. The index is left empty for the script to fill.
std::string Page(const std::string& strRecords, const std::string& strProblems) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>velline watch</title><style>" + std::string(c_szStyle) +
         "</style></head><body>\n<h1>velline watch</h1>\n<p id=\"status\">connecting</p>\n"
         "<ul id=\"index\"></ul>\n<div id=\"records\">\n" + strRecords +
         "</div>\n<h2>Problems</h2>\n<ul id=\"problems\">" + strProblems +
         "</ul>\n<script src=\"/script.js\"></script>\n</body></html>\n";
}

// Keeps the page as the events say: a record's section rebuilt with its
// changed cells marked, the index of the records, the problems.
const char c_szScript[] = R"JS((function () {
  'use strict';
  var records = document.getElementById('records');
  var index = document.getElementById('index');
  var problems = document.getElementById('problems');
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
  function render(d) {
    var s = el('section', 'record');
    s.dataset.record = d.record;
    var h = el('h2', null, d.record + ' ');
    h.appendChild(el('span', 'updates', d.updates + (d.updates === 1 ? ' update' : ' updates')));
    s.appendChild(h);
    if (d.rows) {
      var marks = d.rows.map(function () { return {}; });
      d.changed.forEach(function (c) { marks[c[0] - 1][c[1] - 1] = true; });
      var g = el('div', 'grid');
      d.rows.forEach(function (text, i) { g.appendChild(row(i + 1, text, marks[i])); });
      s.appendChild(g);
    }
    var table = el('table', 'fields');
    d.fields.forEach(function (f) {
      var tr = el('tr');
      tr.appendChild(el('th', null, f[0]));
      tr.appendChild(el('td', null, f[1]));
      table.appendChild(tr);
    });
    s.appendChild(table);
    return s;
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
    reindex();
  });
  source.addEventListener('record', function (e) {
    var d = JSON.parse(e.data);
    var old = find(d.record), s = render(d);
    if (old) records.replaceChild(s, old); else { records.appendChild(s); reindex(); }
  });
  source.addEventListener('dropped', function (e) {
    var old = find(JSON.parse(e.data).record);
    if (old) { records.removeChild(old); reindex(); }
  });
  source.addEventListener('problem', function (e) {
    problems.appendChild(el('li', null, JSON.parse(e.data).text));
    while (problems.children.length > 100) problems.removeChild(problems.firstChild);
  });
  reindex();
})();
)JS";

// Listening starts before any input is read, so a bad address or a port in use ends the command at
// once, and the browser can follow the records from the first message. The callback uses the
// locals by reference; they live until view.Wait() has returned.
int RunWatch(CToolContext& context, const CWatchOptions& options) {
  std::string strHost;
  int nPort = 0;
  SplitListen(options.m_strListen, strHost, nPort);
  const CAppendixA& dictionary = context.Dictionary();
  CLiveView view(Page, c_szScript);
  // Start gives back the port in use, or a negative number on failure. With PORT 0 it differs from
  // nPort, so the URL below is printed with nListening.
  const int nListening = view.Start(strHost, nPort);
  if (nListening < 0) throw CToolError("cannot listen on " + options.m_strListen);
  if (!IsLoopback(strHost)) {
    std::fprintf(stderr,
                 "velline: watch: warning: listening on %s, not the loopback address: whoever "
                 "reaches it sees these pages\n",
                 strHost.c_str());
  }
  const std::string strShown = strHost.find(':') != std::string::npos ? "[" + strHost + "]"
                                                                         : strHost;
  std::fprintf(stderr, "velline: watch: http://%s:%d/\n", strShown.c_str(), nListening);
  std::fflush(stderr);
  const CRecordSelection selection(options.m_vecRecords);
  CRecordReplay replay(dictionary, selection, c_nWatchRecords);
  const CVellineParser parser = options.m_input.m_controlBytes.MakeParser();
  DecodeEachMessage(context, options.m_input, &dictionary, false,
                    [&](const CInsertMessage& message, EDecodeResult eResult,
                        CNamingDecoder& decoder) {
                      // A message that cannot be read or decoded becomes a problem on the page and
                      // never reaches the replay; the messages after it go on as usual.
                      if (eResult == eNotRead) {
                        ShowProblem(view, Where(message) + ": bad hexadecimal text");
                        return;
                      }
                      if (eResult == eDecodeError) {
                        ShowProblem(view, Where(message) + ": " +
                                              DecodeErrorText(message, decoder));
                        return;
                      }
                      // Apply may drop a record to make room for a new one. The count is taken
                      // before the call, since only a difference afterwards tells that this
                      // message caused a drop.
                      const std::size_t nDropped = replay.Dropped();
                      const CReplayedRecord* pRecord = replay.Apply(message, parser);
                      if (!pRecord) return;
                      if (replay.Dropped() != nDropped) {
                        // The dropped record leaves the view before the new one is published, so
                        // the page does not go over the limit. The view is given the name as it
                        // is, the script the Printable form that its sections carry.
                        const std::string strName = replay.LastDropped();
                        view.Drop(strName, "{\"record\":" + JsonString(Printable(strName)) + "}");
                        ShowProblem(view, "more than " + std::to_string(c_nWatchRecords) +
                                              " records: " + strName +
                                              ", the record seen first, dropped");
                      }
                      // A cut value is reported but does not stop the message: the record is still
                      // published below with what did fit.
                      if (pRecord->m_nCut > 0) {
                        ShowProblem(view, Where(message) + ": " + pRecord->m_strName +
                                              ": a value or piece cut at the end of its row");
                      }
                      // Every update sends the record whole, as HTML and as JSON, not as a
                      // difference, so one event is enough to bring its section up to date.
                      view.Publish(pRecord->m_strName, RecordHtml(*pRecord),
                                   RecordJson(*pRecord, Where(message)));
                    });
  std::fprintf(stderr, "velline: watch: the input has ended; serving until stopped\n");
  std::fflush(stderr);
  view.Wait();
  return c_nExitOk;
}

}  // namespace

// The help text has the number 1000 written out, so it has to be changed together with
// c_nWatchRecords.
CommandRunner AddWatchCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "watch",
      "Serve a live view of the input in the browser: an index of the records, each page and "
      "record updating as its inserts arrive (Server-Sent Events), malformed inserts shown as "
      "problems. Only the view's own page, script and event stream are served; it holds at "
      "most 1000 records (the first seen dropped, with a note) and keeps serving after the "
      "input ends, until stopped");
  // CLI11 keeps references to these members and fills them after this function has returned. The
  // shared pointer, copied into the runner below, keeps them alive until the command has run.
  auto pOptions = std::make_shared<CWatchOptions>();
  AddInOrderInputOptions(*pCommand, pOptions->m_input, nullptr);
  AddRecordOption(*pCommand, pOptions->m_vecRecords);
  pCommand->add_option("--listen", pOptions->m_strListen,
                       std::string("The address and port to serve on (default ") +
                           c_szDefaultListen +
                           ", loopback only; PORT 0 takes any free port). Any other address "
                           "lets others see the pages, and is warned about")
      ->option_text("ADDRESS:PORT");
  // The options are read only when the runner is called, which must be after parsing. The context
  // is held by reference and has to outlive the runner.
  return [&context, pOptions] { return RunWatch(context, *pOptions); };
}
