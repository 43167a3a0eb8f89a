// velline stats: a summary of captures, as a packet tool's statistics: the
// messages and bytes, the records, the values and partial updates of each
// field, and the malformed messages by kind with the first offset of each.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"
#include "messages/json_writer.h"
#include "messages/message_selection.h"
#include "messages/naming_decoder.h"

namespace {

// Distinct records and fields counted one by one; beyond these, together,
// so that memory stays bounded on any input.
constexpr std::size_t c_nMostKeys = 10000;
// Key of the entry that Counted shares among the keys that come after the limit. It is held in the
// same maps, so it is written out like a record or field.
const char c_szOthers[] = "(others)";

// A field that is neither a value nor a partial update still gets an entry, with both counts at 0.
struct CFieldCounts {
  std::size_t m_nValues = 0;
  std::size_t m_nPartialUpdates = 0;
};

// Field names as partial lists them: ROW64_2 before ROW64_14.
struct CNaturalOrder {
  // The order also decides identity: two names of which neither is less than the other would share
  // one entry of m_mapFields.
  bool operator()(const std::string& strA, const std::string& strB) const {
    return NaturalLess(strA, strB);
  }
};

struct CKindCount {
  std::size_t m_nCount = 0;
  std::string m_strFirstFile;  // the place of the first
  std::size_t m_nFirstOffset = 0;
};

// Filled by one Add for each message, then read by WriteText or WriteJson. Only counts and first
// places are kept, not the messages.
class CStatistics {
 public:
  void Add(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) {
    ++m_nMessages;
    m_nBytes += message.m_nLength;
    // Counted before any test of the message, so a malformed one also adds to its record, to the
    // messages and to the bytes.
    ++Counted(m_mapRecords, HeaderText(message.m_bytes));
    decoder.ForEachField([this](const CDecodedField& field) {
      // The dictionary's name where the field has an item, else the identifier from the message.
      // The entry is made here, before the kind of the field is looked at.
      CFieldCounts& counts =
          Counted(m_mapFields, field.m_pItem ? field.m_pItem->strName : field.m_strId);
      if (field.m_eKind == CDecodedField::eValue) ++counts.m_nValues;
      if (field.m_eKind == CDecodedField::ePartialUpdate ||
          field.m_eKind == CDecodedField::eEmptyPartialUpdate) {
        ++counts.m_nPartialUpdates;
      }
    });
    // Counted apart from the kinds, for one message can be of several: a readable one with a
    // decode error and no FS at its end adds to both decode_error and truncated.
    if (IsMalformed(message, eResult)) ++m_nMalformed;
    if (!message.IsReadable()) AddKind("unreadable", message);
    if (eResult == eDecodeError) AddKind("decode_error", message);
    if (message.IsReadable() && !message.m_bEndsWithFS) AddKind("truncated", message);
    // An offset of 0 means that no inner GS was seen. After a decode error the message is not
    // given this kind as well.
    if (message.m_nInnerGS != 0 && eResult == eDecoded) AddKind("message_start", message);
  }

  void WriteText(COutput& output) const {
    output << "messages  " << m_nMessages << "\nbytes     " << m_nBytes << "\nrecords   "
           << m_mapRecords.size() << '\n';
    output << "\nfield                            values  partial updates\n";
    for (const auto& field : m_mapFields) {
      const std::string strName = Printable(field.first);
      // Pads the name to 32 columns: one of 10 characters gets 22 spaces. A name of 32 or more
      // gets a single space, which moves its row to the right.
      output << strName << std::string(strName.size() < 32 ? 32 - strName.size() : 1, ' ');
      const std::string strValues = std::to_string(field.second.m_nValues);
      // Right-aligns the count in 7 columns: 42 gets 5 spaces before it. The test keeps the
      // unsigned subtraction from wrapping on longer numbers.
      output << std::string(strValues.size() < 7 ? 7 - strValues.size() : 0, ' ') << strValues
             << "  " << field.second.m_nPartialUpdates << '\n';
    }
    output << "\nmalformed messages  " << MalformedCount() << '\n';
    for (const auto& kind : m_mapKinds) {
      output << "  " << kind.first << ": " << kind.second.m_nCount << ", the first at "
             << kind.second.m_strFirstFile << ": byte " << kind.second.m_nFirstOffset << '\n';
    }
  }

