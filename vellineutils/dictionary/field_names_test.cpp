/*
 * Checks the type keywords in both directions, the strict decimal reading of an FID, and the order
 * in which a key is tried as a name and then as a number. The type and number tests work on
 * literals alone, while the key test uses a fixture that parses a three-line dictionary from a
 * string stream. Failing keys are printed in brackets, so that stray blanks show.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/dictionary/field_names.h"

namespace {

TEST(TypeNameTest, EveryTypeReadsBackFromItsName) {
  // Spelled out here as well, because a reordered library table would still read back from its own
  // names.
  const char* const aszNames[] = {"ALPHANUMERIC", "INTEGER",      "PRICE",      "DATE",
                                  "TIME",         "TIME_SECONDS", "ENUMERATED", "UNDEFINED"};
  for (int nType = eAlphanumeric; nType <= eUndefinedType; ++nType) {
    const EAppendix_AType eType = static_cast<EAppendix_AType>(nType);
    EXPECT_STREQ(TypeName(eType), aszNames[nType]);
    EXPECT_EQ(ParseTypeName(TypeName(eType)), eType) << aszNames[nType];
  }
  EXPECT_STREQ(TypeName(static_cast<EAppendix_AType>(8)), "UNDEFINED");
  EXPECT_STREQ(TypeName(static_cast<EAppendix_AType>(-1)), "UNDEFINED");
}

TEST(TypeNameTest, OnlyAWholeKeywordInItsCaseNamesAType) {
  for (const char* szText : {"Price", "price", "PRICE ", " PRICE", "TIME_SECOND", "", "NULL"}) {
    EXPECT_EQ(ParseTypeName(szText), eUndefinedType) << '[' << szText << ']';
  }
  // TIME is a prefix of TIME_SECONDS, so this pair shows that a common start is not enough to
  // match.
  EXPECT_EQ(ParseTypeName("TIME"), eTime);
  EXPECT_EQ(ParseTypeName("TIME_SECONDS"), eTimeSeconds);
}

TEST(ParseDecimalFidTest, TakesTheWholeTextAsANumberOrNothing) {
  struct {
    const char* szKey;
    bool bFid;
    std::int32_t nFid;
  } const aCases[] = {
      {"22", true, 22},
      {"022", true, 22},
      {"-12", true, -12},
      {"0", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"77x", false, 0},
      {"+22", false, 0},
      {" 22", false, 0},
      {"22 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : aCases) {
    // No row expects 99, so a failed parse that wrote to nFid would show.
    std::int32_t nFid = 99;
    EXPECT_EQ(ParseDecimalFid(c.szKey, nFid), c.bFid) << '[' << c.szKey << ']';
    EXPECT_EQ(nFid, c.bFid ? c.nFid : 99) << '[' << c.szKey << ']';
  }
}

class FieldKeyTest : public testing::Test {
 protected:
  FieldKeyTest() {
    // A field may be named by digits: its name wins over the FID they spell.
    std::istringstream stream(
        "BID \"BID\" 22 NULL PRICE 17\n"
        "ASK \"ASK\" 25 NULL PRICE 17\n"
        "25 \"ODD NAME\" 900 NULL INTEGER 5\n");
    m_dictionary.ParseFile(stream);
  }
  CAppendixA m_dictionary;
};

TEST_F(FieldKeyTest, ANameFirstThenAWholeDecimalFid) {
  struct {
    const char* szKey;
    std::int32_t nItemFid;  // the FID of the field found; 0 for none
    std::int32_t nKeyFid;   // FieldKeyFid
  } const aCases[] = {
      {"BID", 22, 22},  {"22", 22, 22}, {"022", 22, 22}, {"-0022", 0, -22},
      {"25", 900, 900}, {"77", 0, 77},  {"77x", 0, 0},   {"22x", 0, 0},
      {"bid", 0, 0},    {"BID ", 0, 0}, {"+22", 0, 0},   {"", 0, 0},
  };
  // "25" finds the field of that name, FID 900, and not ASK. "77" is a number without a field: the
  // item is null, yet the key's FID is 77.
  for (const auto& c : aCases) {
    const Appendix_AItem* pItem = FindFieldByKey(m_dictionary, c.szKey);
    EXPECT_EQ(pItem ? pItem->nFid : 0, c.nItemFid) << '[' << c.szKey << ']';
    EXPECT_EQ(FieldKeyFid(m_dictionary, c.szKey), c.nKeyFid) << '[' << c.szKey << ']';
  }
}

}  // namespace
