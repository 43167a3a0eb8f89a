/*
 * Renders one replayed record, either as text for a reader or as a single line of JSON, and ends
 * each with EndMessage on the output. A text page is put together from ruler, frame and rows, and
 * what a row returns helps decide whether a line of markers follows it. The two page writers
 * dereference the record's page unchecked, so the caller must have made sure there is one; the two
 * record writers go by the fields instead. Changed cells come as one flag per cell, row after row,
 * so a cell's place is worked out from the page width.
 */
#include "messages/page_grid.h"

#include <cstdio>

#include "cli/field_key.h"
#include "messages/json_writer.h"

namespace {

const char c_szInverse[] = "\x1b[7m";
const char c_szPlain[] = "\x1b[0m";

// Both lines start with five blanks, the width of a row's number and bar, so each digit stands
// over its column. For a width of 12, the tens line holds a '1' above column 10 and the units read
// 123456789012.
void WriteRuler(COutput& output, std::uint32_t nWidth) {
  std::string strTens(nWidth, ' ');
  for (std::uint32_t c = 10; c <= nWidth; c += 10) strTens[c - 1] = char('0' + c / 10 % 10);
  // Below ten columns the tens line is all blanks: find_last_not_of gives npos, adding 1 wraps to
  // 0, and nothing follows the margin.
  output << "     " << strTens.substr(0, strTens.find_last_not_of(' ') + 1) << "\n     ";
  for (std::uint32_t c = 1; c <= nWidth; ++c) output << char('0' + c % 10);
  output << '\n';
}

// Four blanks put the '+' in the fifth column, in line with the '|' that opens a row.
void WriteFrame(COutput& output, std::uint32_t nWidth) {
  output << "    +" << std::string(nWidth, '-') << "+\n";
}

// The row, its changed cells in inverse video when `bInverse`; true when
// any cell of it changed.
bool WriteRow(COutput& output, const CReplayedRecord& record, std::uint32_t nRow, bool bMark,
              bool bInverse) {
  const CPageImage& page = *record.m_image.GetPage();
  const unsigned char* pRow = page.GetRow(nRow);
  // Rows count from 1, so on a page 80 wide the flags of row 3 start at index 160. Without
  // marking, the vector is not touched.
  const unsigned char* pChanged =
      bMark ? record.m_vecChanged.data() + std::size_t(nRow - 1) * page.GetWidth() : nullptr;
  // Room for five digits, the blank, the bar and the closing null.
  char achNumber[8];
  std::snprintf(achNumber, sizeof achNumber, "%3u |", nRow);
  output << achNumber;
  bool bAny = false;
  bool bInInverse = false;
  for (std::uint32_t c = 0; c < page.GetWidth(); ++c) {
    const bool bChanged = pChanged && pChanged[c];
    bAny = bAny || bChanged;
    // An escape goes out where the state flips, not per cell: with columns 3 and 4 changed,
    // inverse starts before 3 and ends before 5.
    if (bInverse && bChanged != bInInverse) output << (bChanged ? c_szInverse : c_szPlain);
    bInInverse = bInverse && bChanged;
    output << CellChar(pRow[c]);
  }
  // A run that reaches the last column is still open here; left so, it would carry over to the bar
  // and what follows.
  output << (bInInverse ? c_szPlain : "") << "|\n";
  return bAny;
}

// Reads the flags unchecked, so call it for a row that WriteRow has just written and found
// changed.
void WriteMarkers(COutput& output, const CReplayedRecord& record, std::uint32_t nRow) {
  const std::uint32_t nWidth = record.m_image.GetPage()->GetWidth();
  const unsigned char* pChanged = record.m_vecChanged.data() + std::size_t(nRow - 1) * nWidth;
  std::string strLine(nWidth, ' ');
  for (std::uint32_t c = 0; c < nWidth; ++c) {
    if (pChanged[c]) strLine[c] = '^';
  }
  strLine.erase(strLine.find_last_not_of(' ') + 1);
  output << "     " << strLine << '\n';
}

}  // namespace

