#include <gtest/gtest.h>

#include <string>

#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/printable.h"

namespace {

TEST(PrintableTest, EscapesTheBackslashAndEveryByteOutsidePrintableAscii) {
  struct {
    std::string strBytes;
    const char* szText;
  } const aCases[] = {
      {"101.25", "101.25"},
      {"", ""},
      {" ~", " ~"},
      {"a\\b", "a\\\\b"},
      // A value that spells an escape can be told from the byte it spells.
      {"B\\x41", "B\\\\x41"},
      {"B\x01", "B\\x01"},
      {std::string("\0\x1f\x7f\x80\xc5\xff", 6), "\\x00\\x1F\\x7F\\x80\\xC5\\xFF"},
      {"\"quoted\"", "\"quoted\""},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(Printable(c.strBytes), c.szText);
    EXPECT_EQ(IsPrintableAsIs(c.strBytes), c.strBytes == c.szText) << c.szText;
    std::string strText = "[";
    AppendPrintable(strText, c.strBytes);
    EXPECT_EQ(strText, std::string("[") + c.szText);
  }
}

TEST(PrintableTest, APrefixEndsBeforeAnEscapeItWouldSplit) {
  struct {
    const char* szText;
    std::size_t nMost, nLength;
  } const aCases[] = {
      {"abcd", 3, 3},    {"ab", 5, 2},     {"a\\xFFb", 1, 1}, {"a\\xFFb", 4, 1},
      {"a\\xFFb", 5, 5}, {"a\\\\b", 2, 1}, {"a\\\\b", 3, 3},  {"\\x41", 1, 0},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(PrintablePrefixLength(c.szText, c.nMost), c.nLength) << c.szText << " " << c.nMost;
  }
}

TEST(SectionNameTest, NamesEachSection) {
  using insert_format::SFormatFault;
  EXPECT_STREQ(insert_format::SectionName(SFormatFault::eHeader), "header");
  EXPECT_STREQ(insert_format::SectionName(SFormatFault::eIdentifier), "identifier");
  EXPECT_STREQ(insert_format::SectionName(SFormatFault::eValue), "value");
}

}  // namespace
