#include "vellineutils/dictionary/string_tokenizer.h"

std::string CStringTokenizer::NextToken(const char* szDelimiters) {
  if (m_nPosition >= m_strText.size()) return std::string();
  const std::string::size_type nStart = m_strText.find_first_not_of(szDelimiters, m_nPosition);
  if (nStart == std::string::npos) return std::string();
  std::string::size_type nEnd = m_strText.find_first_of(szDelimiters, nStart);
  if (nEnd == std::string::npos) nEnd = m_strText.size();
  m_nPosition = nEnd;
  return m_strText.substr(nStart, nEnd - nStart);
}
