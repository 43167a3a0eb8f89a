/*
 * Turns hexadecimal text, cut into pieces anywhere, into bytes, faults and a compact record of
 * where the bytes began. Feed() pairs two adjacent digits itself and gives the other significant
 * characters to TakeDigit(), which carries a lone digit on to the next character, line or piece.
 * Both end in AppendByte(), so m_nProduced is at once the count of bytes and the index of the next
 * one, for faults and places alike. Finish() has to come last, since a digit or a fault may still
 * be open.
 */
#include "io/hex_text.h"

#include <algorithm>

#include "vellineutils/feed/printable.h"

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

std::string HexFaultText(const CHexFault& fault) {
  std::string strText = fault.m_strWhat + " at line " + std::to_string(fault.m_nLine) +
                        ", column " + std::to_string(fault.m_nColumn);
  if (fault.m_nCount > 1) {
    strText += " and " + std::to_string(fault.m_nCount - 1) + " more bad characters";
  }
  return strText;
}

void CHexDecoder::AppendByte(std::string& strBytes, std::vector<CHexFault>& vecFaults, int nValue,
                             std::size_t nLine, std::size_t nColumn) {
  // The open fault is closed first so that bad characters on either side of a byte make two
  // faults. NotePlace() reads m_nProduced as this byte's index, so it runs before the increment.
  if (m_bFaultOpen) CloseFault(vecFaults);
  NotePlace(nLine, nColumn);
  strBytes += static_cast<char>(nValue);
  ++m_nProduced;
}

void CHexDecoder::NotePlace(std::size_t nLine, std::size_t nColumn) {
  // A run held implies a byte produced, so m_nProduced - 1 cannot wrap. For "1D 41 42" the columns
  // 1, 4 and 7 make one run: the second byte sets the step to 3 and the third fits 4 + 3.
  if (!m_places.empty() && m_places.back().m_nLine == nLine) {
    CPlaceRun& run = m_places.back();
    const std::size_t nLast = m_nProduced - 1;
    const std::size_t nLastColumn = run.m_nColumn + run.m_nStep * (nLast - run.m_nFirstByte);
    if (nColumn > nLastColumn && run.m_nExactEnd == m_nProduced) {
      if (nLast == run.m_nFirstByte) run.m_nStep = nColumn - nLastColumn;
      if (nColumn == nLastColumn + run.m_nStep) {
        run.m_nExactEnd = m_nProduced + 1;
        return;
      }
    }
    // Too many runs held: the byte joins the run of its line, its column
    // unknown, so that memory stays bounded on text of any spacing.
    if (m_places.size() >= c_nMostPlaceRuns) return;
  }
  m_places.push_back({m_nProduced, nLine, nColumn, 0, m_nProduced + 1});
}

void CHexDecoder::CloseFault(std::vector<CHexFault>& vecFaults) {
  vecFaults.push_back(std::move(m_openFault));
  m_bFaultOpen = false;
}

void CHexDecoder::AddBadCharacter(char ch) {
  if (m_bFaultOpen) {
    ++m_openFault.m_nCount;
    return;
  }
  m_openFault = {m_nProduced, m_nLine, m_nColumn,
                 "bad hex digit '" + Printable(std::string(1, ch)) + "'"};
  m_bFaultOpen = true;
}

void CHexDecoder::TakeDigit(char ch, int nValue, std::string& strBytes,
                            std::vector<CHexFault>& vecFaults) {
  if (nValue < 0) AddBadCharacter(ch);
  if (m_bHeldOne) {
    // The pending digit, a '1' held after it, and now this character.
    m_bHeldOne = false;
    m_bPendingAcrossLine = false;
    if (ch == 'D' || ch == 'd') {
      if (m_bFaultOpen) CloseFault(vecFaults);
      vecFaults.push_back({m_nProduced, m_nPendingLine, m_nPendingColumn,
                           "odd number of hex digits on the line: its last digit has no "
                           "partner"});
      vecFaults.back().m_bEndsMessage = true;
      m_bPending = false;
      AppendByte(strBytes, vecFaults, 0x1D, m_nHeldLine, m_nHeldColumn);
      return;
    }
    // With 4 pending and a '1' held, a following '1' gives the byte 41 and becomes the pending
    // digit itself, so m_bPending stays true.
    if (m_nPendingValue >= 0) {
      AppendByte(strBytes, vecFaults, m_nPendingValue * 16 + 1, m_nPendingLine, m_nPendingColumn);
    }
    m_nPendingValue = nValue;
    m_nPendingLine = m_nLine;
    m_nPendingColumn = m_nColumn;
    return;
  }
  if (!m_bPending) {
    m_bPending = true;
    m_nPendingValue = nValue;
    m_nPendingLine = m_nLine;
    m_nPendingColumn = m_nColumn;
    return;
  }
  // Only a '1' can begin 1D, so other digits pair at once; a GS cannot be told from a split byte
  // until the character after the '1' is seen.
  if (m_bPendingAcrossLine && ch == '1') {
    m_bHeldOne = true;
    m_nHeldLine = m_nLine;
    m_nHeldColumn = m_nColumn;
    return;
  }
  m_bPending = false;
  m_bPendingAcrossLine = false;
  if (m_nPendingValue >= 0 && nValue >= 0) {
    AppendByte(strBytes, vecFaults, m_nPendingValue * 16 + nValue, m_nPendingLine,
               m_nPendingColumn);
  }
}

