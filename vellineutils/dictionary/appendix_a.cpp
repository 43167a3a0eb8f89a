/*
 * Turns the field definition lines of a configuration file into records and answers lookups on
 * them by name or by FID. Construction runs ParseFile(), and ParseLine cuts a line into views,
 * converts its two numbers, fills a record in m_items and enters it in a name index and an FID
 * index. The indexes are handed the record's address, so a record has to stay where it was built
 * for as long as they are used. Lookups go through FindName or the FID index and fall back to a
 * neutral value, or to reading the key itself as a number, when no record matches.
 */
#include "vellineutils/dictionary/appendix_a.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "vellineutils/config/line_problem.h"
#include "vellineutils/dictionary/field_names.h"
#include "vellineutils/dictionary/string_tokenizer.h"
#include "vellineutils/norv/text.h"

namespace {

// Space and the range tab to carriage return (0x09 to 0x0D), fixed here so that the set does not
// change with the locale.
bool IsConversionSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

bool IsDecimalDigit(char ch) { return ch >= '0' && ch <= '9'; }

// As std::stoll followed by a 32-bit range check: white space, sign, digits;
// the rest is ignored. Raises std::invalid_argument without digits,
// std::out_of_range beyond 64 bits ("stoll", as std::stoll does) and beyond
// 32 bits ("stoi").
std::int32_t ToInt32(std::string_view svToken) {
  std::size_t i = 0;
  while (i < svToken.size() && IsConversionSpace(svToken[i])) ++i;
  // The sign is noted before the index moves past it, because the limits below differ by one
  // between negative and positive numbers.
  const bool bNegative = i < svToken.size() && svToken[i] == '-';
  if (i < svToken.size() && (svToken[i] == '+' || svToken[i] == '-')) ++i;
  // The end is tested first, so an empty token or a lone sign raises here without reading past the
  // view.
  if (i == svToken.size() || !IsDecimalDigit(svToken[i])) throw std::invalid_argument("stoll");
  const std::uint64_t nLimit = bNegative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
  std::uint64_t nValue = 0;
  bool bBeyond64 = false;
  for (; i < svToken.size() && IsDecimalDigit(svToken[i]); ++i) {
    const std::uint64_t nDigit = static_cast<std::uint64_t>(svToken[i] - '0');
    // Tests whether nValue * 10 + nDigit would pass nLimit without computing it. For positive
    // numbers, 922337203685477580 followed by 7 is just accepted and followed by 8 is beyond. The
    // flag stays set once raised and nValue is then left alone, so it cannot wrap back into range.
    bBeyond64 = bBeyond64 || nValue > (nLimit - nDigit) / 10;
    if (!bBeyond64) nValue = nValue * 10 + nDigit;
  }
  if (bBeyond64) throw std::out_of_range("stoll");
  const std::uint64_t nLimit32 = bNegative ? std::uint64_t(1) << 31 : (std::uint64_t(1) << 31) - 1;
  if (nValue > nLimit32) throw std::out_of_range("stoi");
  // The negation is done in 64 bits: for -2147483648 nValue is 2147483648, which a 32-bit signed
  // integer cannot hold before its sign is changed.
  return static_cast<std::int32_t>(bNegative ? std::int64_t(0) - static_cast<std::int64_t>(nValue)
                                             : static_cast<std::int64_t>(nValue));
}

// A token as the problem of its line shows it: a backslash as \\, a byte
// outside 0x20-0x7E as \xNN.
std::string ShownToken(std::string_view svToken) {
  static const char c_achHex[] = "0123456789ABCDEF";
  std::string strShown;
  for (const char ch : svToken) {
    // Plain char may be signed; without this conversion a byte such as 0xE9 would be negative and
    // give a wrong index into c_achHex. As unsigned it is shown as \xE9.
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      // Doubling the backslash keeps a token that really contains the characters \x41 distinct
      // from an escaped byte.
      strShown += "\\\\";
    } else if (uch >= 0x20 && uch <= 0x7E) {
      strShown += ch;
    } else {
      strShown += "\\x";
      strShown += c_achHex[uch >> 4];
      strShown += c_achHex[uch & 0x0F];
    }
  }
  return strShown;
}

