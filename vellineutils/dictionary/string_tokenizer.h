// Internal: cuts a text into tokens separated by sets of delimiter bytes.
#ifndef VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_
#define VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_

#include <string>
#include <string_view>

class CStringTokenizer {
 public:
  // Tokenizes `svText` from its start. The text is not copied: it must
  // outlive the tokenizer.
  explicit CStringTokenizer(std::string_view svText) : m_svText(svText), m_nPosition(0) {}

  // The next token: skips delimiters from the current position, then takes
  // the bytes up to the next delimiter or the end. The delimiter that ends
  // the token is not consumed. The empty string when no token is left.
  std::string NextToken(const char* szDelimiters) {
    return std::string(NextTokenView(szDelimiters));
  }

  // NextToken as a view into the text.
  std::string_view NextTokenView(const char* szDelimiters);

 private:
  std::string_view m_svText;
  std::string_view::size_type m_nPosition;
};

#endif  // VELLINEUTILS_DICTIONARY_STRING_TOKENIZER_H_
