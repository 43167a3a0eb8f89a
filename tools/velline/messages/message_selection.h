// Which decoded messages check and decode report, as a user of packet and
// text tools selects them: by record (a glob of the header), by a field
// they hold, by being malformed, the first ones skipped and the count
// limited.
#ifndef VELLINE_TOOLS_MESSAGES_MESSAGE_SELECTION_H_
#define VELLINE_TOOLS_MESSAGES_MESSAGE_SELECTION_H_

#include <cstddef>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "messages/naming_decoder.h"
#include "messages/record_selection.h"

// True when `field` is the one `strKey` names: its identifier as written,
// or a key of the same FID, the key and the identifier each read as
// FieldKeyFid reads them in `pDictionary` (a name, or else an FID in
// decimal), or with no dictionary as an FID in decimal. So "BID", "22" and
// "022" name one field.
bool FieldIs(const CDecodedField& field, const std::string& strKey, const CAppendixA* pDictionary);

// True when the message is malformed: not readable, not decoded, cut short,
// or holding a message start.
bool IsMalformed(const CInsertMessage& message, EDecodeResult eResult);

class CMessageSelection {
 public:
  // Adds --record, --field, -m/--max-messages and --skip to a subcommand,
  // and --problems-only when `bProblemsOnly`.
  void AddOptions(CLI::App& command, bool bProblemsOnly);

  // Whether the message is one to report, counting it when it is; false
  // for a message that matches but is among the first --skip.
  bool Selects(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder);
  // True when the selection counts messages across the input (-m, --skip),
  // so that they must be read in order on one thread.
  bool IsInOrderOnly() const { return m_nMax != 0 || m_nSkip != 0; }
  // True once --max-messages messages have been selected: reading may stop.
  bool IsDone() const { return m_nMax != 0 && m_nSelected >= m_nMax; }

 private:
  bool Matches(const CInsertMessage& message, EDecodeResult eResult, CNamingDecoder& decoder) const;

  std::vector<std::string> m_vecRecords;
  CRecordSelection m_records;
  std::vector<std::string> m_vecFields;
  bool m_bProblemsOnly = false;
  std::size_t m_nMax = 0;  // 0: no limit
  std::size_t m_nSkip = 0;
  std::size_t m_nMatched = 0;
  std::size_t m_nSelected = 0;
};

#endif  // VELLINE_TOOLS_MESSAGES_MESSAGE_SELECTION_H_