// The FID and the length of a definition line; what the line lacks is noted
// as its problem before the conversion's error passes on.
void ConvertNumbers(const CAppendixA& dictionary, const CAppendixA::LinePieces& tokens,
                    std::int32_t& nFid, std::int32_t& nLength) {
  try {
    nFid = ToInt32(tokens.svFid);
    nLength = ToInt32(tokens.svLength);
  } catch (const std::logic_error& e) {
    // Both errors of ToInt32 derive from std::logic_error, so the dynamic type decides which
    // wording the note gets.
    const bool bRange = dynamic_cast<const std::out_of_range*>(&e) != nullptr;
    vu_config::NoteLineProblem(
        dictionary, std::string(bRange ? "the FID or the length lies beyond 32 bits"
                                       : "a field definition needs a number as its FID and its "
                                         "length") +
                        ", here \"" + ShownToken(tokens.svFid) + "\" and \"" +
                        ShownToken(tokens.svLength) + "\"");
    // Rethrows the same exception object, so the caller still sees std::invalid_argument or
    // std::out_of_range.
    throw;
  }
}

// Fills `item` from the tokens; the FID is converted before the length, so
// that a bad FID is the error reported.
void FillItem(const CAppendixA::LinePieces& tokens, std::int32_t nFid, std::int32_t nLength,
              Appendix_AItem& item) {
  item.strName.assign(tokens.svName);
  item.strDDEName.assign(tokens.svDDEName);
  item.nFid = nFid;
  item.nFieldLength = nLength;
  // A ripple field given as NULL is not stored as a name; strRippleField of the new record stays
  // as it was constructed.
  if (tokens.svRippleField != "NULL") item.strRippleField.assign(tokens.svRippleField);
  item.eFieldType = ParseTypeName(tokens.svType);
}

// ROW, two digits, '_', one or two digits.
bool IsPageFieldName(const Appendix_AItem& item) {
  const std::string& strName = item.strName;
  // The length test comes first because the fixed positions up to index 6 are read below. With 7
  // characters, index 6 and back() are the same digit.
  if (strName.size() != 7 && strName.size() != 8) return false;
  if (strName.compare(0, 3, "ROW") != 0) return false;
  if (!norv::IsDigit(strName[3]) || !norv::IsDigit(strName[4])) return false;
  if (strName[5] != '_') return false;
  return norv::IsDigit(strName[6]) && norv::IsDigit(strName.back());
}

// Needs the name and type already filled in. An alphanumeric ROW80_12 gets width 80 and row 12;
// ROW80_1 gets row 1.
void SetPageFieldData(Appendix_AItem& item) {
  if (item.eFieldType != eAlphanumeric || !IsPageFieldName(item)) return;
  const std::string_view svName(item.strName);
  item.nPageWidth = ToInt32(svName.substr(3, 2));
  item.nPageRow = ToInt32(svName.substr(6));
}

// The number a name begins with: digits, or '-' and digits; otherwise 0.
// Digits beyond 32 bits wrap around.
std::int32_t NumericReading(std::string_view strText) {
  std::size_t i = 0;
  const bool bNegative = !strText.empty() && strText[0] == '-';
  if (bNegative) i = 1;
  std::uint32_t nValue = 0;
  for (; i < strText.size() && norv::IsDigit(strText[i]); ++i) {
    nValue = nValue * 10u + static_cast<std::uint32_t>(strText[i] - '0');
  }
  // Negating in unsigned arithmetic keeps the wrap-around defined. A lone '-' gives 0.
  if (bNegative) nValue = 0u - nValue;
  return static_cast<std::int32_t>(nValue);
}

// std::to_chars writes plain digits whatever the locale, never separators.
std::string DecimalText(std::int32_t nValue) {
  // The longest text, -2147483648, has 11 characters. std::to_chars writes no terminator, so the
  // string is built from the end pointer it returns.
  char achText[12];
  const std::to_chars_result result = std::to_chars(achText, achText + sizeof achText, nValue);
  return std::string(achText, result.ptr);
}

// The decimal text of an FID, or the empty string for 0.
std::string FidText(std::int32_t nFid) { return nFid == 0 ? std::string() : DecimalText(nFid); }

}  // namespace