  // Gives the same counts as WriteText, but hands the names to the writer as held, without
  // Printable.
  void WriteJson(COutput& output) const {
    CJsonWriter json(output);
    json.BeginObject();
    json.Key("messages");
    json.Number(static_cast<std::int64_t>(m_nMessages));
    json.Key("bytes");
    json.Number(static_cast<std::int64_t>(m_nBytes));
    json.Key("records");
    json.BeginArray();
    for (const auto& record : m_mapRecords) {
      json.BeginObject();
      json.Key("record");
      json.String(record.first);
      json.Key("messages");
      json.Number(static_cast<std::int64_t>(record.second));
      json.EndObject();
    }
    json.EndArray();
    json.Key("fields");
    json.BeginArray();
    for (const auto& field : m_mapFields) {
      json.BeginObject();
      json.Key("field");
      json.String(field.first);
      json.Key("values");
      json.Number(static_cast<std::int64_t>(field.second.m_nValues));
      json.Key("partial_updates");
      json.Number(static_cast<std::int64_t>(field.second.m_nPartialUpdates));
      json.EndObject();
    }
    json.EndArray();
    json.Key("problems");
    json.BeginObject();
    // An object keyed by kind, not an array as for records and fields. A kind that did not occur
    // has no key, so without problems the object is empty.
    for (const auto& kind : m_mapKinds) {
      json.Key(kind.first);
      json.BeginObject();
      json.Key("count");
      json.Number(static_cast<std::int64_t>(kind.second.m_nCount));
      json.Key("file");
      json.String(kind.second.m_strFirstFile);
      json.Key("offset");
      json.Number(static_cast<std::int64_t>(kind.second.m_nFirstOffset));
      json.EndObject();
    }
    json.EndObject();
    json.EndObject();
    json.EndLine();
  }

  // Each counted once, whatever kinds it is of.
  std::size_t MalformedCount() const { return m_nMalformed; }

 private:
  template <typename Map>
  static typename Map::mapped_type& Counted(Map& map, const std::string& strKey) {
    // Looked up first, so that a key already held goes on being counted by itself after the map is
    // full.
    const auto found = map.find(strKey);
    if (found != map.end()) return found->second;
    // The size is taken before the insertion: the 10000th distinct key still gets its own entry,
    // and the next makes the shared one, the 10001st. A new entry starts from zero.
    return map[map.size() < c_nMostKeys ? strKey : c_szOthers];
  }

  // The kinds are the few literals that Add passes, so this map needs no limit. The place is
  // stored only when the count was 0 before this message, and later ones leave it alone.
  void AddKind(const char* szKind, const CInsertMessage& message) {
    CKindCount& kind = m_mapKinds[szKind];
    if (kind.m_nCount++ == 0) {
      kind.m_strFirstFile = message.m_strSource;
      kind.m_nFirstOffset = message.m_nOffset;
    }
  }

  std::size_t m_nMessages = 0;
  std::size_t m_nBytes = 0;
  std::size_t m_nMalformed = 0;
  std::map<std::string, std::size_t> m_mapRecords;
  std::map<std::string, CFieldCounts, CNaturalOrder> m_mapFields;
  std::map<std::string, CKindCount> m_mapKinds;
};

struct CStatsOptions {
  CInputOptions m_input;
};

int RunStats(CToolContext& context, const CStatsOptions& options) {
  CStatistics statistics;
  // The dictionary is optional here. Add runs inside the callback, while the message and decoder
  // are at hand, and copies what it keeps.
  DecodeEachMessage(context, options.m_input, context.DictionaryIfGiven(), false,
                    [&](const CInsertMessage& message, EDecodeResult eResult,
                        CNamingDecoder& decoder) { statistics.Add(message, eResult, decoder); });
  COutput& output = StandardOutput();
  if (options.m_input.m_bJson) {
    statistics.WriteJson(output);
  } else {
    statistics.WriteText(output);
  }
  // The summary is written in either case; malformed messages change only the exit status.
  return statistics.MalformedCount() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddStatsCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "stats",
      "Summarise captures: messages, bytes, records, per field the values and partial updates, "
      "and the malformed messages by kind with the first place of each (exit status 1 when "
      "there is one)");
  // Shared, because the options are filled in by the parsing after this function has returned. The
  // runner's copy of the pointer keeps them alive; context is held by reference and must outlive
  // the runner.
  auto pOptions = std::make_shared<CStatsOptions>();
  AddInOrderInputOptions(*pCommand, pOptions->m_input, "Print the summary as one JSON object");
  return [&context, pOptions] { return RunStats(context, *pOptions); };
}
