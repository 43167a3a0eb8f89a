/*
 * The tests run rows through the sanitizer and check the changed bytes, the returned flag and,
 * with a log recorder, which warnings were logged and in what order. The expected bytes come from
 * a table of ranges kept apart from the sanitizer's own table. The sanitizer's two warning flags
 * last as long as the process and are never cleared, so a test that expects a warning must start
 * in a process where no earlier row has raised it.
 */
#include "vellineutils/page/sanitize_quarn_row.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "vellineutils/page/quiet_sanitizer.h"
#include "vellineutils/testing/log_recorder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velline_testing::LogRecorder;
using velline_testing::Warn;

// Must match the sanitizer's format string character for character, with the page in place of %s,
// because whole log lines are compared.
std::string LowerCaseWarning(const std::string& strPage) {
  return "Insert to page " + strPage +
         " contained lower case characters. These characters will be forced to uppercase, "
         "otherwise the Ulvant will reject the update. Ostrella do not allow the use of "
         "lowercase character data on 64x14 pages, for compatibility with Quarn. All updates to "
         "64x14 pages containing lower case characters will be automatically converted to "
         "uppercase, without further messages during this session.";
}

// Also an exact copy, including the double spaces after "'?'." and "issued.".
std::string IllegalWarning(const std::string& strPage) {
  return "Insert to Quarn page " + strPage +
         " contained a character not legal for quarn page, replaced with a '?'.  Please note "
         "that no further warnings of this nature will be issued.  Please contact your Ostrella "
         "representative for details of the quarn page character set";
}

// The page character set as ranges of byte values and what each becomes;
// c_nSame keeps the byte, c_nUpper subtracts 0x20.
const int c_nSame = -1;
// Both markers are negative so that they cannot be mistaken for a byte value from 0 to 255.
const int c_nUpper = -2;
// Both ends are inclusive; nOut is a replacement byte or one of the two markers.
struct SByteRange {
  int nFirst;
  int nLast;
  int nOut;
};
// The ranges must be in order without gaps or overlaps, since the tests walk them to visit each
// byte once. 0x7E stands alone because '~' is kept between two replaced neighbours.
const SByteRange c_aCharacterSet[] = {
    {0x00, 0x1F, '?'},     {0x20, 0x60, c_nSame}, {0x61, 0x7A, c_nUpper}, {0x7B, 0x7D, '?'},
    {0x7E, 0x7E, c_nSame}, {0x7F, 0x7F, '?'},     {0x80, 0xFF, '?'},
};

// Expects n to lie within the range. For example 0x61 'a' falls in the c_nUpper range and gives
// 0x41 'A'.
char Sanitized(const SByteRange& range, int n) {
  if (range.nOut == c_nSame) return static_cast<char>(n);
  if (range.nOut == c_nUpper) return static_cast<char>(n - 0x20);
  return static_cast<char>(range.nOut);
}

static_assert(std::is_copy_constructible<CSanitizeQuarnRow>::value &&
                  std::is_copy_assignable<CSanitizeQuarnRow>::value,
              "sanitizers can be copied and assigned");

TEST(SanitizeQuarnRowTest, EveryByteValueFollowsThePageCharacterSet) {
  LogRecorder recorder;
  const CSanitizeQuarnRow sanitize;
  int nNext = 0;
  for (const SByteRange& range : c_aCharacterSet) {
    // nNext is the first byte not yet covered: after 0x00 to 0x1F it is 0x20, which the next range
    // must start with.
    ASSERT_EQ(range.nFirst, nNext) << "the ranges must cover every byte in order";
    for (int n = range.nFirst; n <= range.nLast; ++n, ++nNext) {
      std::string strRow(1, static_cast<char>(n));
      const std::string strExpected(1, Sanitized(range, n));
      // The result must be true exactly when the byte differs, so '?' itself, a legal byte, gives
      // false. The cast to char keeps bytes above 0x7F comparable where char is signed.
      EXPECT_EQ(sanitize(strRow, "P"), strExpected[0] != static_cast<char>(n)) << "byte " << n;
      EXPECT_EQ(strRow, strExpected) << "byte " << n;
    }
  }
  // Catches a table that stops short of 0xFF, which the check at each range's start cannot see.
  EXPECT_EQ(nNext, 256);
}

TEST(SanitizeQuarnRowTest, AWholeRowOfEveryByteIsChangedInPlace) {
  LogRecorder recorder;
  std::string strRow;
  std::string strExpected;
  for (const SByteRange& range : c_aCharacterSet) {
    for (int n = range.nFirst; n <= range.nLast; ++n) {
      strRow += static_cast<char>(n);
      strExpected += Sanitized(range, n);
    }
  }
  strRow += strRow;  // longer than the 64 columns of a page
  strExpected += strExpected;
  // Taken after the row has reached its full 512 bytes, so a different address later could come
  // only from the sanitizer.
  const char* pData = strRow.data();
  EXPECT_TRUE(CSanitizeQuarnRow()(strRow, "P"));
  EXPECT_EQ(strRow, strExpected);
  EXPECT_EQ(strRow.data(), pData);
  // The NUL byte comes first, so the illegal-character warning leads.
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Warn(IllegalWarning("P")), Warn(LowerCaseWarning("P"))));
}

