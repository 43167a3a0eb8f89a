/*
 * Checks what the lookups of CAppendixA answer for names, FIDs and text that is neither. The
 * fixture feeds four definition lines through a string stream, so no test here has to write a
 * file. gtest builds a fresh fixture for each test, so a record added in one is not seen by
 * another. The expected values cover held fields as well as the fixed answers for fields that are
 * not held.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/testing/grouping_locale.h"

namespace {

class AppendixALookupTest : public testing::Test {
 protected:
  // The lines differ in their ripple fields: MY_PRICE names a field that is not held, ROW64_3 has
  // none, BY_NUMBER gives a number and CHAINED names a held field.
  AppendixALookupTest() {
    std::istringstream stream(
        "MY_PRICE  \"MY PRICE FIELD\"   901  MY_PRICE_2  PRICE  17  SEE NOTES\n"
        "ROW64_3 \"PAGE ROW\" 903 NULL ALPHANUMERIC 64\n"
        "BY_NUMBER \"B\" 904 905 INTEGER 12\n"
        "CHAINED \"C\" 906 MY_PRICE DATE 11\n");
    m_dictionary.ParseFile(stream);
  }
  CAppendixA m_dictionary;
};

// Names match byte for byte, so another case or a trailing space misses. With bNameOnly false a
// miss falls back to the leading number: "12AB" gives 12, while "+12" and " 5" give 0 because they
// start with neither a digit nor '-'.
TEST_F(AppendixALookupTest, LookupFidReadsNumbersOnlyWhenAllowed) {
  struct {
    const char* szName;
    std::int32_t nNameOnly, nAny;
  } const aCases[] = {
      {"MY_PRICE", 901, 901}, {"my_price", 0, 0}, {"MY_PRICE ", 0, 0},
      {"77", 0, 77},          {"-12", 0, -12},    {"+12", 0, 0},
      {"12AB", 0, 12},        {"", 0, 0},         {"-", 0, 0},
      {"-x5", 0, 0},          {" 5", 0, 0},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(m_dictionary.LookupFid(c.szName, true), c.nNameOnly) << c.szName;
    EXPECT_EQ(m_dictionary.LookupFid(c.szName, false), c.nAny) << c.szName;
    EXPECT_EQ(m_dictionary.LookupFid(std::string(c.szName), false), c.nAny) << c.szName;
  }
  // Digits beyond 32 bits must not throw in a lookup, unlike in a definition line. The resulting
  // value is left open.
  EXPECT_NO_THROW(m_dictionary.LookupFid("99999999999999999999", false));
}

// The text is made from the number found, not copied from the input, so "007" comes back as "7".
// The text "0" and an unknown name both end as the empty string.
TEST_F(AppendixALookupTest, LookupFidStrIsEmptyForZero) {
  EXPECT_EQ(m_dictionary.LookupFidStr("MY_PRICE", true), "901");
  EXPECT_EQ(m_dictionary.LookupFidStr(std::string("-12"), false), "-12");
  EXPECT_EQ(m_dictionary.LookupFidStr("0", false), "");
  EXPECT_EQ(m_dictionary.LookupFidStr("NOBODY", false), "");
  EXPECT_EQ(m_dictionary.LookupFidStr("007", false), "7");
}

// A client may make a grouping locale global at start-up; FIDs in text must
// still read back as the same FIDs.
TEST_F(AppendixALookupTest, DecimalTextIgnoresAGroupingGlobalLocale) {
  const velline_testing::CGlobalGroupingLocale grouping;
  struct {
    std::int32_t nFid;
    const char* szText;
  } const aCases[] = {
      {22222, "22222"},
      {-1234567, "-1234567"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  // LookupName has to run before AddItem: while the FID is not held it gives the digits,
  // afterwards it would give the name, such as F22222.
  for (const auto& c : aCases) {
    EXPECT_EQ(m_dictionary.LookupName(c.nFid), c.szText);
    EXPECT_EQ(m_dictionary.LookupFidStr(c.szText, false), c.szText);
    const std::string strName = "F" + std::string(c.szText);
    m_dictionary.AddItem(Appendix_AItem{strName, "D", c.nFid, "", eInteger, 5, 0, 0});
    EXPECT_EQ(m_dictionary.LookupFidStr(strName, true), c.szText);
    EXPECT_EQ(m_dictionary.LookupFid(m_dictionary.LookupFidStr(strName, true), false), c.nFid);
  }
}

TEST_F(AppendixALookupTest, EveryKeyFormGivesTheRecordOrTheFixedAnswer) {
  EXPECT_EQ(m_dictionary.LookupName(901), "MY_PRICE");
  EXPECT_EQ(m_dictionary.LookupName(999), "999");
  EXPECT_EQ(m_dictionary.LookupName(-3), "-3");
  EXPECT_EQ(m_dictionary.LookupType("MY_PRICE"), ePrice);
  EXPECT_EQ(m_dictionary.LookupType(std::string("MY_PRICE")), ePrice);
  EXPECT_EQ(m_dictionary.LookupType(901), ePrice);
  EXPECT_EQ(m_dictionary.LookupType("NOBODY"), eUndefinedType);
  EXPECT_EQ(m_dictionary.LookupLength(903), 64);
  EXPECT_EQ(m_dictionary.LookupLength("NOBODY"), 0);
  EXPECT_EQ(m_dictionary.LookupDDEName("MY_PRICE"), "MY PRICE FIELD");
  EXPECT_EQ(m_dictionary.LookupDDEName(999), "");
  EXPECT_TRUE(m_dictionary.FieldExists(std::string("ROW64_3")));
  // The literal 0 is an int, so this calls the FID overload and not the one for const char*.
  EXPECT_FALSE(m_dictionary.FieldExists(0));
  // Both indexes point at the one stored record, so the addresses must be equal.
  EXPECT_EQ(m_dictionary.GetItem("MY_PRICE"), m_dictionary.GetItem(901));
  EXPECT_EQ(m_dictionary.GetItem("NOBODY"), nullptr);
  EXPECT_EQ(m_dictionary.GetItem(999), nullptr);
}

// MY_PRICE_2 is not held and starts with no digit, so its FID is 0. "905" is no held name either
// but reads as 905, although no field here has that FID.
TEST_F(AppendixALookupTest, RippleFieldsResolveByNameThenByNumber) {
  EXPECT_EQ(m_dictionary.LookupRippleFieldName("MY_PRICE"), "MY_PRICE_2");
  EXPECT_EQ(m_dictionary.LookupRippleFieldFID("MY_PRICE"), 0);
  EXPECT_EQ(m_dictionary.LookupRippleFieldFID(904), 905);
  EXPECT_EQ(m_dictionary.LookupRippleFieldFID(std::string("CHAINED")), 901);
  EXPECT_EQ(m_dictionary.LookupRippleFieldName(903), "");
  EXPECT_EQ(m_dictionary.LookupRippleFieldFID("ROW64_3"), 0);
  EXPECT_EQ(m_dictionary.LookupRippleFieldFID(999), 0);
}

TEST_F(AppendixALookupTest, PageFieldDataIsGivenForEveryHeldField) {
  EXPECT_TRUE(m_dictionary.IsPageField("ROW64_3"));
  EXPECT_TRUE(m_dictionary.IsPageField(903));
  std::int32_t nWidth = -1, nRow = -1;
  EXPECT_TRUE(m_dictionary.GetPageFieldData(903, nWidth, nRow));
  EXPECT_EQ(nWidth, 64);
  EXPECT_EQ(nRow, 3);
  EXPECT_FALSE(m_dictionary.IsPageField("MY_PRICE"));
  // True means only that the field is held; the 64 and 3 left by the call above are overwritten
  // with zeros.
  EXPECT_TRUE(m_dictionary.GetPageFieldData("MY_PRICE", nWidth, nRow));
  EXPECT_EQ(nWidth, 0);
  EXPECT_EQ(nRow, 0);
  nWidth = nRow = 42;
  EXPECT_FALSE(m_dictionary.GetPageFieldData("NOBODY", nWidth, nRow));
  EXPECT_FALSE(m_dictionary.GetPageFieldData(999, nWidth, nRow));
  EXPECT_EQ(nWidth, 42);
  EXPECT_EQ(nRow, 42);
}

TEST_F(AppendixALookupTest, TheFidIndexWalkVisitsEveryFidOnce) {
  std::int64_t nSum = 0;
  for (const auto& entry : m_dictionary) {
    EXPECT_EQ(entry.second->nFid, entry.first);
    nSum += entry.first;
  }
  // The sum is 3614; leaving out one FID or visiting one twice would change it.
  EXPECT_EQ(nSum, 901 + 903 + 904 + 906);
}

}  // namespace
