// Test helper shared by the row update's property test and the encoder's
// fuzz target: the cheapest update of a row found by a dynamic programme
// over the columns, and a check that CPageRowUpdate finds it and that the
// encoder writes it in the bytes it costs.
#ifndef VELLINEUTILS_TESTING_ROW_UPDATE_CHECK_H_
#define VELLINEUTILS_TESTING_ROW_UPDATE_CHECK_H_

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vellineutils/page/page_row_update.h"
#include "vellineutils/testing/encoder_round_trip.h"

namespace feed_testing {

// The bytes that the new row from `nBegin` to each end after it takes as
// written, one entry per end (index 0 for nBegin + 1).
inline std::vector<std::uint32_t> DataCosts(const CKestVellineEncoder& encoder,
                                            const std::string& strNew, std::size_t nBegin) {
  std::vector<std::uint32_t> vecCosts;
  std::uint32_t nDone = 0;  // the runs before the current one
  std::size_t nRunBegin = nBegin;
  for (std::size_t nEnd = nBegin + 1; nEnd <= strNew.size(); ++nEnd) {
    if (strNew[nEnd - 1] != strNew[nRunBegin]) {
      nDone += encoder.EncodedRunLength(std::uint32_t(nEnd - 1 - nRunBegin),
                                        static_cast<unsigned char>(strNew[nRunBegin]));
      nRunBegin = nEnd - 1;
    }
    vecCosts.push_back(nDone +
                       encoder.EncodedRunLength(std::uint32_t(nEnd - nRunBegin),
                                                static_cast<unsigned char>(strNew[nRunBegin])));
  }
  return vecCosts;
}

// The fewest value bytes that turn the old row into the new one: the full
// row, or pieces in column order that start anywhere at positions 1 to 99,
// end anywhere and together cover every changed column (at most one of
// them when the dialect carries one piece only). Columns are tried one by
// one: cheapest[i] covers the changes from column offset i on.
inline std::uint32_t CheapestUpdate(const CKestVellineEncoder& encoder, const std::string& strOld,
                                    const std::string& strNew) {
  const auto nFull = encoder.EncodedDataLength(Bytes(strNew), std::uint32_t(strNew.size()));
  if (strOld.size() != strNew.size() || !encoder.CanWritePieces(1)) return nFull;
  const std::size_t n = strNew.size();
  const bool bOnePiece = !encoder.CanWritePieces(2);
  const std::uint32_t c_nNone = std::numeric_limits<std::uint32_t>::max() / 2;
  std::vector<std::uint32_t> vecCheapest(n + 1, c_nNone);
  std::vector<bool> vecChangeFrom(n + 1, false);  // a change at i or later
  vecCheapest[n] = 0;
  for (std::size_t i = n; i-- > 0;) {
    vecChangeFrom[i] = vecChangeFrom[i + 1] || strOld[i] != strNew[i];
    if (strOld[i] == strNew[i]) vecCheapest[i] = vecCheapest[i + 1];
    if (i >= 99) continue;
    const std::vector<std::uint32_t> vecData = DataCosts(encoder, strNew, i);
    const std::uint32_t nHead = encoder.PositionSequenceLength(std::uint32_t(i + 1));
    for (std::size_t nEnd = i + 1; nEnd <= n; ++nEnd) {
      const std::uint32_t nRest =
          !bOnePiece ? vecCheapest[nEnd] : (vecChangeFrom[nEnd] ? c_nNone : 0);
      vecCheapest[i] = std::min(vecCheapest[i], nHead + vecData[nEnd - i - 1] + nRest);
    }
  }
  return std::min(nFull, vecCheapest[0]);
}

// The old row with the pieces placed (positions count from 1).
inline std::string AppliedPieces(std::string strRow, const FieldSpec& field) {
  for (const auto& piece : field.vecPieces) {
    strRow.replace(piece.first - 1, piece.second.size(), piece.second);
  }
  return strRow;
}

// Chooses the update of the row, compares its cost with CheapestUpdate,
// writes it with the encoder and decodes it. Returns "" when the cost is
// the cheapest, the field takes that many bytes and turns the old row into
// the new one (or its refusal is due), else what failed.
inline std::string CheckRowUpdate(CKestVellineEncoder& encoder, const DialectBytes& dialect,
                                  const std::string& strOld, const std::string& strNew) {
  CPageRowUpdate update;
  const CPageRowUpdate::EKind eKind =
      update.Choose(encoder, Bytes(strOld), std::uint32_t(strOld.size()), Bytes(strNew),
                    std::uint32_t(strNew.size()), true);
  if (eKind == CPageRowUpdate::eUnchanged) {
    return strOld == strNew ? "" : "a changed row reported unchanged";
  }
  const std::uint32_t nCheapest = CheapestUpdate(encoder, strOld, strNew);
  if (update.GetCost() != nCheapest) {
    return "cost " + std::to_string(update.GetCost()) + ", cheapest " + std::to_string(nCheapest);
  }
  FieldSpec field;
  field.strId = "1";
  field.bPartial = eKind == CPageRowUpdate::ePieces;
  field.strValue = field.bPartial ? "" : strNew;
  for (const CPageRowUpdate::PageRowPiece& piece : update.GetPieces()) {
    field.vecPieces.emplace_back(piece.nPosition,
                                 strNew.substr(piece.nPosition - 1, piece.nLength));
  }
  if (!encoder.BeginInsert("PAGE")) return "the header is refused";
  if (!AddField(encoder, field)) {
    return IsDueRefusal(encoder.GetRefusal(), field, dialect)
               ? ""
               : std::string("undue refusal: ") + encoder.GetRefusalText();
  }
  if (encoder.GetLength() != 1 + 4 + 3 + update.GetCost()) {
    return "written in " + std::to_string(encoder.GetLength() - 8) + " bytes, cost " +
           std::to_string(update.GetCost());
  }
  if (!encoder.EndInsert()) return "the end is refused";
  RecordingDecoder decoder;
  if (!decoder.DecodeBytes(encoder.GetData(), encoder.GetLength(), dialect.Parser())) {
    return "the update does not decode";
  }
  std::vector<std::string> vecExpected;
  AppendExpectedEvents(field, vecExpected);
  if (decoder.m_vecEvents != vecExpected) return "the update decodes to other events";
  if (field.bPartial && AppliedPieces(strOld, field) != strNew) {
    return "the pieces do not make the new row";
  }
  return "";
}

}  // namespace feed_testing

#endif  // VELLINEUTILS_TESTING_ROW_UPDATE_CHECK_H_