TEST(SanitizeQuarnRowTest, LegalRowsAreUnchangedAndSilent) {
  LogRecorder recorder;
  const CSanitizeQuarnRow sanitize;
  // Covers the empty row and both edges of the legal set, the space at 0x20 and the backtick at
  // 0x60, plus '~'. The loop copies each string because the sanitizer needs a row it can modify.
  for (std::string strRow :
       {std::string(), std::string("ABC 123 XYZ"), std::string("`^_~!\"#$%&'()*+,-./:;<=>?@[\\]"),
        std::string(64, ' ')}) {
    const std::string strBefore = strRow;
    EXPECT_FALSE(sanitize(strRow, "P")) << strBefore;
    EXPECT_EQ(strRow, strBefore);
  }
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

TEST(SanitizeQuarnRowTest, MixedRowLogsEachWarningOnceInTheOrderMet) {
  LogRecorder recorder;
  // 'a' raises the lower-case warning, 'b' is changed silently, and '{' raises the other, so the
  // order follows the bytes.
  std::string strRow = "ab{";
  EXPECT_TRUE(CSanitizeQuarnRow()(strRow, "PAGE1"));
  EXPECT_EQ(strRow, "AB?");
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Warn(LowerCaseWarning("PAGE1")), Warn(IllegalWarning("PAGE1"))));

  // Later rows, on any page and through any object, are changed silently.
  recorder.Clear();
  // Eight bytes, both kinds of change: x and y become capitals and the other six become '?'. A new
  // object and another page name must not bring the warnings back.
  std::string strSecond = "x|\t\x80\xE9y\r\n";
  EXPECT_TRUE(CSanitizeQuarnRow()(strSecond, "PAGE2"));
  EXPECT_EQ(strSecond, "X????Y??");
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

TEST(SanitizeQuarnRowTest, IllegalWarningStillComesAfterLowerCaseWasNoticed) {
  LogRecorder recorder;
  const CSanitizeQuarnRow sanitize;
  // This row sets only the lower-case flag; with one shared flag the second row's warning would be
  // lost.
  std::string strLower = "abc";
  std::string strIllegal = "A}B";
  EXPECT_TRUE(sanitize(strLower, "L"));
  EXPECT_TRUE(sanitize(strIllegal, "I"));
  EXPECT_EQ(strIllegal, "A?B");
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Warn(LowerCaseWarning("L")), Warn(IllegalWarning("I"))));
}

TEST(SanitizeQuarnRowTest, LowerCaseWarningStillComesAfterIllegalWasNoticed) {
  LogRecorder recorder;
  const CSanitizeQuarnRow sanitize;
  // The explicit length keeps the NUL in the row; without it the string would end after A.
  std::string strIllegal = std::string("A\0B", 3);
  // Only the second letter changes, which is enough for a true result and the warning.
  std::string strLower = "Zz";
  EXPECT_TRUE(sanitize(strIllegal, "I"));
  EXPECT_EQ(strIllegal, "A?B");
  EXPECT_TRUE(sanitize(strLower, "L"));
  EXPECT_EQ(strLower, "ZZ");
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Warn(IllegalWarning("I")), Warn(LowerCaseWarning("L"))));
}

// The quiet form changes every byte alike and logs nothing; the warnings
// stay for the first row that is sanitized.
TEST(SanitizeQuarnRowQuietly, ChangesAsTheSanitizerDoesAndKeepsItsWarnings) {
  LogRecorder recorder;
  std::string strRow;
  for (int n = 0; n < 256; ++n) strRow += static_cast<char>(n);
  std::string strQuiet = strRow;
  // Runs before the logging sanitizer on purpose: had the quiet form set the flags, the two
  // warnings expected at the end would be missing.
  EXPECT_TRUE(SanitizeQuarnRowQuietly(strQuiet));
  std::string strLegal = "ABC ~";
  EXPECT_FALSE(SanitizeQuarnRowQuietly(strLegal));
  EXPECT_EQ(strLegal, "ABC ~");
  EXPECT_THAT(recorder.Lines(), IsEmpty());
  EXPECT_TRUE(CSanitizeQuarnRow()(strRow, "P"));
  // Compares the two forms with each other over all 256 byte values, so they cannot drift apart.
  EXPECT_EQ(strQuiet, strRow);
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Warn(IllegalWarning("P")), Warn(LowerCaseWarning("P"))));
}

}  // namespace
