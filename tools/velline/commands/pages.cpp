// velline pages: the inserts replayed in order into the pages their
// records are, each page shown as its subscribers see it.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "messages/naming_decoder.h"
#include "messages/page_grid.h"
#include "messages/page_html.h"
#include "messages/record_replay.h"

namespace {

// Replays decoded inserts into record images and shows the pages among them. Each message passes
// through one callback that applies it and, where the record holds a page, may add an HTML step or
// print the page at once. What remains is done after the last message: either the HTML document is
// written or the final pages are printed. The options choose one of these outputs, while the exit
// status depends only on whether a message was malformed.
struct CPagesOptions {
  CInputOptions m_input;
  std::vector<std::string> m_vecRecords;  // --record
  bool m_bEach = false;                   // --each
  std::string m_strHtml;                  // --html FILE
};

void WritePage(const CPagesOptions& options, const CReplayedRecord& record,
               const std::string& strWhere) {
  // strWhere names the insert just applied under --each, and is empty for the final pages.
  if (options.m_input.m_bJson) {
    WritePageJson(StandardOutput(), record, options.m_bEach, strWhere);
  } else {
    WritePageGrid(StandardOutput(), record, options.m_bEach, strWhere);
  }
}

void WriteHtml(const std::string& strFile, const std::string& strDocument) {
  std::ofstream file(strFile, std::ios::binary | std::ios::trunc);
  file << strDocument;
  // Closing before the test flushes the buffer, so a write that fails only at that point is caught
  // too. A failed open also leaves the stream in a failed state, so this one check covers it.
  file.close();
  if (!file) throw CToolError(strFile + ": cannot be written: " + std::strerror(errno));
}

int RunPages(CToolContext& context, const CPagesOptions& options) {
  const CAppendixA& dictionary = context.Dictionary();
  const CRecordSelection selection(options.m_vecRecords);
  CRecordReplay replay(dictionary, selection, c_nMaxReplayedRecords);
  CPageHtml html;
  const CVellineParser parser = options.m_input.m_controlBytes.MakeParser();
  // Quiet suppresses printed pages but not the HTML file, which has its own test below.
  const bool bShow = !context.m_bQuiet && options.m_strHtml.empty();
  DecodeEachMessage(context, options.m_input, &dictionary, false,
                    [&](const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder&) {
                      // A message that did not decode never reaches the replay, so it leaves the
                      // images as they were.
                      if (eResult != eDecoded) return;  // told on standard error
                      if (message.m_nInnerGS != 0) NoteInnerGS(context, message);
                      const CReplayedRecord* pRecord = replay.Apply(message, parser);
                      // The insert has already been applied by now; only the output is skipped,
                      // for a null result or a record without a page.
                      if (!pRecord || !pRecord->m_image.GetPage()) return;
                      // Steps are added even for inserts that change no cell, and whether or not
                      // --each is given. PageBefore() is read here, before the next message is
                      // applied.
                      if (!options.m_strHtml.empty()) {
                        html.AddStep(*pRecord, replay.PageBefore(), Where(message));
                      }
                      if (bShow && options.m_bEach && pRecord->m_nChangedCells > 0) {
                        WritePage(options, *pRecord, Where(message));
                      }
                    });
  // The document is written even when no step was added. Under --each nothing is printed here, so
  // a page whose inserts changed no cell does not appear at all.
  if (!options.m_strHtml.empty()) {
    WriteHtml(options.m_strHtml, html.Document(replay.Records()));
  } else if (bShow && !options.m_bEach) {
    for (const CReplayedRecord& record : replay.Records()) {
      if (record.m_image.GetPage()) WritePage(options, record, std::string());
    }
  }
  // A malformed message is bad data, as for decode and records.
  return context.HadMessageFault() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddPagesCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "pages",
      "Replay the inserts in order into the pages of their records and print each page as its "
      "subscribers see it: a framed grid with row numbers, a column ruler and the count of "
      "inserts applied (with --json one object per page). Rows of a page are its record's page "
      "fields (ROWww_r); full values are padded or cut to the row, pieces written at their "
      "positions");
  // Shared with the runner, because parsing fills the options after this function returns.
  auto pOptions = std::make_shared<CPagesOptions>();
  AddInOrderInputOptions(*pCommand, pOptions->m_input,
                         "Print one JSON object per page (see tools/schemas/pages.schema.json)");
  AddRecordOption(*pCommand, pOptions->m_vecRecords);
  pCommand->add_flag("--each", pOptions->m_bEach,
                     "Print the page after every insert that changes it, the changed cells "
                     "marked (inverse video on a terminal, else '^' under them)");
  pCommand
      ->add_option("--html", pOptions->m_strHtml,
                   "Write every page into FILE, one self-contained HTML document with a "
                   "timeline that steps through the inserts, instead of printing them")
      ->option_text("FILE");
  return [&context, pOptions] { return RunPages(context, *pOptions); };
}
