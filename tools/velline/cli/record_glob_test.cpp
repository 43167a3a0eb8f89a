/*
 * Runs the matcher over a table of patterns and names, then checks a selection with no pattern and
 * with two.
 */
#include "cli/record_glob.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobMatches, MatchesAsAShellMatchesNames) {
  // The rows cover the edges: a star that takes nothing ("PAGE."), a ']' as first member of a set,
  // an unclosed '[' and an escaped star. "*AB" on "AAAB" passes only if the matcher goes back and
  // lets the star take more.
  struct Case {
    const char* szPattern;
    const char* szName;
    bool bMatches;
  } const c_aCases[] = {
      {"PAGE.SAMPLE", "PAGE.SAMPLE", true}, {"PAGE.SAMPLE", "PAGE.SAMPLES", false},
      {"PAGE.*", "PAGE.SAMPLE", true},      {"PAGE.*", "PAGE.", true},
      {"PAGE.*", "QUOTE.SAMPLE", false},    {"*.SAMPLE", "QUOTE.SAMPLE", true},
      {"*A*E*", "PAGE", true},              {"*A*E*", "PAG", false},
      {"P?GE", "PAGE", true},               {"P?GE", "PGE", false},
      {"*", "", true},                      {"", "", true},
      {"", "A", false},                     {"[A-C]1", "B1", true},
      {"[A-C]1", "D1", false},              {"[!A-C]1", "D1", true},
      {"[!A-C]1", "A1", false},             {"[]A]", "]", true},
      {"[A", "[A", true},                   {"\\*", "*", true},
      {"\\*", "A", false},                  {"**X", "AAX", true},
      {"*AB", "AAAB", true},                {"a*", "A", false},  // bytes, not case
  };
  for (const Case& c : c_aCases) {
    EXPECT_EQ(GlobMatches(c.szPattern, c.szName), c.bMatches) << c.szPattern << " " << c.szName;
  }
  CRecordSelection selection;
  EXPECT_TRUE(selection.Selects("ANY"));
  // One fitting pattern is enough: QUOTE.1 fails the first and matches the second, while QUOTE.2
  // fails both.
  selection.m_vecPatterns = {"PAGE.*", "QUOTE.1"};
  EXPECT_TRUE(selection.Selects("QUOTE.1"));
  EXPECT_FALSE(selection.Selects("QUOTE.2"));
}

}  // namespace
