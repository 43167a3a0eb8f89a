#include "messages/record_selection.h"

#include <cstddef>

namespace {

// Matches the set that begins at pattern[i] ('[') against `ch`. Returns the
// index after its ']', or 0 when the set has no ']' (the '[' is then a
// plain byte).
std::size_t MatchSet(std::string_view pattern, std::size_t i, char ch, bool& bMatched) {
  std::size_t j = i + 1;
  const bool bNegated = j < pattern.size() && pattern[j] == '!';
  if (bNegated) ++j;
  bool bIn = false;
  for (bool bFirst = true; j < pattern.size() && (bFirst || pattern[j] != ']'); bFirst = false) {
    char chLow = pattern[j];
    if (chLow == '\\' && j + 1 < pattern.size()) chLow = pattern[++j];
    char chHigh = chLow;
    if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
      chHigh = pattern[j + 2];
      j += 2;
    }
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (uch >= static_cast<unsigned char>(chLow) && uch <= static_cast<unsigned char>(chHigh)) {
      bIn = true;
    }
    ++j;
  }
  if (j >= pattern.size()) return 0;
  bMatched = bIn != bNegated;
  return j + 1;
}

// Matches the pattern element at pattern[p] (not '*') against `ch`, and sets
// `nNext` to the index of the element after it.
bool MatchOne(std::string_view pattern, std::size_t p, char ch, std::size_t& nNext) {
  bool bMatched = false;
  if (pattern[p] == '[' && (nNext = MatchSet(pattern, p, ch, bMatched)) != 0) return bMatched;
  if (pattern[p] == '\\' && p + 1 < pattern.size()) {
    nNext = p + 2;
    return pattern[p + 1] == ch;
  }
  nNext = p + 1;
  return pattern[p] == '?' || pattern[p] == ch;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  // Where to go on after the last '*': the pattern after it, and the text
  // byte it would take next.
  std::size_t nStarPattern = std::string_view::npos;
  std::size_t nStarText = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char chPattern = pattern[p];
      if (chPattern == '*') {
        nStarPattern = ++p;
        nStarText = t;
        continue;
      }
      std::size_t nNext = 0;
      const bool bMatched = MatchOne(pattern, p, text[t], nNext);
      if (bMatched) {
        p = nNext;
        ++t;
        continue;
      }
    }
    if (nStarPattern == std::string_view::npos) return false;
    p = nStarPattern;
    t = ++nStarText;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool CRecordSelection::Selects(std::string_view record) const {
  if (m_vecPatterns.empty()) return true;
  for (const std::string& strPattern : m_vecPatterns) {
    if (GlobMatches(strPattern, record)) return true;
  }
  return false;
}
