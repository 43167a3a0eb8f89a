#include "vellineutils/page/page_row_update.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const std::uint32_t c_nMaxPosition = 99;
// The last position written with one digit.
const std::uint32_t c_nLastOneDigit = 9;
const std::uint32_t c_nNoCost = std::numeric_limits<std::uint32_t>::max();

}  // namespace

CPageRowUpdate::CPageRowUpdate() : m_eKind(eUnchanged), m_nCost(0) {}

CPageRowUpdate::EKind CPageRowUpdate::Choose(const CKestVellineEncoder& encoder,
                                             const unsigned char* pOld, std::uint32_t nOld,
                                             const unsigned char* pNew, std::uint32_t nNew,
                                             bool bPiecesAllowed) {
  m_vecPieces.clear();
  if (nOld == nNew && (nNew == 0 || std::memcmp(pOld, pNew, nNew) == 0)) {
    m_eKind = eUnchanged;
    m_nCost = 0;
    return m_eKind;
  }
  m_eKind = eFullRow;
  if (!bPiecesAllowed || nOld != nNew || !encoder.CanWritePieces(1)) {
    m_nCost = encoder.EncodedDataLength(pNew, nNew);
    return m_eKind;
  }
  IndexRuns(encoder, pNew, nNew);
  m_nCost = DataCost(encoder, pNew, 0, nNew);
  m_vecSpans.clear();
  for (std::uint32_t i = 0; i < nNew; ++i) {
    if (pOld[i] == pNew[i]) continue;
    if (!m_vecSpans.empty() && m_vecSpans.back().nEnd == i) {
      m_vecSpans.back().nEnd = i + 1;
    } else {
      m_vecSpans.push_back(Span{i, i + 1});
    }
  }
  const std::size_t nSpans = m_vecSpans.size();
  FindCheapestPieces(encoder, pNew, encoder.CanWritePieces(2) ? nSpans : 1);
  if (m_vecBest[nSpans] >= m_nCost) return m_eKind;

  for (std::size_t j = nSpans; j > 0;) {
    const std::uint32_t nBegin = m_vecFrom[j];
    m_vecPieces.push_back(PageRowPiece{nBegin + 1, m_vecSpans[j - 1].nEnd - nBegin});
    while (j > 0 && m_vecSpans[j - 1].nEnd > nBegin) --j;  // the spans of this piece
  }
  std::reverse(m_vecPieces.begin(), m_vecPieces.end());
  m_eKind = ePieces;
  m_nCost = m_vecBest[nSpans];
  return m_eKind;
}

void CPageRowUpdate::FindCheapestPieces(const CKestVellineEncoder& encoder,
                                        const unsigned char* pNew, std::size_t nFirstSpans) {
  // m_vecBest[j]: the cheapest pieces that cover the first j changed spans
  // and end with the end of span j - 1, the last of them starting at column
  // offset m_vecFrom[j]. A
  // piece that takes in span i starts in the unchanged columns before it,
  // at most at offset 98 (position 99), and ends with a span: it may take
  // in more data when that makes its position shorter, and no more, since
  // more data never costs fewer bytes. Only the first `nFirstSpans` spans
  // may begin a piece.
  const std::size_t nSpans = m_vecSpans.size();
  m_vecBest.assign(nSpans + 1, c_nNoCost);
  m_vecFrom.assign(nSpans + 1, 0);
  m_vecBest[0] = 0;
  for (std::size_t i = 0; i < std::min(nSpans, nFirstSpans); ++i) {
    if (m_vecBest[i] == c_nNoCost) continue;
    const std::uint32_t nLow = i == 0 ? 0 : m_vecSpans[i - 1].nEnd;
    const std::uint32_t nHigh = std::min(m_vecSpans[i].nBegin, c_nMaxPosition - 1);
    if (nHigh < nLow) break;  // no later span can begin a piece either
    const std::uint32_t achStarts[2] = {nHigh, std::min(nHigh, c_nLastOneDigit - 1)};
    const std::size_t nStarts = achStarts[1] < nHigh && achStarts[1] >= nLow ? 2 : 1;
    for (std::size_t n = 0; n < nStarts; ++n) {
      const std::uint32_t nBegin = achStarts[n];
      const std::uint32_t nHead = m_vecBest[i] + encoder.PositionSequenceLength(nBegin + 1);
      for (std::size_t j = i; j < nSpans; ++j) {
        const std::uint32_t nCost = nHead + DataCost(encoder, pNew, nBegin, m_vecSpans[j].nEnd);
        if (nCost < m_vecBest[j + 1]) {
          m_vecBest[j + 1] = nCost;
          m_vecFrom[j + 1] = nBegin;
        }
      }
    }
  }
}

void CPageRowUpdate::IndexRuns(const CKestVellineEncoder& encoder, const unsigned char* pNew,
                               std::uint32_t nNew) {
  m_vecRunOf.resize(nNew);
  m_vecRunBegin.clear();
  m_vecRunPrefix.clear();
  std::uint32_t nPrefix = 0;
  for (std::uint32_t k = 0; k < nNew; ++k) {
    if (k == 0 || pNew[k] != pNew[k - 1]) {
      if (k > 0) {
        const std::uint32_t nRunBegin = m_vecRunBegin.back();
        nPrefix += encoder.EncodedRunLength(k - nRunBegin, pNew[nRunBegin]);
      }
      m_vecRunBegin.push_back(k);
      m_vecRunPrefix.push_back(nPrefix);
    }
    m_vecRunOf[k] = static_cast<std::uint32_t>(m_vecRunBegin.size() - 1);
  }
}

std::uint32_t CPageRowUpdate::DataCost(const CKestVellineEncoder& encoder,
                                       const unsigned char* pNew, std::uint32_t nBegin,
                                       std::uint32_t nEnd) const {
  // The run that nBegin is in and the run that nEnd - 1 is in are cut; the
  // runs between are whole.
  const std::uint32_t nFirst = m_vecRunOf[nBegin];
  const std::uint32_t nLast = m_vecRunOf[nEnd - 1];
  if (nFirst == nLast) return encoder.EncodedRunLength(nEnd - nBegin, pNew[nBegin]);
  return encoder.EncodedRunLength(m_vecRunBegin[nFirst + 1] - nBegin, pNew[nBegin]) +
         (m_vecRunPrefix[nLast] - m_vecRunPrefix[nFirst + 1]) +
         encoder.EncodedRunLength(nEnd - m_vecRunBegin[nLast], pNew[nEnd - 1]);
}

void CPageRowUpdate::GetEncoderPieces(
    const unsigned char* pNew,
    std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces) const {
  vecPieces.clear();
  for (const PageRowPiece& piece : m_vecPieces) {
    vecPieces.push_back(CKestVellineEncoder::PartialUpdatePiece{
        piece.nPosition, pNew + ColumnOffset(piece.nPosition), piece.nLength});
  }
}
