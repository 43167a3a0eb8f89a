#include "vellineutils/page/page_row_update.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const std::uint32_t c_nMaxPosition = 99;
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
  m_nCost = encoder.EncodedDataLength(pNew, nNew);
  if (!bPiecesAllowed || nOld != nNew) return m_eKind;

  m_vecSpans.clear();
  for (std::uint32_t i = 0; i < nNew; ++i) {
    if (pOld[i] == pNew[i]) continue;
    if (!m_vecSpans.empty() && m_vecSpans.back().nEnd == i) {
      m_vecSpans.back().nEnd = i + 1;
    } else {
      m_vecSpans.push_back(Span{i, i + 1});
    }
  }
  // m_vecBest[j]: the cheapest pieces that cover the first j runs, the last
  // of them starting at run m_vecFrom[j]. A piece covers consecutive runs
  // and the unchanged columns between them.
  const std::size_t nSpans = m_vecSpans.size();
  m_vecBest.assign(nSpans + 1, c_nNoCost);
  m_vecFrom.assign(nSpans + 1, 0);
  m_vecBest[0] = 0;
  for (std::size_t i = 0; i < nSpans; ++i) {
    const std::uint32_t nBegin = m_vecSpans[i].nBegin;
    if (nBegin + 1 > c_nMaxPosition) break;  // later runs start further right
    const std::uint32_t nHead = m_vecBest[i] + encoder.PositionSequenceLength(nBegin + 1);
    // The data cost from nBegin, one run of equal bytes at a time.
    std::uint32_t nDone = 0;
    std::uint32_t nRunStart = nBegin;
    std::uint32_t k = nBegin;
    for (std::size_t j = i; j < nSpans; ++j) {
      for (; k < m_vecSpans[j].nEnd; ++k) {
        if (pNew[k] == pNew[nRunStart]) continue;
        nDone += encoder.EncodedRunLength(k - nRunStart);
        nRunStart = k;
      }
      const std::uint32_t nCost = nHead + nDone + encoder.EncodedRunLength(k - nRunStart);
      if (nCost < m_vecBest[j + 1]) {
        m_vecBest[j + 1] = nCost;
        m_vecFrom[j + 1] = static_cast<std::uint32_t>(i);
      }
    }
  }
  if (m_vecBest[nSpans] >= m_nCost) return m_eKind;

  for (std::size_t j = nSpans; j > 0; j = m_vecFrom[j]) {
    const std::uint32_t nBegin = m_vecSpans[m_vecFrom[j]].nBegin;
    m_vecPieces.push_back(PageRowPiece{nBegin + 1, m_vecSpans[j - 1].nEnd - nBegin});
  }
  std::reverse(m_vecPieces.begin(), m_vecPieces.end());
  m_eKind = ePieces;
  m_nCost = m_vecBest[nSpans];
  return m_eKind;
}

void CPageRowUpdate::GetEncoderPieces(
    const unsigned char* pNew,
    std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces) const {
  vecPieces.clear();
  for (const PageRowPiece& piece : m_vecPieces) {
    vecPieces.push_back(
        CKestVellineEncoder::PartialUpdatePiece{piece.nPosition, pNew + piece.nPosition - 1,
                                                piece.nLength});
  }
}
