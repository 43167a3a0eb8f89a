// Inserts replayed in input order into the images of their records
// (CRecordImage), as the subscribers' caches hold them: what pages, records
// and watch show.
#ifndef VELLINE_TOOLS_MESSAGES_RECORD_REPLAY_H_
#define VELLINE_TOOLS_MESSAGES_RECORD_REPLAY_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vellineutils/vellineutils.h>

#include "messages/message_input.h"
#include "messages/record_selection.h"

// One record and what the last insert of it did.
struct CReplayedRecord {
  explicit CReplayedRecord(const CAppendixA& dictionary, std::string strName)
      : m_strName(std::move(strName)), m_image(dictionary) {}

  std::string m_strName;  // the header of its inserts
  CRecordImage m_image;
  std::size_t m_nUpdates = 0;  // the inserts applied to it
  // The cells of its page that the last insert changed, a byte per cell,
  // row after row (empty while it has no page); how many of them.
  std::vector<unsigned char> m_vecChanged;
  std::size_t m_nChangedCells = 0;
  // The full values and pieces of the last insert cut at a row's end.
  std::uint64_t m_nCut = 0;
};

// The page's cells, row after row, valid while the page is unchanged; a
// new page's are spaces.
std::string_view PageCells(const CPageImage& page);

// The records that pages and records hold at most: bounded memory whatever
// the input (a record of a 64x14 page takes about 2 KB).
constexpr std::size_t c_nMaxReplayedRecords = 100000;

class CRecordReplay {
 public:
  // Holds at most `nMaxRecords` records: when a new one would be more, the
  // one seen first is dropped and, with `bTellDrops`, a note saying so goes
  // to standard error.
  CRecordReplay(const CAppendixA& dictionary, const CRecordSelection& selection,
                std::size_t nMaxRecords, bool bTellDrops = true);

  // Applies the insert `message` to the record its header names, made when
  // new; values and pieces cut at a row's end are told on standard error.
  // Null, and nothing applied, for a record not selected.
  const CReplayedRecord* Apply(const CInsertMessage& message, const CVellineParser& parser);

  // The record named `strName`, or null when none is held.
  const CReplayedRecord* Find(const std::string& strName) const;
  // The records held, in the order they were first seen.
  const std::list<CReplayedRecord>& Records() const { return m_records; }
  std::size_t Dropped() const { return m_nDropped; }
  // The name of the record dropped last; empty while none was.
  const std::string& LastDropped() const { return m_strLastDropped; }
  // Drops the record seen first, which there must be; counted as above.
  void DropFirst();
  // The cells of the page of the record that the last Apply changed as they
  // were before it (spaces for a page that it made); empty without a page.
  const std::string& PageBefore() const { return m_strBefore; }

 private:
  CReplayedRecord& RecordFor(const std::string& strName);

  const CAppendixA& m_dictionary;
  const CRecordSelection& m_selection;
  std::size_t m_nMaxRecords;
  bool m_bTellDrops;
  std::list<CReplayedRecord> m_records;
  std::unordered_map<std::string, std::list<CReplayedRecord>::iterator> m_mapRecords;
  std::size_t m_nDropped = 0;
  std::string m_strLastDropped;
  std::string m_strBefore;  // the page before the last insert
};

// The cell as the grids show it: bytes outside 0x20 to 0x7E as '?', as the
// page row sanitizer would make them.
inline char CellChar(unsigned char ch) { return ch >= 0x20 && ch < 0x7F ? char(ch) : '?'; }

// Row `nRow` of `page` as the grids show it, a CellChar a cell.
std::string RowText(const CPageImage& page, std::uint32_t nRow);

#endif  // VELLINE_TOOLS_MESSAGES_RECORD_REPLAY_H_
