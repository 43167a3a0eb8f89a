// velline decode: what each insert message says, field by field.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"
#include "messages/json_writer.h"
#include "messages/message_selection.h"
#include "messages/naming_decoder.h"
#include "messages/parallel_reading.h"

namespace {

// Decodes insert messages and reports each one as text lines or as one JSON object. RunDecode
// picks the reporter once, then gives DecodeEachMessageOnThreads a maker of report functions. Such
// a function asks its own copy of the selection about each message and, unless the tool is quiet,
// calls the reporter. The reporter pulls the fields or the log out of the decoder, writes them to
// standard output and closes with EndMessage.
struct CDecodeOptions {
  CInputOptions m_input;
  CMessageSelection m_selection;
  std::vector<std::string> m_vecShown;  // --fields: the fields shown, in this order
  bool m_bLog = false;                  // --log
};

// Calls `fnField` for each field that --fields shows, in its order (each
// key for every field it names), or for every field without it.
template <typename Function>
void ForEachShownField(const CDecodeOptions& options, CNamingDecoder& decoder, Function fnField) {
  if (options.m_vecShown.empty()) {
    decoder.ForEachField(fnField);
    return;
  }
  // One pass over the message for each key gives the order of --fields: with ASK,BID and a message
  // that holds BID before ASK, the first pass reports ASK and the second BID. A field that two
  // keys name is reported twice, and a key that matches nothing adds nothing.
  for (const std::string& strKey : options.m_vecShown) {
    decoder.ForEachField([&](const CDecodedField& field) {
      if (FieldIs(field, strKey, decoder.Dictionary())) fnField(field);
    });
  }
}

const char* ResultText(EDecodeResult eResult) {
  switch (eResult) {
    case eNotRead:
      return "not decoded";
    case eDecoded:
      return "decoded";
    case eDecodeError:
      return "decode error";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

// A part of the protocol log for a terminal: one line per field line of
// the log (each begins with CR LF), every byte made printable.
void WriteLog(COutput& output, std::string_view strLog) {
  // For "\r\nA = [1]\r\nB = [2]" the first turn skips to 2, finds the next break at 9 and writes
  // "A = [1]"; the second starts at 9, skips to 11 and writes up to the end, 18. The position is
  // left on the break, not after it, because the next turn does the skipping.
  for (std::size_t nFrom = 0; nFrom < strLog.size();) {
    if (strLog.compare(nFrom, 2, "\r\n") == 0) nFrom += 2;
    const std::size_t nBreak = std::min(strLog.find("\r\n", nFrom), strLog.size());
    WritePrintable(output, strLog.substr(nFrom, nBreak - nFrom));
    output << '\n';
    nFrom = nBreak;
  }
}

// One field as the protocol log shows it, "NAME = [value]", but from the
// events: a value the decode never reached is said to be missing.
void WriteFieldLine(COutput& output, const CDecodedField& field) {
  output << "    ";
  // A field without a dictionary item goes by its identifier.
  WritePrintable(output, field.m_pItem ? field.m_pItem->strName : field.m_strId);
  switch (field.m_eKind) {
    case CDecodedField::eNoValue:
      output << ": no value, the message ends or breaks off first\n";
      return;
    case CDecodedField::eDroppedPartialUpdate:
      output << ": a partial update with data before its first position: the decoder drops "
                "the field\n";
      return;
    case CDecodedField::eValue:
      output << " = [";
      WritePrintable(output, field.m_strValue);
      output << "]\n";
      return;
    case CDecodedField::eEmptyPartialUpdate:
      output << " = partial update without pieces\n";
      return;
    case CDecodedField::ePartialUpdate:
      output << " = ";
      // Pieces run together on one line: "12" at position 0 and "AB" at 5 give [0,[12]][5,[AB]].
      for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
        output << '[' << piece.m_nPosition << ",[";
        WritePrintable(output, piece.m_strData);
        output << "]]";
      }
      output << '\n';
      return;
  }
}

void ReportText(const CDecodeOptions& options, const CInsertMessage& message, EDecodeResult eResult,
                CNamingDecoder& decoder) {
  COutput& output = StandardOutput();
  output << ColourCode(EColour::ePlace);
  WriteWhere(output, message);
  output << ColourCode(EColour::eEnd) << ": "
         << ColourCode(eResult == eDecoded ? EColour::eEnd : EColour::eProblem)
         << ResultText(eResult) << ColourCode(EColour::eEnd);
  if (eResult != eNotRead) {
    // This is the decoder's own count, so --fields does not lower it.
    const std::size_t nFields = decoder.FieldCount();
    output << ", " << nFields << (nFields == 1 ? " field" : " fields");
  }
  output << '\n';
  // The log takes the place of the fields here, so --fields has no effect with it; ReportJson
  // writes both.
  if (options.m_bLog) {
    decoder.ForEachLogPart([&](std::string_view part) { WriteLog(output, part); });
  } else {
    ForEachShownField(options, decoder,
                      [&output](const CDecodedField& field) { WriteFieldLine(output, field); });
  }
  output.EndMessage();
}

// The keys "value", "pieces" and "empty_partial_update" are written for every kind of field, and
// at most one of them is not null. All three are null for a field whose value is missing or whose
// partial update was dropped.
void WriteFieldJson(CJsonWriter& json, const CDecodedField& field) {
  json.BeginObject();
  WriteFieldKeys(json, field);
  json.Key("value");
  if (field.m_eKind == CDecodedField::eValue) {
    WriteBytesObject(json, field.m_strValue);
  } else {
    json.Null();
  }
  json.Key("pieces");
  if (field.m_eKind == CDecodedField::ePartialUpdate) {
    json.BeginArray();
    for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
      json.BeginObject();
      json.Key("position");
      json.Number(piece.m_nPosition);
      json.Key("text");
      json.String(piece.m_strData);
      json.Key("hex");
      json.Hex(piece.m_strData);
      json.EndObject();
    }
    json.EndArray();
  } else {
    json.Null();
  }
  json.Key("empty_partial_update");
  if (field.m_eKind == CDecodedField::eEmptyPartialUpdate) {
    json.Bool(true);
  } else {
    json.Null();
  }
  json.EndObject();
}

// The result goes unused, but the parameter keeps the signature equal to ReportText's, so that
// RunDecode can choose between the two.
void ReportJson(const CDecodeOptions& options, const CInsertMessage& message, EDecodeResult,
                CNamingDecoder& decoder) {
  COutput& output = StandardOutput();
  CJsonWriter json(output);
  json.BeginObject();
  WriteMessageMembers(json, message, decoder);
  json.Key("fields");
  json.BeginArray();
  ForEachShownField(options, decoder,
                    [&json](const CDecodedField& field) { WriteFieldJson(json, field); });
  json.EndArray();
  json.Key("log");
  if (options.m_bLog) {
    json.BeginString();
    // The parts go into one open JSON string as they come, without being joined in memory first.
    decoder.ForEachLogPart([&](std::string_view part) { json.StringPart(part); });
    json.EndString();
  } else {
    json.Null();
  }
  json.EndObject();
  json.EndLine();
  output.EndMessage();
}

int RunDecode(CToolContext& context, const CDecodeOptions& options) {
  const auto fnReport = options.m_input.m_bJson ? ReportJson : ReportText;
  const ReportMaker fnMakeReport = [&]() -> CountedReport {
    // Held by a shared pointer, so that copies of one report function go on using the same
    // selection.
    auto pSelection = std::make_shared<CMessageSelection>(options.m_selection);
    return [&, pSelection](const CInsertMessage& message, EDecodeResult eResult,
                           CNamingDecoder& decoder, CMessageCounts&) {
      // Comes before the selection and the quiet test, so a message that is not printed is noted
      // too.
      if (message.m_nInnerGS != 0 && eResult == eDecoded) NoteInnerGS(context, message);
      if (!pSelection->Selects(message, eResult, decoder)) return;
      if (!context.m_bQuiet) fnReport(options, message, eResult, decoder);
      // Thrown after the report, so the message that completes the selection is still printed.
      // Quiet runs get here as well and stop at the same message.
      if (pSelection->IsDone()) throw CStopReading();
    };
  };
  // Without a market data directory the identifiers stand for themselves.
  DecodeEachMessageOnThreads(
      context, options.m_input, context.DictionaryIfGiven(), options.m_bLog,
      ChooseJobs(options.m_input.m_nJobs, options.m_input, options.m_selection.IsInOrderOnly()),
      fnMakeReport, [](const std::string&, const CMessageCounts&) {});
  // The status rests on faults recorded in the context, not on what was printed.
  return context.HadMessageFault() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddDecodeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "decode",
      "Decode insert messages and print each one's fields, named from the dictionary when a "
      "market data directory is given");
  // CLI11 stores the parsed values into this object after the function has returned; the runner's
  // shared pointer keeps it alive until then and through the run.
  auto pOptions = std::make_shared<CDecodeOptions>();
  AddInputOptions(*pCommand, pOptions->m_input);
  pOptions->m_selection.AddOptions(*pCommand, true);
  // "BID,ASK" is split into two keys, while an argument after it, such as a file name, is not
  // taken as a third.
  pCommand
      ->add_option("--fields", pOptions->m_vecShown,
                   "Show only these fields of each message, in this order, by name, FID or "
                   "identifier (text and JSON)")
      ->delimiter(',')
      ->type_name("NAME,...")
      ->allow_extra_args(false);
  pCommand->add_flag("--log", pOptions->m_bLog,
                     "Show the library's protocol log of each message instead of the fields "
                     "(with --json: add it as \"log\")");
  return [&context, pOptions] { return RunDecode(context, *pOptions); };
}
