#include "vellineutils/dictionary/string_tokenizer.h"

#include <cstring>

#include "vellineutils/norv/byte_words.h"

namespace {

// Dictionary lines are padded into columns, so most of a line is runs of
// spaces and short words. Sets of one or two delimiters (all that the
// dictionary uses) are therefore tested many bytes at a time; other sets go
// byte by byte.
class CDelimiterSet {
 public:
  explicit CDelimiterSet(const char* szDelimiters) : m_szAll(szDelimiters) {
    m_nCount = szDelimiters[0] == 0 ? 0 : szDelimiters[1] == 0 ? 1 : szDelimiters[2] == 0 ? 2 : 3;
    m_ch0 = static_cast<unsigned char>(szDelimiters[0]);
    m_ch1 = m_nCount >= 2 ? static_cast<unsigned char>(szDelimiters[1]) : m_ch0;
  }

  bool Contains(char ch) const {
    if (m_nCount == 3) return ch != 0 && std::strchr(m_szAll, ch) != nullptr;
    return m_nCount != 0 && (ch == m_szAll[0] || ch == m_szAll[m_nCount - 1]);
  }

  // The first offset from `i` whose byte is (`bDelimiter` true) or is not
  // (false) a delimiter; the size of the text when there is none.
  std::size_t Find(std::string_view svText, std::size_t i, bool bDelimiter) const {
    if (m_nCount == 1 || m_nCount == 2) {
      return norv::FindInPair(reinterpret_cast<const unsigned char*>(svText.data()), i,
                              svText.size(), m_ch0, m_ch1, bDelimiter);
    }
    while (i < svText.size() && Contains(svText[i]) != bDelimiter) ++i;
    return i;
  }

 private:
  const char* m_szAll;
  int m_nCount;  // 3 stands for three or more
  unsigned char m_ch0;
  unsigned char m_ch1;
};

}  // namespace

std::string_view CStringTokenizer::NextTokenView(const char* szDelimiters) {
  const CDelimiterSet delimiters(szDelimiters);
  const std::size_t nStart = delimiters.Find(m_svText, m_nPosition, false);
  if (nStart >= m_svText.size()) return std::string_view();
  m_nPosition = delimiters.Find(m_svText, nStart, true);
  return m_svText.substr(nStart, m_nPosition - nStart);
}
