/*
 * Decides whether a record name is chosen by shell-style patterns. The parser fills the pattern
 * list of a CRecordSelection, and Selects tries the patterns in turn until one fits. GlobMatches
 * walks pattern and name together and leaves bracketed sets to InSet. The selection must outlive
 * the parsing, since the option writes into it by reference.
 */
#include "cli/record_glob.h"

namespace {

// Whether `ch` is in the set that begins at `pattern[i]` (just after its
// '['); `i` is left after the set's ']'. False for a set with no ']': the
// '[' then stands for itself, which the caller checks.
bool InSet(std::string_view pattern, std::size_t& i, unsigned char ch, bool& bMatched) {
  std::size_t j = i;
  const bool bNegated = j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^');
  if (bNegated) ++j;
  bool bIn = false;
  // A ']' in first place is a member, not the end: "[]A]" holds ']' and 'A'.
  for (bool bFirst = true; j < pattern.size() && (bFirst || pattern[j] != ']'); bFirst = false) {
    unsigned char chLow = static_cast<unsigned char>(pattern[j++]);
    unsigned char chHigh = chLow;
    // A '-' just before the closing ']' is a plain member, so "[A-]" holds 'A' and '-'. A range in
    // falling order, such as "Z-A", matches nothing.
    if (j + 1 < pattern.size() && pattern[j] == '-' && pattern[j + 1] != ']') {
      chHigh = static_cast<unsigned char>(pattern[j + 1]);
      j += 2;
    }
    bIn = bIn || (ch >= chLow && ch <= chHigh);
  }
  if (j >= pattern.size()) return false;
  i = j + 1;
  bMatched = bIn != bNegated;
  return true;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view name) {
  // The usual backtracking matcher: on a mismatch, the last '*' takes one
  // more byte.
  std::size_t p = 0, n = 0, nStarP = std::string_view::npos, nStarN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star starts by taking no bytes. Only the latest one is remembered, because giving more
      // to an earlier star could not help.
      nStarP = ++p;
      nStarN = n;
      continue;
    }
    bool bMatched = false;
    std::size_t q = p;
    if (q < pattern.size()) {
      const unsigned char ch = static_cast<unsigned char>(name[n]);
      if (pattern[q] == '?') {
        bMatched = true;
        // The empty branch is a complete set: InSet has already set bMatched and moved q past the
        // ']'.
        ++q;
      } else if (pattern[q] == '[' && InSet(pattern, ++q, ch, bMatched)) {
      } else {
        // An unclosed '[' also lands here with q already moved, so this branch works from p. A
        // backslash at the end of the pattern stands for itself.
        if (pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
        bMatched = static_cast<unsigned char>(pattern[p]) == ch;
        q = p + 1;
      }
    }
    if (bMatched) {
      p = q;
      ++n;
    } else if (nStarP != std::string_view::npos) {
      // For "*AB" on "AAAB" the star takes 0, 1 and then 2 bytes before "AB" fits the rest.
      p = nStarP;
      n = ++nStarN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool CRecordSelection::Selects(std::string_view name) const {
  if (m_vecPatterns.empty()) return true;
  for (const std::string& strPattern : m_vecPatterns) {
    if (GlobMatches(strPattern, name)) return true;
  }
  return false;
}

void AddRecordOption(CLI::App& command, CRecordSelection& selection) {
  // Repeated options add up, but each takes one value, so a file name after "--record GLOB" is not
  // swallowed as another pattern.
  command.add_option("--record", selection.m_vecPatterns,
                     "Only the records whose name matches GLOB ('*' any bytes, '?' one byte, "
                     "'[A-Z]' one of a set); may be given more than once")
      ->option_text("GLOB")
      ->take_all()
      ->allow_extra_args(false);
}
