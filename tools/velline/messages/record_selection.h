// Selecting messages by their record, the item named in the header, with
// shell globs as `--record PATTERN` gives them: `*` any run of bytes, `?`
// any one byte, `[abc]`, `[a-z]` and `[!abc]` one byte of (or not of) a set,
// and `\` makes the byte after it stand for itself. Matching is on bytes and
// case-sensitive, as record names are.
#ifndef VELLINE_TOOLS_MESSAGES_RECORD_SELECTION_H_
#define VELLINE_TOOLS_MESSAGES_RECORD_SELECTION_H_

#include <string>
#include <string_view>
#include <vector>

// True when `pattern` matches the whole of `text`. A `[` without its `]`
// stands for itself. Time is bounded by the product of the two lengths.
bool GlobMatches(std::string_view pattern, std::string_view text);

// A set of patterns: a record is selected when any of them matches it, and
// every record when there is none.
class CRecordSelection {
 public:
  CRecordSelection() = default;
  explicit CRecordSelection(std::vector<std::string> vecPatterns)
      : m_vecPatterns(std::move(vecPatterns)) {}

  bool IsEmpty() const { return m_vecPatterns.empty(); }
  bool Selects(std::string_view record) const;

 private:
  std::vector<std::string> m_vecPatterns;
};

#endif  // VELLINE_TOOLS_MESSAGES_RECORD_SELECTION_H_
