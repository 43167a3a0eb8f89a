#include "vellineutils/validation/plain_values.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Widen;

// The type's own check, which has no shortcut of its own for dates and
// times; the empty value is valid before any check.
template <typename String>
bool TypesOwnCheck(const String& strText, EAppendix_AType eType) {
  if (strText.empty()) return true;
  int nCode = 0;
  switch (static_cast<int>(eType)) {
    case eInteger:
      return IsValidInteger(strText, nCode);
    case ePrice:
      return IsValidPrice(strText, nCode);
    case eDate:
      return IsValidDate(strText);
    case eTime:
      return IsValidTime(strText);
    case eTimeSeconds:
      return IsValidTimeWithSeconds(strText);
    case eEnumerated:
      return IsValidEnumerated(strText);
    default:
      return true;
  }
}

struct PlainCase {
  EAppendix_AType eType;
  const char* szText;
  bool bPlain;
};

// The edges of each common form: inside them plain, beyond them left to
// the full checks (which accept some of them).
const PlainCase c_aPlainCases[] = {
    {eInteger, "-34359738368", true},
    {eInteger, "34359738369", false},
    {eInteger, "+012345678901", false},
    {eInteger, "12.0", false},
    {eInteger, " 12", false},
    {ePrice, "8589934592", true},
    {ePrice, "8589934593", false},
    {ePrice, "+08589934592", false},
    {ePrice, "102 3/4", false},
    {eDate, "29 FEB 2024", true},
    {eDate, "29 FEB 2023", false},
    {eDate, "31\tDEC 9999", true},
    {eDate, "00 JAN 2024", false},
    {eDate, "01 JAN 0000", false},
    {eDate, "01 Jan 2024", false},
    {eDate, "+1 JAN 2024", false},
    {eDate, "01-JAN-2024", false},
    {eTime, "00:00", true},
    {eTime, "23:59", true},
    {eTime, "24:00", false},
    {eTime, "12:60", false},
    {eTime, "1:30", false},
    {eTimeSeconds, "23:59:59", true},
    {eTimeSeconds, "23:59:60", false},
    {eTimeSeconds, "23:59-59", false},
    {eTimeSeconds, "23:59", false},
    {eEnumerated, "7", true},
    {eEnumerated, "-7", true},
    {eEnumerated, "7.0", false},
    {eAlphanumeric, "any text", true},
    {eUndefinedType, "any text", true},
    {eDate, "", true},
    {eTime, " ", true},
};

TEST(IsPlainValue, TellsTheCommonFormsUpToTheirEdges) {
  for (const PlainCase& c : c_aPlainCases) {
    const std::string strText(c.szText);
    const std::wstring wstrText = Widen(strText);
    EXPECT_EQ(IsPlainValue(std::string_view(strText), c.eType), c.bPlain) << c.szText;
    EXPECT_EQ(IsPlainValue(std::wstring_view(wstrText), c.eType), c.bPlain) << c.szText;
  }
}

// Every text of the table judged as every type: what is plain, the type's
// own check accepts.
TEST(IsPlainValue, IsNeverTrueForAValueTheTypesCheckRejects) {
  velline_testing::LogRecorder recorder;  // the rejections are logged
  for (const PlainCase& c : c_aPlainCases) {
    for (int nType = eAlphanumeric; nType <= eUndefinedType; ++nType) {
      const EAppendix_AType eType = static_cast<EAppendix_AType>(nType);
      const std::string strText(c.szText);
      const std::wstring wstrText = Widen(strText);
      if (IsPlainValue(std::string_view(strText), eType)) {
        EXPECT_TRUE(TypesOwnCheck(strText, eType)) << nType << " " << c.szText;
      }
      if (IsPlainValue(std::wstring_view(wstrText), eType)) {
        EXPECT_TRUE(TypesOwnCheck(wstrText, eType)) << nType << " " << c.szText;
      }
    }
  }
}

}  // namespace
