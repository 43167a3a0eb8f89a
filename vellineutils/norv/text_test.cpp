/*
 * Checks the number tests and the stripping of text.h against short tables of accepted and
 * rejected texts. Three helpers run each text through both the char and the wchar_t overload,
 * record a failure if the two disagree, and return the narrow answer, which the test then compares
 * with its table. The cases share no state and can run in any order.
 */
#include "vellineutils/norv/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Integer(const std::string& str) {
  // Widens one char to one wchar_t, which keeps the meaning only for ASCII, so the tables stay
  // within it.
  const std::wstring wstr(str.begin(), str.end());
  const bool bNarrow = norv::IsInteger(str.data(), static_cast<std::uint32_t>(str.size()));
  EXPECT_EQ(bNarrow, norv::IsInteger(wstr.data(), static_cast<std::uint32_t>(wstr.size()))) << str;
  return bNarrow;
}

bool SignedNumber(const std::string& str) {
  const std::wstring wstr(str.begin(), str.end());
  const bool bNarrow =
      norv::IsValidSignedNumber(str.data(), static_cast<std::uint32_t>(str.size()));
  EXPECT_EQ(bNarrow,
            norv::IsValidSignedNumber(wstr.data(), static_cast<std::uint32_t>(wstr.size())))
      << str;
  return bNarrow;
}

bool Price(const std::string& str) {
  const bool bNarrow = norv::IsStringNumeric(str, false, false, true);
  EXPECT_EQ(bNarrow,
            norv::IsStringNumeric(std::wstring(str.begin(), str.end()), false, false, true))
      << str;
  return bNarrow;
}

TEST(TextTest, IsDigitAcceptsExactlyTheTenDigits) {
  // The counter is an int because a char could not reach 256. Where char is signed, 128 to 255
  // become negative values, which must be rejected too.
  for (int n = 0; n < 256; ++n) {
    const char ch = static_cast<char>(n);
    EXPECT_EQ(norv::IsDigit(ch), n >= '0' && n <= '9') << n;
  }
}

TEST(TextTest, IsIntegerIsASignThenDigits) {
  // The last text does not fit in 32 bits: the test judges shape, not range.
  for (const char* sz : {"0", "12", "+5", "-05", "-34359738368"}) EXPECT_TRUE(Integer(sz)) << sz;
  for (const char* sz : {"", "+", "-", " 1", "1 ", "1.0", "1a", "--1", "\t1"})
    EXPECT_FALSE(Integer(sz)) << sz;
  EXPECT_FALSE(norv::IsInteger(static_cast<const char*>(nullptr), 0));
  // The explicit length 2 keeps the NUL in the string; without it the text would be "1", which is
  // accepted.
  EXPECT_FALSE(Integer(std::string("1\0", 2)));
}

TEST(TextTest, IsValidSignedNumberAllowsLeadingSpaceAndOneDecimalPart) {
  for (const char* sz : {"1", "-1", " \t+12", "12.5", "-0.25"}) EXPECT_TRUE(SignedNumber(sz)) << sz;
  for (const char* sz : {"", "-", " ", ".5", "12.", "1.2.3", "12 ", "1e5", "+-1"})
    EXPECT_FALSE(SignedNumber(sz)) << sz;
}

TEST(TextTest, IsStringNumericAcceptsPriceShapes) {
  for (const char* sz : {"102", "-102", "+7", "102 3/4", "-1 1/2", "3/4", "5 0/2"})
    EXPECT_TRUE(Price(sz)) << sz;
  for (const char* sz :
       {"", "-", "1 ", " 1", "1  3/4", "1 /2", "1 3/", "1 3/4 ", "3/-4", "1.5", "1 -3/4", "/4"})
    EXPECT_FALSE(Price(sz)) << sz;
}

TEST(TextTest, StringStripRemovesOnlyTheGivenCharacterAtTheEnds) {
  // In the last case only spaces are stripped, so the tabs stay.
  struct {
    const char* szIn;
    const char* szOut;
  } const aCases[] = {{"  ab c ", "ab c"}, {"   ", ""}, {"", ""}, {"\tx\t", "\tx\t"}};
  for (const auto& c : aCases) {
    std::string str = c.szIn;
    norv::StringStrip(str, norv::String::eStripBoth, ' ');
    EXPECT_EQ(str, c.szOut) << c.szIn;
  }
}

}  // namespace
