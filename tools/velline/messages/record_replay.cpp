/*
 * Replays inserts one at a time into the image held for the record their header names, and works
 * out which page cells each one changed by comparing the page before and after. The records stand
 * in a list in the order first seen, and a map from name to list position finds them. Both must
 * change together, which is why adding goes through RecordFor and removing through DropFirst.
 */
#include "messages/record_replay.h"

#include <cstdio>
#include <iterator>

#include "cli/field_key.h"
#include "messages/message_input.h"

std::string_view PageCells(const CPageImage& page) {
  // Widened before the multiplication, so that the product is not cut to 32 bits. One view from
  // row 1, the first, covers the page because its rows lie one after another.
  const std::size_t nCells = std::size_t(page.GetWidth()) * page.GetRowCount();
  if (nCells == 0) return std::string_view();
  return std::string_view(reinterpret_cast<const char*>(page.GetRow(1)), nCells);
}

CRecordReplay::CRecordReplay(const CAppendixA& dictionary, const CRecordSelection& selection,
                             std::size_t nMaxRecords, bool bTellDrops)
    : m_dictionary(dictionary),
      m_selection(selection),
      m_nMaxRecords(nMaxRecords),
      m_bTellDrops(bTellDrops) {}

const CReplayedRecord* CRecordReplay::Find(const std::string& strName) const {
  const auto it = m_mapRecords.find(strName);
  return it == m_mapRecords.end() ? nullptr : &*it->second;
}

void CRecordReplay::DropFirst() {
  // The name is needed for the note and as the map's key, so both uses come before pop_front
  // destroys the record.
  m_strLastDropped = m_records.front().m_strName;
  m_mapRecords.erase(m_records.front().m_strName);
  m_records.pop_front();
  ++m_nDropped;
}

CReplayedRecord& CRecordReplay::RecordFor(const std::string& strName) {
  const auto it = m_mapRecords.find(strName);
  if (it != m_mapRecords.end()) return *it->second;
  // Records are added one at a time, so equality is enough to catch the limit. Dropping makes any
  // pointer to the oldest record that Apply or Find returned earlier invalid.
  if (m_records.size() == m_nMaxRecords) {
    if (m_bTellDrops) {
      const std::string strNote = "velline: more than " + std::to_string(m_nMaxRecords) +
                                  " records: " + Printable(m_records.front().m_strName) +
                                  ", the record seen first, dropped\n";
      std::fputs(strNote.c_str(), stderr);
    }
    DropFirst();
  }
  m_records.emplace_back(m_dictionary, strName);
  // List iterators stay valid while other records come and go, so the map can keep them.
  m_mapRecords.emplace(strName, std::prev(m_records.end()));
  return m_records.back();
}

const CReplayedRecord* CRecordReplay::Apply(const CInsertMessage& message,
                                            const CVellineParser& parser) {
  const std::string_view bytes = message.m_bytes;
  const std::string strName = HeaderText(bytes);
  if (!m_selection.Selects(strName)) return nullptr;
  CReplayedRecord& record = RecordFor(strName);
  const CPageImage* pPage = record.m_image.GetPage();
  // A copy, because PageCells only views the cells that ApplyInsert is about to overwrite.
  m_strBefore.assign(pPage ? PageCells(*pPage) : std::string_view());
  // The image's count runs over all its inserts: 3 before and 5 after mean that this one had 2
  // cuts.
  const std::uint64_t nCutBefore = record.m_image.GetCutCount();
  // The one decode of the message that logs: shown only with -v.
  const CDecodeLogScope scope(CDecodeLogScope::eVerboseOnly);
  record.m_image.ApplyInsert(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<std::uint32_t>(bytes.size()), parser);
  record.m_nCut = record.m_image.GetCutCount() - nCutBefore;
  if (record.m_nCut > 0) {
    const std::string strNote =
        "velline: " + Where(message) + ": " + Printable(strName) + ": " +
        std::to_string(record.m_nCut) +
        (record.m_nCut == 1 ? " value or piece runs" : " values or pieces run") +
        " past the end of a row, cut there\n";
    std::fputs(strNote.c_str(), stderr);
  }
  ++record.m_nUpdates;
  record.m_vecChanged.clear();
  record.m_nChangedCells = 0;
  // Asked for again, since the insert may have made the page.
  pPage = record.m_image.GetPage();
  if (pPage) {
    const std::string_view after = PageCells(*pPage);
    // A page made by this insert was spaces before it.
    if (m_strBefore.empty()) m_strBefore.assign(after.size(), ' ');
    record.m_vecChanged.resize(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      // The comparison stores 1 or 0, so adding the bytes up counts the changed cells.
      record.m_vecChanged[i] = after[i] != m_strBefore[i];
      record.m_nChangedCells += record.m_vecChanged[i];
    }
  }
  return &record;
}

std::string RowText(const CPageImage& page, std::uint32_t nRow) {
  std::string strRow;
  const unsigned char* pRow = page.GetRow(nRow);
  for (std::uint32_t c = 0; c < page.GetWidth(); ++c) strRow += CellChar(pRow[c]);
  return strRow;
}
