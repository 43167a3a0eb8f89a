// Cutting a text into JSON values as its lines arrive: one value a line, as
// `decode --json` writes them, or values spread over lines, as `jq .`
// prints them. Only the nesting of objects and arrays and the bounds of
// strings are followed; the values themselves are parsed by the caller.
#ifndef VELLINE_TOOLS_MESSAGES_JSON_VALUE_STREAM_H_
#define VELLINE_TOOLS_MESSAGES_JSON_VALUE_STREAM_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CJsonValueStream {
 public:
  // Called with each value's text and the line on which it began.
  typedef std::function<void(std::string_view value, std::size_t nLine)> Handler;

  explicit CJsonValueStream(Handler fnValue) : m_fnValue(std::move(fnValue)) {}

  // Takes line `nLine` of the text. An object or an array ends with the
  // bracket that closes it (what follows on the line starts the next
  // value); anything else that stands outside one is a value up to the end
  // of its line, for the caller to refuse.
  void Line(std::string_view line, std::size_t nLine);
  // Ends the text: a value still open is handed on as it stands.
  void Finish();

 private:
  void Hand();

  Handler m_fnValue;
  std::string m_strValue;
  std::size_t m_nStartLine = 0;
  std::size_t m_nDepth = 0;
  bool m_bInString = false;
  bool m_bEscaped = false;
};

#endif  // VELLINE_TOOLS_MESSAGES_JSON_VALUE_STREAM_H_
