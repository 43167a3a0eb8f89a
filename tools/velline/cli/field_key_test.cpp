/*
 * Checks the order that NaturalLess gives, both on a sorted list and pair by pair, and checks that
 * the escaper and its writer agree. The writer is tested through a real file, which is read back
 * after the output has been flushed.
 */
#include "cli/field_key.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/output.h"
#include "vellineutils/testing/scratch_file.h"

namespace {

TEST(NaturalLess, OrdersDigitRunsByTheirNumber) {
  std::vector<std::string> vecNames = {"ROW64_10", "ROW64_2",  "ROW80_1", "ROW64_1",
                                       "ROW8_3",   "ROW64_02", "ROW64_",  "ROW64",
                                       "BID",      "ROW64_2A", "ROW64_9"};
  std::sort(vecNames.begin(), vecNames.end(), NaturalLess);
  // ROW8_3 precedes ROW64 because 8 is less than 64, though '8' is the greater byte. ROW64_02 and
  // ROW64_2 have equal numbers, so their bytes decide and '0' comes first.
  EXPECT_EQ(vecNames,
            (std::vector<std::string>{"BID", "ROW8_3", "ROW64", "ROW64_", "ROW64_1", "ROW64_02",
                                      "ROW64_2", "ROW64_2A", "ROW64_9", "ROW64_10", "ROW80_1"}));
}

TEST(NaturalLess, IsAStrictOrder) {
  // The names include ties in number ("0" and "00", "A1" and "A01"), a byte above 0x7F, and
  // numbers too large for 64 bits.
  const std::vector<std::string> vecNames = {"",
                                             "0",
                                             "00",
                                             "A",
                                             "a",
                                             "A1",
                                             "A01",
                                             "A001",
                                             "\xE9",
                                             "99999999999999999999",
                                             "100000000000000000000"};
  for (const std::string& strA : vecNames) {
    EXPECT_FALSE(NaturalLess(strA, strA)) << strA;
    for (const std::string& strB : vecNames) {
      if (strA == strB) continue;
      // Unequal results mean that exactly one of the two names comes first, so different names
      // never count as equivalent.
      EXPECT_NE(NaturalLess(strA, strB), NaturalLess(strB, strA)) << strA << " " << strB;
    }
  }
  EXPECT_TRUE(NaturalLess("99999999999999999999", "100000000000000000000"));
  // Where char is signed, \xE9 is negative and would sort before "Z" if the bytes were not
  // compared as unsigned.
  EXPECT_TRUE(NaturalLess("Z", "\xE9"));
}

// The case with a zero byte gives its length of 4, since a string built from the literal alone
// would end at that byte and be empty.
TEST(Printable, EscapesBackslashAndEveryByteOutsidePrintableAscii) {
  const struct {
    std::string strBytes;
    std::string strPrintable;
  } aCases[] = {
      {"", ""},
      {"101 1/4", "101 1/4"},
      {"a\\b", "a\\\\b"},
      {std::string("\0\x1F\x7F\xFF", 4), "\\x00\\x1F\\x7F\\xFF"},
      {"ends\n", "ends\\x0A"},
      {"~ }", "~ }"},
  };
  for (const auto& testCase : aCases) {
    EXPECT_EQ(Printable(testCase.strBytes), testCase.strPrintable) << testCase.strPrintable;
    // The writer gives the same, whether it copies the bytes or escapes them.
    velline_testing::ScratchFile file;
    ASSERT_NE(file.File(), nullptr);
    {
      // The inner block ends the writer's life before the file is read back.
      COutput output(file.Descriptor());
      output.UseBinary();
      WritePrintable(output, testCase.strBytes);
      output.Flush();
    }
    const std::string strWritten = file.Contents();
    EXPECT_EQ(strWritten, testCase.strPrintable);
  }
}

}  // namespace
