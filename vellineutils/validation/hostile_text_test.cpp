// Every text gets a verdict: no check raises an error, and the twins agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Widen;

std::vector<std::string> HostileTexts() {
  std::vector<std::string> texts = {"",
                                    " ",
                                    "  ",
                                    "\t",
                                    "+",
                                    "-",
                                    "+-1",
                                    "--1",
                                    ".",
                                    "-.",
                                    "1.",
                                    ".5",
                                    "1..2",
                                    "/",
                                    " /",
                                    "1/",
                                    "/2",
                                    "1 /2",
                                    "1 1/",
                                    "1 1/2 ",
                                    "1 1//2",
                                    "1 -1/2",
                                    "1 1/-2",
                                    "-1 1/2",
                                    "1 2/3/4",
                                    "+1 1/2",
                                    "0 0/0",
                                    "1 1/0",
                                    "99999999/2",
                                    "1 99999/2",
                                    "1 0/99999999",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "99999999999999999999",
                                    "34359738368 ",
                                    " 34359738368",
                                    "\t\n\v\f\r1",
                                    "\t\n\v\f\r",
                                    "1e5",
                                    "0x1F",
                                    "١٢",
                                    std::string("\0", 1),
                                    std::string("1\0", 2),
                                    std::string("\0"
                                                "1",
                                                2),
                                    std::string("12:3\0", 5),
                                    std::string("01 JAN\0"
                                                "2024",
                                                11),
                                    std::string(11, '\0'),
                                    "-1:-1",
                                    "+1:+1",
                                    "-0:-0",
                                    " 1: 1",
                                    "1 :1 ",
                                    "::::",
                                    "12:34:",
                                    "12:34:-1",
                                    "-1:-1:-1",
                                    "23:59:+9",
                                    "99:99:99",
                                    "ab:cd:ef",
                                    "12:34:56:78",
                                    "+1 JAN +001",
                                    "-1 JAN -001",
                                    "-0 JAN -000",
                                    "00 JAN 0000",
                                    "99 DEC 9999",
                                    "31 DEC 9999",
                                    "01 JAN 10000",
                                    "01 JAN 999",
                                    " 1 JAN 2024",
                                    "01  JAN2024",
                                    "01 jAn 2024",
                                    "01 \xe9\xe9\xe9 2024",
                                    "01 \x80\xff\x7f 2024",
                                    "\t\t\t\t\t\t\t\t\t\t\t",
                                    std::string(11, ' '),
                                    "\xff",
                                    "\x80\x80",
                                    "\xc3\xa9",
                                    "1\xff",
                                    std::string(13, '9'),
                                    std::string(12, '-'),
                                    std::string(100000, '7'),
                                    std::string(100000, 'x'),
                                    std::string(1 << 20, ' ') + "1"};
  std::string strAllBytes;
  for (int i = 0; i < 256; ++i) strAllBytes += static_cast<char>(i);
  texts.push_back(strAllBytes);
  return texts;
}

// Characters beyond one byte, which only a wide text can hold.
std::vector<std::wstring> WideOnlyTexts() {
  return {L"\uff11\uff12",
          L"\u0661\u0662:\u0663\u0664",
          L"01 \u0130AN 2024",
          L"01 \u0131an 2024",
          L"\ufeff12",
          L"\U00010000",
          std::wstring(1, wchar_t(0xd800)),
          L"1 \u2044"
          L"2",
          L"\u2212"
          L"5",
          L"\u00a012",
          L"\u3000"
          L"12",
          L"12:34:\uff15\uff16"};
}

// VerdictsOf casts each number to EAppendix_AType, so a text passes through IsValidValue eleven
// times.
const int c_anTypes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Gives 17 verdicts per text, six from the single checks and eleven from the types, in a fixed
// order, so that the narrow and wide lists can be compared entry by entry.
template <typename String>
std::vector<validation_testing::Verdict> VerdictsOf(const String& strText) {
  std::vector<validation_testing::Verdict> verdicts;
  // Judge starts each check with a fresh code, so none sees what an earlier one left. Checks
  // without a code ignore the int and keep c_nUntouched.
  auto add = [&](auto check) {
    validation_testing::Verdict verdict = validation_testing::Judge(check, strText);
    verdict.lines.clear();  // the throttle withholds messages as the walk goes on
    verdicts.push_back(verdict);
  };
  add([](const auto& s, int& n) { return IsValidInteger(s, n); });
  add([](const auto& s, int&) { return IsValidEnumerated(s); });
  add([](const auto& s, int& n) { return IsValidPrice(s, n); });
  add([](const auto& s, int&) { return IsValidDate(s); });
  add([](const auto& s, int&) { return IsValidTime(s); });
  add([](const auto& s, int&) { return IsValidTimeWithSeconds(s); });
  for (int nType : c_anTypes) {
    add([nType](const auto& s, int& n) {
      return IsValidValue(s, static_cast<EAppendix_AType>(nType), n);
    });
  }
  return verdicts;
}

// An exception ends the test at that text, as there would be no full pair of lists to compare; a
// mere difference is reported and the walk goes on.
TEST(HostileTexts, EveryCheckReturnsAndTheTwinsAgree) {
  for (const std::string& strText : HostileTexts()) {
    std::vector<validation_testing::Verdict> narrow, wide;
    ASSERT_NO_THROW(narrow = VerdictsOf(strText)) << testing::PrintToString(strText);
    // Widen keeps the value of each byte, so "\xff" becomes the character 0xff, and both forms
    // must class bytes above 127 alike.
    ASSERT_NO_THROW(wide = VerdictsOf(Widen(strText))) << testing::PrintToString(strText);
    EXPECT_EQ(narrow, wide) << testing::PrintToString(strText);
  }
}

// These texts have no narrow form to compare with, so only the absence of an exception is checked.
// A failure prints the length, not the text.
TEST(HostileTexts, WideOnlyCharactersGetAVerdict) {
  for (const std::wstring& wstrText : WideOnlyTexts()) {
    EXPECT_NO_THROW(VerdictsOf(wstrText)) << wstrText.size();
  }
}

}  // namespace
