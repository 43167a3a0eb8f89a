// velline decode: what each insert message says, field by field.
#include <memory>
#include <string>

#include "commands.h"
#include "field_key.h"
#include "json_output.h"
#include "naming_decoder.h"
#include "output.h"

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a text.
// The last return serves values outside the enumeration.
const char* ResultText(EDecodeResult eResult) {
  switch (eResult) {
    case eNotRead: return "not decoded";
    case eDecoded: return "decoded";
    case eDecodeError: return "decode error";
  }
  return "";
}

// The protocol log for a terminal: each CR LF that starts a field line
// becomes a line end, every other byte is made printable.
std::string RenderLog(const std::string& strLog) {
  std::string strOut;
  std::size_t nFrom = 0;
  // The text is cut at the breaks before Printable sees it, as the breaks must stay real line
  // ends. For "\r\nA=1\r\nB" the pieces are an empty one, "A=1" and the rest "B", which gives
  // "\nA=1\nB".
  for (std::size_t nBreak = strLog.find("\r\n"); nBreak != std::string::npos;
       nBreak = strLog.find("\r\n", nFrom)) {
    strOut += Printable(strLog.substr(nFrom, nBreak - nFrom)) + "\n";
    nFrom = nBreak + 2;
  }
  return strOut + Printable(strLog.substr(nFrom));
}

// Rebuilds the sequence of events from the stored fields: each field gives a field_id, followed by
// its value, its empty partial update or one partial_update for each piece. A field of kind
// eNoValue without pieces gives the field_id alone. The name falls back to the identifier when the
// dictionary has no entry.
nlohmann::json EventsJson(const CNamingDecoder& decoder) {
  nlohmann::json events = nlohmann::json::array();
  for (const CDecodedField& field : decoder.Fields()) {
    events.push_back({{"event", "field_id"},
                      {"id", field.m_strId},
                      {"name", field.m_pItem ? field.m_pItem->strName : field.m_strId}});
    if (field.m_eKind == CDecodedField::eValue) {
      nlohmann::json value = {{"event", "value"}};
      AddBytes(value, field.m_strValue);
      events.push_back(value);
    } else if (field.m_eKind == CDecodedField::eEmptyPartialUpdate) {
      events.push_back({{"event", "empty_partial_update"}});
    }
    for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
      nlohmann::json update = {{"event", "partial_update"}, {"position", piece.m_nPosition}};
      AddBytes(update, piece.m_strData);
      events.push_back(update);
    }
  }
  return events;
}

void ReportText(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) {
  StandardOutput() << message.m_strWhere << ": " << ResultText(eResult);
  if (eResult != eNotRead) StandardOutput() << ", " << Counted(decoder.Fields().size(), "field");
  // Nothing separates the log from the summary, because the CR LF that starts a field line also
  // ends the line before it.
  StandardOutput() << RenderLog(decoder.GetProtocolLogs()) << "\n";
  StandardOutput().EndMessage();
}

void ReportJson(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) {
  nlohmann::json object = MessageJson(message);
  object["result"] = ResultText(eResult);
  object["events"] = EventsJson(decoder);
  // The log goes in as it is, with its CR LF pairs; RenderLog serves the text output only.
  object["log"] = decoder.GetProtocolLogs();
  PrintJsonLine(object);
  StandardOutput().EndMessage();
}

int RunDecode(CToolContext& context, const CInputOptions& options) {
  // Both reporters have the same signature, so the choice between them is made once and holds for
  // every message. The returned status is c_nExitOk whatever the results were.
  DecodeEachMessage(context, options, options.m_bJson ? ReportJson : ReportText);
  return c_nExitOk;
}

}  // namespace

CommandRunner AddDecodeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "decode", "Decode insert messages and print each one's fields with their names");
  // Shared with the returned runner, since parsing fills in the options only after this function
  // has returned.
  auto pOptions = std::make_shared<CInputOptions>();
  AddInputOptions(*pCommand, *pOptions);
  AddDirectoryOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  return [&context, pOptions] { return RunDecode(context, *pOptions); };
}
