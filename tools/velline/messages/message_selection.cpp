/*
 * Decides which decoded messages a command reports, from options that CLI11 writes straight into
 * the selection's members. Selects is the call made per message: it asks Matches about faults, the
 * header and the fields, then counts the match against --skip and --max-messages. The counts live
 * in the object and carry over between calls, so with either option set the result depends on the
 * order of the messages.
 */
#include "messages/message_selection.h"

#include <algorithm>

namespace {

std::int32_t KeyFid(const std::string& strKey, const CAppendixA* pDictionary) {
  if (pDictionary) return FieldKeyFid(*pDictionary, strKey);
  std::int32_t nFid = 0;
  return ParseDecimalFid(strKey, nFid) ? nFid : 0;
}

}  // namespace

bool FieldIs(const CDecodedField& field, const std::string& strKey, const CAppendixA* pDictionary) {
  if (field.m_strId == strKey) return true;
  const std::int32_t nFid = KeyFid(strKey, pDictionary);
  // 0 means that a key gave no FID. Without the test for it, two different keys that both fail to
  // parse would count as the same field.
  return nFid != 0 && nFid == KeyFid(field.m_strId, pDictionary);
}

bool IsMalformed(const CInsertMessage& message, EDecodeResult eResult) {
  // A message that decoded can still be malformed: the decoder accepts one without its closing FS,
  // and reads an inner GS as data.
  return eResult != eDecoded || !message.m_bEndsWithFS || message.m_nInnerGS != 0;
}

void CMessageSelection::AddOptions(CLI::App& command, bool bProblemsOnly) {
  command
      .add_option("--record", m_vecRecords,
                  "Only the messages whose record (the header, without its US bytes) a shell "
                  "glob matches: * any bytes, ? one byte, [set], [!set]; given again, any of "
                  "the globs")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  command
      .add_option("--field", m_vecFields,
                  "Only the messages that hold the field, by name, FID or identifier; given "
                  "again, any of the fields")
      ->type_name("NAME|FID")
      ->allow_extra_args(false);
  if (bProblemsOnly) {
    command.add_flag("--problems-only", m_bProblemsOnly,
                     "Only the malformed messages: unreadable, not decoded, cut short, or "
                     "holding a message start");
  }
  command.add_option("-m,--max-messages", m_nMax, "Stop after N messages selected (0: no limit)")
      ->type_name("N");
  command.add_option("--skip", m_nSkip, "Leave out the first N messages selected")->type_name("N");
}

bool CMessageSelection::Matches(const CInsertMessage& message, EDecodeResult eResult,
                                CNamingDecoder& decoder) const {
  if (m_bProblemsOnly && !IsMalformed(message, eResult)) return false;
  if (!m_records.IsEmpty() && !m_records.Selects(HeaderText(message.m_bytes))) return false;
  // The field test comes last because it alone makes the decoder decode the fields.
  if (m_vecFields.empty()) return true;
  bool bHasField = false;
  decoder.ForEachField([&](const CDecodedField& field) {
    // ForEachField cannot be stopped early; after a match the remaining fields skip the
    // comparison.
    bHasField = bHasField ||
                std::any_of(m_vecFields.begin(), m_vecFields.end(), [&](const std::string& strKey) {
                  return FieldIs(field, strKey, decoder.Dictionary());
                });
  });
  return bHasField;
}

bool CMessageSelection::Selects(const CInsertMessage& message, EDecodeResult eResult,
                                CNamingDecoder& decoder) {
  // The globs are known only once the command line is parsed, so they are built at the first
  // message.
  if (m_records.IsEmpty() && !m_vecRecords.empty()) m_records = CRecordSelection(m_vecRecords);
  if (IsDone() || !Matches(message, eResult, decoder)) return false;
  // With --skip 2 and --max-messages 3, matches 1 and 2 are counted but refused, 3 to 5 are
  // selected, and IsDone then refuses the rest.
  if (++m_nMatched <= m_nSkip) return false;
  ++m_nSelected;
  return true;
}
