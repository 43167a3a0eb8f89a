// velline records: the inserts replayed in order into the images of their
// records, and the latest value of each field of each record.
#include <memory>

#include "commands/commands.h"
#include "messages/naming_decoder.h"
#include "messages/page_grid.h"
#include "messages/record_replay.h"

namespace {

// Feeds each decoded insert to a replay that keeps one image per record, and prints nothing until
// the input has ended. The output therefore shows final values only, as text or JSON, and the exit
// status tells whether a message was malformed.
struct CRecordsOptions {
  CInputOptions m_input;
  std::vector<std::string> m_vecRecords;  // --record
};

int RunRecords(CToolContext& context, const CRecordsOptions& options) {
  const CAppendixA& dictionary = context.Dictionary();
  const CRecordSelection selection(options.m_vecRecords);
  CRecordReplay replay(dictionary, selection, c_nMaxReplayedRecords);
  const CVellineParser parser = options.m_input.m_controlBytes.MakeParser();
  DecodeEachMessage(context, options.m_input, &dictionary, false,
                    [&](const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder&) {
                      if (eResult != eDecoded) return;  // told on standard error
                      if (message.m_nInnerGS != 0) NoteInnerGS(context, message);
                      // The returned record is not needed: the images are read from
                      // replay.Records() once all messages are in.
                      replay.Apply(message, parser);
                    });
  // A malformed message is bad data, as for decode.
  const int nStatus = context.HadMessageFault() ? c_nExitFound : c_nExitOk;
  // Quiet returns only after the whole replay, so the status still reflects every message.
  if (context.m_bQuiet) return nStatus;
  for (const CReplayedRecord& record : replay.Records()) {
    if (options.m_input.m_bJson) {
      WriteRecordJson(StandardOutput(), record);
    } else {
      WriteRecordText(StandardOutput(), record);
    }
  }
  return nStatus;
}

}  // namespace

CommandRunner AddRecordsCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "records",
      "Replay the inserts in order into the images of their records and print the latest value "
      "of each field of each record, as a subscriber's cache holds it, named from the "
      "dictionary (with --json one object per record)");
  // The runner holds a share of these options, which the parser fills after this function has
  // returned.
  auto pOptions = std::make_shared<CRecordsOptions>();
  AddInOrderInputOptions(
      *pCommand, pOptions->m_input,
      "Print one JSON object per record (see tools/schemas/records.schema.json)");
  AddRecordOption(*pCommand, pOptions->m_vecRecords);
  return [&context, pOptions] { return RunRecords(context, *pOptions); };
}
