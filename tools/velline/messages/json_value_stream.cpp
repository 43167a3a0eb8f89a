/*
 * Follows a text character by character, keeping bracket depth and string state from one line to
 * the next, and hands on an object or array when its depth returns to 0. An empty m_strValue means
 * that no value is open. Finish must be called after the last line, or a value still open is lost.
 */
#include "messages/json_value_stream.h"

namespace {

bool IsJsonSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

}  // namespace

void CJsonValueStream::Hand() {
  // The handler gets a view into m_strValue, good only until the clear that follows.
  m_fnValue(m_strValue, m_nStartLine);
  m_strValue.clear();
  m_nDepth = 0;
  m_bInString = false;
  m_bEscaped = false;
}

void CJsonValueStream::Line(std::string_view line, std::size_t nLine) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (m_strValue.empty()) {
      while (i < line.size() && IsJsonSpace(line[i])) ++i;
      if (i == line.size()) return;
      m_nStartLine = nLine;
      if (line[i] != '{' && line[i] != '[') {
        m_strValue.assign(line.substr(i));
        Hand();
        return;
      }
    }
    const std::size_t nFrom = i;
    bool bClosed = false;
    for (; i < line.size() && !bClosed; ++i) {
      const char ch = line[i];
      if (m_bInString) {
        if (m_bEscaped) {
          m_bEscaped = false;
        } else if (ch == '\\') {
          m_bEscaped = true;
        } else if (ch == '"') {
          m_bInString = false;
        }
      } else if (ch == '"') {
        m_bInString = true;
      } else if (ch == '{' || ch == '[') {
        // Both kinds of bracket share one count, so `{]` is cut as a value and left to the
        // caller's parser.
        ++m_nDepth;
      } else if ((ch == '}' || ch == ']') && m_nDepth > 0) {
        bClosed = --m_nDepth == 0;
      }
    }
    m_strValue.append(line.substr(nFrom, i - nFrom));
    if (bClosed) {
      Hand();
    } else {
      m_strValue += '\n';
    }
  }
}

void CJsonValueStream::Finish() {
  if (!m_strValue.empty()) Hand();
}