void CHexDecoder::Feed(std::string_view text, std::string& strBytes,
                       std::vector<CHexFault>& vecFaults) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // The common form first: a byte's two digits side by side.
    if (!m_bPending && !m_bInComment && i + 1 < text.size()) {
      // No digit is pending here, so the pair is in step; a pair cut by the end of the piece goes
      // through TakeDigit().
      const int nHigh = HexDigitValue(ch);
      const int nLow = nHigh < 0 ? -1 : HexDigitValue(text[i + 1]);
      if (nLow >= 0) {
        AppendByte(strBytes, vecFaults, nHigh * 16 + nLow, m_nLine, m_nColumn + 1);
        m_nColumn += 2;
        ++i;
        continue;
      }
    }
    ++m_nColumn;
    if (ch == '\n') {
      ++m_nLine;
      m_nColumn = 0;
      m_bInComment = false;
      // The mark outlives blank and comment lines, so a GS several lines further on is still
      // recognized.
      if (m_bPending) m_bPendingAcrossLine = true;
      if (m_bFaultOpen) CloseFault(vecFaults);
      continue;
    }
    if (m_bInComment || IsSpace(ch)) continue;
    if (ch == '#') {
      m_bInComment = true;
      continue;
    }
    TakeDigit(ch, HexDigitValue(ch), strBytes, vecFaults);
  }
}

void CHexDecoder::Finish(std::string& strBytes, std::vector<CHexFault>& vecFaults) {
  if (m_bFaultOpen) CloseFault(vecFaults);
  if (m_bHeldOne) {
    // The held '1' pairs with the pending digit; nothing is left over.
    m_bHeldOne = false;
    m_bPending = false;
    if (m_nPendingValue >= 0) {
      AppendByte(strBytes, vecFaults, m_nPendingValue * 16 + 1, m_nPendingLine, m_nPendingColumn);
    }
    return;
  }
  if (!m_bPending) return;
  m_bPending = false;
  vecFaults.push_back({m_nProduced, m_nPendingLine, m_nPendingColumn,
                       "odd number of hex digits: the last byte has only one"});
}

CTextPlace CHexDecoder::PlaceOf(std::size_t nByte) const {
  // The run before the first one that starts after nByte holds it; in "1D 41 42" byte 2 is at
  // column 1 + 3 * 2 = 7.
  const auto it = std::upper_bound(
      m_places.begin(), m_places.end(), nByte,
      [](std::size_t nIndex, const CPlaceRun& run) { return nIndex < run.m_nFirstByte; });
  if (it == m_places.begin() || nByte >= m_nProduced) return CTextPlace();
  const CPlaceRun& run = *std::prev(it);
  if (nByte >= run.m_nExactEnd) return {run.m_nLine, 0};
  return {run.m_nLine, run.m_nColumn + run.m_nStep * (nByte - run.m_nFirstByte)};
}

// Whole runs go, and the one holding nByte stays, so earlier bytes of that run can still be
// placed.
void CHexDecoder::ForgetBefore(std::size_t nByte) {
  while (m_places.size() > 1 && m_places[1].m_nFirstByte <= nByte) m_places.pop_front();
}

void DecodeHex(const std::string& strText, CSourceBytes& source) {
  // The decoder counts from 0 and appends, so the fault indexes fit m_strBytes only if it was
  // empty before.
  CHexDecoder decoder;
  decoder.Feed(strText, source.m_strBytes, source.m_vecFaults);
  decoder.Finish(source.m_strBytes, source.m_vecFaults);
}