CAppendixA::CAppendixA()
    : CMarketDataConfigurationFile(s_strFileName, "Ostrella FID definitions", false) {
  // Called from the constructor body, when the members exist and virtual calls reach this class's
  // ParseLine; an override in a derived class would not be used here. The result is not examined,
  // so construction completes also when it is false.
  ParseFile();
}

CAppendixA::~CAppendixA() = default;

// Each call continues where the last one stopped, so the order is that of the line. F1 "F 1" 1
// NULL INTEGER 12 gives the name F1 once its trailing space is stripped, and the DDE name F 1,
// whose inner space survives because only the quote ends it. The pieces are views and must not
// outlive the line.
CAppendixA::LinePieces CAppendixA::CutLine(std::string_view svLine) {
  CStringTokenizer tokenizer(svLine);
  LinePieces pieces;
  pieces.svName = tokenizer.NextTokenView("\"");
  pieces.svDDEName = tokenizer.NextTokenView("\"");
  pieces.svFid = tokenizer.NextTokenView(" \"");
  pieces.svRippleField = tokenizer.NextTokenView(" ");
  pieces.svType = tokenizer.NextTokenView(" ");
  pieces.svLength = tokenizer.NextTokenView(" ");
  pieces.svName = norv::StringStrip(pieces.svName, norv::String::eStripBoth, ' ');
  return pieces;
}

// The name is taken up when an object is constructed, so this has to be called before that; an
// existing object has already read its file.
void CAppendixA::UseCustomFileName(const std::string& strFileName) { s_strFileName = strFileName; }

void CAppendixA::AddItem(const Appendix_AItem& item) { IndexLastItem(m_items.emplace_back(item)); }

// `item` must be the last element of m_items, since pop_back() removes that one. Both insertions
// are always tried, so a record taken by just one index is kept and can be found through that key.
// After a removal the caller's reference is dangling.
void CAppendixA::IndexLastItem(const Appendix_AItem& item) {
  const bool bNamed = m_mapNames.Insert(&item);
  const bool bNumbered = m_mapFids.Insert(item.nFid, &item);
  if (!bNamed && !bNumbered) m_items.pop_back();
}

// The record is built in its place among the records: its strings are made
// once, from views into the line.
void CAppendixA::ParseLine(const std::string& strLine) {
  // For an empty string, index 0 is the terminating null character, so this test is valid there
  // too.
  if (strLine[0] == '!') return;
  const LinePieces tokens = CutLine(strLine);
  std::int32_t nFid = 0;
  std::int32_t nLength = 0;
  // Converted before a record is added, so a line with a bad number leaves m_items unchanged. A
  // line with FID 0 adds no record either, but its length must still convert.
  ConvertNumbers(*this, tokens, nFid, nLength);
  if (nFid == 0) return;
  Appendix_AItem& item = m_items.emplace_back();
  FillItem(tokens, nFid, nLength, item);
  SetPageFieldData(item);
  IndexLastItem(item);
}

const Appendix_AItem* CAppendixA::FindName(std::string_view strName) const {
  return m_mapNames.Find(strName);
}

// The pointer is measured as a C string to make the view, so it must not be null.
const Appendix_AItem* CAppendixA::GetItem(const char* szFieldName) const {
  return FindName(szFieldName);
}

const Appendix_AItem* CAppendixA::GetItem(const std::string& strFieldName) const {
  return FindName(strFieldName);
}

const Appendix_AItem* CAppendixA::GetItem(std::int32_t nFid) const { return m_mapFids.Find(nFid); }

// A field's name wins over its reading as a number. If no field is called 22, the key "22" gives
// 22, or 0 with bNameOnly; whether a field with that FID exists is not checked.
std::int32_t CAppendixA::LookupFidOf(std::string_view strName, bool bNameOnly) const {
  if (const Appendix_AItem* pItem = FindName(strName)) return pItem->nFid;
  return bNameOnly ? 0 : NumericReading(strName);
}

std::int32_t CAppendixA::LookupFid(const char* szFieldName, bool bNameOnly) const {
  return LookupFidOf(szFieldName, bNameOnly);
}

std::int32_t CAppendixA::LookupFid(const std::string& strFieldName, bool bNameOnly) const {
  return LookupFidOf(strFieldName, bNameOnly);
}

