/*
 * Checks that a tokenizer resumes at the delimiter that ended its last token, whatever set of
 * delimiters the next call brings.
 */
#include "vellineutils/dictionary/string_tokenizer.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTokenizerTest, TheDelimiterEndingATokenIsLeftForTheNextCall) {
  CStringTokenizer tokenizer("NAME\"DDE NAME\" 12 x");
  EXPECT_EQ(tokenizer.NextToken("\""), "NAME");
  EXPECT_EQ(tokenizer.NextToken("\""), "DDE NAME");
  // Skips both the quote left by the last call and the space after it.
  EXPECT_EQ(tokenizer.NextToken(" \""), "12");
  EXPECT_EQ(tokenizer.NextToken(" "), "x");
  EXPECT_EQ(tokenizer.NextToken(" "), "");
}

TEST(StringTokenizerTest, OnlyDelimitersLeftGiveTheEmptyToken) {
  CStringTokenizer tokenizer("a   ");
  EXPECT_EQ(tokenizer.NextToken(" "), "a");
  EXPECT_EQ(tokenizer.NextToken(" "), "");
  EXPECT_EQ(tokenizer.NextToken("x"), "   ");  // the spaces are a token for other delimiters
}

}  // namespace
