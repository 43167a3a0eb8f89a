// Internal: cuts a text into tokens separated by sets of delimiter bytes.
#ifndef VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_
#define VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_

#include <string>

class CStringTokenizer {
 public:
  explicit CStringTokenizer(const std::string& strText) : m_strText(strText), m_nPosition(0) {}

  // The next token: skips delimiters from the current position, then takes
  // the bytes up to the next delimiter or the end. The delimiter that ends
  // the token is not consumed. The empty string when no token is left.
  std::string NextToken(const char* szDelimiters);

 private:
  std::string m_strText;
  std::string::size_type m_nPosition;
};

#endif  // VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_
