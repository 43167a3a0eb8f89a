#include "io/hex_text.h"

#include <algorithm>

#include "cli/field_key.h"

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

namespace {

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

void CHexDecoder::AppendByte(std::string& strBytes, int nValue) {
  if (m_lineStarts.empty() || m_lineStarts.back().second != m_nPendingLine) {
    m_lineStarts.emplace_back(m_nProduced, m_nPendingLine);
  }
  strBytes += static_cast<char>(nValue);
  ++m_nProduced;
}

void CHexDecoder::Feed(std::string_view text, std::string& strBytes,
                       std::vector<CHexFault>& vecFaults) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // The common form first: a byte's two digits side by side.
    if (!m_bPending && !m_bInComment && i + 1 < text.size()) {
      const int nHigh = HexValue(ch);
      const int nLow = nHigh < 0 ? -1 : HexValue(text[i + 1]);
      if (nLow >= 0) {
        m_nPendingLine = m_nLine;
        m_nColumn += 2;
        AppendByte(strBytes, nHigh * 16 + nLow);
        ++i;
        continue;
      }
    }
    ++m_nColumn;
    if (ch == '\n') {
      ++m_nLine;
      m_nColumn = 0;
      m_bInComment = false;
      continue;
    }
    if (m_bInComment || IsSpace(ch)) continue;
    if (ch == '#') {
      m_bInComment = true;
      continue;
    }
    const int nValue = HexValue(ch);
    if (nValue < 0) {
      vecFaults.push_back({m_nProduced, m_nLine, m_nColumn,
                           "bad hex digit '" + Printable(std::string(1, ch)) + "'"});
    }
    if (!m_bPending) {
      m_bPending = true;
      m_nPendingValue = nValue;
      m_nPendingLine = m_nLine;
      m_nPendingColumn = m_nColumn;
      continue;
    }
    m_bPending = false;
    if (m_nPendingValue >= 0 && nValue >= 0) AppendByte(strBytes, m_nPendingValue * 16 + nValue);
  }
}

void CHexDecoder::Finish(std::vector<CHexFault>& vecFaults) {
  if (!m_bPending) return;
  m_bPending = false;
  vecFaults.push_back({m_nProduced, m_nPendingLine, m_nPendingColumn,
                       "odd number of hex digits: the last byte has only one"});
}

std::size_t CHexDecoder::LineOf(std::size_t nByte) const {
  const auto it = std::upper_bound(
      m_lineStarts.begin(), m_lineStarts.end(), nByte,
      [](std::size_t nIndex, const std::pair<std::size_t, std::size_t>& start) {
        return nIndex < start.first;
      });
  return it == m_lineStarts.begin() ? 0 : std::prev(it)->second;
}

void CHexDecoder::ForgetBefore(std::size_t nByte) {
  while (m_lineStarts.size() > 1 && m_lineStarts[1].first <= nByte) m_lineStarts.pop_front();
}

void DecodeHex(const std::string& strText, CSourceBytes& source) {
  CHexDecoder decoder;
  decoder.Feed(strText, source.m_strBytes, source.m_vecFaults);
  decoder.Finish(source.m_vecFaults);
}