std::string CAppendixA::LookupFidStr(const char* szFieldName, bool bNameOnly) const {
  return FidText(LookupFidOf(szFieldName, bNameOnly));
}

std::string CAppendixA::LookupFidStr(const std::string& strFieldName, bool bNameOnly) const {
  return FidText(LookupFidOf(strFieldName, bNameOnly));
}

// An unknown FID comes back as its decimal text, which LookupFid can read back as a number. Unlike
// FidText, this gives "0" for 0.
std::string CAppendixA::LookupName(std::int32_t nFid) const {
  const Appendix_AItem* pItem = GetItem(nFid);
  return pItem ? pItem->strName : DecimalText(nFid);
}

// The ripple field may be given by name or by number, hence false for bNameOnly. An empty one
// gives 0 unless a record has an empty name.
std::int32_t CAppendixA::RippleFidOf(const Appendix_AItem* pItem) const {
  return pItem ? LookupFidOf(pItem->strRippleField, false) : 0;
}

// The lookups below resolve their key once and read one member of the record.
#define VELLINEUTILS_DEFINE_LOOKUP(Result, Name, Expression)       \
  Result CAppendixA::Name(const char* szFieldName) const {         \
    const Appendix_AItem* pItem = GetItem(szFieldName);            \
    return Expression;                                             \
  }                                                                \
  Result CAppendixA::Name(const std::string& strFieldName) const { \
    const Appendix_AItem* pItem = GetItem(strFieldName);           \
    return Expression;                                             \
  }                                                                \
  Result CAppendixA::Name(std::int32_t nFid) const {               \
    const Appendix_AItem* pItem = GetItem(nFid);                   \
    return Expression;                                             \
  }

// The expression is evaluated inside each overload, where pItem may be null, so it must test for
// that. The fallback values can also occur in real records; FieldExists tells the two cases apart.
VELLINEUTILS_DEFINE_LOOKUP(EAppendix_AType, LookupType, pItem ? pItem->eFieldType : eUndefinedType)
VELLINEUTILS_DEFINE_LOOKUP(std::int32_t, LookupLength, pItem ? pItem->nFieldLength : 0)
VELLINEUTILS_DEFINE_LOOKUP(std::string, LookupDDEName, pItem ? pItem->strDDEName : std::string())
VELLINEUTILS_DEFINE_LOOKUP(std::string, LookupRippleFieldName,
                           pItem ? pItem->strRippleField : std::string())
VELLINEUTILS_DEFINE_LOOKUP(std::int32_t, LookupRippleFieldFID, RippleFidOf(pItem))
VELLINEUTILS_DEFINE_LOOKUP(bool, FieldExists, pItem != nullptr)

#undef VELLINEUTILS_DEFINE_LOOKUP

namespace {

// A width or row of 0 counts as no page data, so an alphanumeric ROW00_1 is not a page field.
bool HasPageData(const Appendix_AItem* pItem) {
  return pItem && pItem->nPageWidth != 0 && pItem->nPageRow != 0;
}

// True means only that the record exists, not that it is a page field. Without a record both
// outputs keep the caller's values.
bool CopyPageData(const Appendix_AItem* pItem, std::int32_t& nPageWidth, std::int32_t& nPageRow) {
  if (!pItem) return false;
  nPageWidth = pItem->nPageWidth;
  nPageRow = pItem->nPageRow;
  return true;
}

}  // namespace

bool CAppendixA::IsPageField(const std::string& strFieldName) const {
  return HasPageData(GetItem(strFieldName));
}

bool CAppendixA::IsPageField(std::int32_t nFid) const { return HasPageData(GetItem(nFid)); }

bool CAppendixA::GetPageFieldData(const std::string& strFieldName, std::int32_t& nPageWidth,
                                  std::int32_t& nPageRow) const {
  return CopyPageData(GetItem(strFieldName), nPageWidth, nPageRow);
}

bool CAppendixA::GetPageFieldData(std::int32_t nFid, std::int32_t& nPageWidth,
                                  std::int32_t& nPageRow) const {
  return CopyPageData(GetItem(nFid), nPageWidth, nPageRow);
}