void WritePageGrid(COutput& output, const CReplayedRecord& record, bool bMarkChanges,
                   const std::string& strWhere) {
  const CPageImage& page = *record.m_image.GetPage();
  WritePrintable(output, record.m_strName);
  output << ": " << page.GetWidth() << 'x' << page.GetRowCount() << " page, "
         << Counted(record.m_nUpdates, "update");
  if (!strWhere.empty()) {
    output << ", after " << strWhere << ": " << Counted(record.m_nChangedCells, "cell")
           << " changed";
  }
  output << '\n';
  WriteRuler(output, page.GetWidth());
  WriteFrame(output, page.GetWidth());
  // Off a terminal the escapes would be stray bytes among the cells, so markers take their place.
  const bool bInverse = bMarkChanges && output.IsTerminal();
  for (std::uint32_t n = 1; n <= page.GetRowCount(); ++n) {
    if (WriteRow(output, record, n, bMarkChanges, bInverse) && !bInverse) {
      WriteMarkers(output, record, n);
    }
  }
  WriteFrame(output, page.GetWidth());
  output.EndMessage();
}

void WritePageJson(COutput& output, const CReplayedRecord& record, bool bMarkChanges,
                   const std::string& strWhere) {
  const CPageImage& page = *record.m_image.GetPage();
  CJsonWriter json(output);
  json.BeginObject();
  WriteTextMember(json, "record", "record_hex", record.m_strName);
  json.Key("width");
  json.Number(page.GetWidth());
  json.Key("row_count");
  json.Number(page.GetRowCount());
  json.Key("updates");
  json.Number(static_cast<std::int64_t>(record.m_nUpdates));
  json.Key("after");
  if (strWhere.empty()) {
    json.Null();
  } else {
    json.String(strWhere);
  }
  json.Key("rows");
  json.BeginArray();
  for (std::uint32_t n = 1; n <= page.GetRowCount(); ++n) {
    // The row's bytes are handed over as the page holds them, not passed through CellChar as in
    // the grid.
    WriteBytesObject(
        json, std::string_view(reinterpret_cast<const char*>(page.GetRow(n)), page.GetWidth()));
  }
  json.EndArray();
  json.Key("changed");
  // Null says that changes were not asked for; an empty array says that no cell changed.
  if (!bMarkChanges) {
    json.Null();
  } else {
    json.BeginArray();
    for (std::size_t i = 0; i < record.m_vecChanged.size(); ++i) {
      if (!record.m_vecChanged[i]) continue;
      json.BeginObject();
      json.Key("row");
      // Index 85 on a page 80 wide gives row 85 / 80 + 1 = 2 and column 85 % 80 + 1 = 6.
      json.Number(static_cast<std::int64_t>(i / page.GetWidth() + 1));
      json.Key("column");
      json.Number(static_cast<std::int64_t>(i % page.GetWidth() + 1));
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
  json.EndLine();
  output.EndMessage();
}

void WriteRecordText(COutput& output, const CReplayedRecord& record) {
  const std::vector<CRecordImage::SField>& vecFields = record.m_image.GetFields();
  WritePrintable(output, record.m_strName);
  output << ": " << Counted(vecFields.size(), "field") << ", "
         << Counted(record.m_nUpdates, "update") << '\n';
  for (const CRecordImage::SField& field : vecFields) {
    output << "    ";
    // Without a dictionary item there is no name to show, so the field's own id is written
    // instead.
    if (field.pItem) {
      WritePrintable(output, field.pItem->strName);
      output << " (FID " << field.nFid << ')';
    } else {
      WritePrintable(output, field.strId);
      output << " (not in the dictionary)";
    }
    output << " = [";
    WritePrintable(output, field.strValue);
    output << "]\n";
  }
  output.EndMessage();
}

void WriteRecordJson(COutput& output, const CReplayedRecord& record) {
  CJsonWriter json(output);
  json.BeginObject();
  WriteTextMember(json, "record", "record_hex", record.m_strName);
  json.Key("updates");
  json.Number(static_cast<std::int64_t>(record.m_nUpdates));
  json.Key("fields");
  json.BeginArray();
  for (const CRecordImage::SField& field : record.m_image.GetFields()) {
    json.BeginObject();
    WriteTextMember(json, "id", "id_hex", field.strId);
    json.Key("fid");
    // Zero means no number here and comes out as null, so that it is not read as a FID. The name
    // below depends on pItem, not on this.
    if (field.nFid != 0) {
      json.Number(field.nFid);
    } else {
      json.Null();
    }
    json.Key("name");
    if (field.pItem) {
      json.String(field.pItem->strName);
    } else {
      json.Null();
    }
    json.Key("row");
    // Rows count from 1, which leaves 0 free to mean that the field has none.
    if (field.nRow != 0) {
      json.Number(field.nRow);
    } else {
      json.Null();
    }
    json.Key("value");
    WriteBytesObject(json, field.strValue);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.EndLine();
  output.EndMessage();
}
