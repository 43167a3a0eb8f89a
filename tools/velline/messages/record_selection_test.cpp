/*
 * Checks GlobMatches with a table of pattern, text and expected result, then CRecordSelection,
 * which combines several patterns.
 */
#include "messages/record_selection.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct CGlobCase {
  const char* m_szPattern;
  const char* m_szText;
  bool m_bMatches;
};

TEST(GlobMatchesTest, MatchesTheWholeRecordAsAShellDoes) {
  // The row of many A's has no B to find, so it exercises the retries after each star. In "[]]"
  // the first ']' is a member of the set, in "[a-]" the '-' is a plain byte, and a '[' that is
  // never closed matches itself.
  const CGlobCase aCases[] = {
      {"QUOTE.A", "QUOTE.A", true},
      {"QUOTE.A", "QUOTE.AB", false},
      {"QUOTE.*", "QUOTE.", true},
      {"QUOTE.*", "QUOTE.XYZ", true},
      {"QUOTE.*", "quote.X", false},
      {"*", "", true},
      {"?", "", false},
      {"Q?OTE", "QUOTE", true},
      {"*.A", "X.B.A", true},
      {"*.A*B", "X.AxxB", true},
      {"*A*A*A*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
      {"PAGE[0-9]", "PAGE7", true},
      {"PAGE[0-9]", "PAGEX", false},
      {"PAGE[!0-9]", "PAGEX", true},
      {"PAGE[!0-9]", "PAGE7", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[", "[", true},
      {"A[B", "A[B", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"[\\]]", "]", true},
      {"*\\?", "why?", true},
      {"\xC5*", "\xC5X", true},
      {"[\x80-\xFF]", "\xC5", true},
  };
  for (const CGlobCase& glob : aCases) {
    // Names the pair in a failure message, as all rows share one EXPECT_EQ.
    SCOPED_TRACE(std::string(glob.m_szPattern) + " ~ " + glob.m_szText);
    EXPECT_EQ(GlobMatches(glob.m_szPattern, glob.m_szText), glob.m_bMatches);
  }
}

TEST(RecordSelectionTest, AnyPatternSelectsAndNoneSelectsAll) {
  EXPECT_TRUE(CRecordSelection().Selects("ANY"));
  const CRecordSelection selection({"QUOTE.*", "PAGE.1"});
  EXPECT_TRUE(selection.Selects("QUOTE.B"));
  EXPECT_TRUE(selection.Selects("PAGE.1"));
  // "PAGE.1" matches only the start of this name, and a pattern must match the whole.
  EXPECT_FALSE(selection.Selects("PAGE.12"));
  EXPECT_FALSE(selection.Selects(""));
}

}  // namespace
