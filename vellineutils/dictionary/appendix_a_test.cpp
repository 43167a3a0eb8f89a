/*
 * Checks how definition lines become records, which record wins when a key repeats, how the
 * indexes behave as they grow, and how the process-wide holder reads its file. Tests of the format
 * go through CStreamDictionary, which parses a string. Tests of the holder write a file into a
 * temporary directory, call Setup before the first Instance(), because the constructor does the
 * reading, and end with DestroyInstance() so that no dictionary is left for the next test. Failed
 * readings are examined through the account kept for the thread, since a constructor that throws
 * leaves no object to ask.
 */
#include "vellineutils/dictionary/appendix_a.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using testing::ElementsAre;
using velline_testing::Err;
using velline_testing::LogRecorder;
using velline_testing::TempDir;

#if defined(_WIN32)
// Needed for the expected path name in the reading's account, where directory and file name are
// joined with the platform's separator.
const char c_chSep = '\\';
#else
const char c_chSep = '/';
#endif

// The words after the length, SEE NOTES, belong to no piece and must not disturb the record. The
// newline at the end lets tests append further lines directly.
const char c_szWorkedExample[] =
    "MY_PRICE  \"MY PRICE FIELD\"   901  MY_PRICE_2  PRICE  17  SEE NOTES\n";

// A dictionary read from `strText` through a stream (no directory is set).
class CStreamDictionary : public CAppendixA {
 public:
  // The base constructor has finished before the stream is parsed. An exception raised by a line
  // leaves this constructor, so a test gets either a complete object or none.
  explicit CStreamDictionary(const std::string& strText) {
    std::istringstream stream(strText);
    m_bRead = ParseFile(stream);
  }
  bool m_bRead = false;
};

// Walks the FID index, so a record that is reachable only by name is not counted.
std::size_t CountFids(const CAppendixA& dictionary) {
  std::size_t nCount = 0;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) ++nCount;
  return nCount;
}

TEST(AppendixAFileTest, TheWorkedExampleLineGivesItsRecord) {
  CStreamDictionary dictionary(c_szWorkedExample);
  const Appendix_AItem* pItem = dictionary.GetItem("MY_PRICE");
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->strName, "MY_PRICE");
  EXPECT_EQ(pItem->strDDEName, "MY PRICE FIELD");
  EXPECT_EQ(pItem->nFid, 901);
  EXPECT_EQ(pItem->strRippleField, "MY_PRICE_2");
  EXPECT_EQ(pItem->eFieldType, ePrice);
  EXPECT_EQ(pItem->nFieldLength, 17);
  EXPECT_EQ(pItem->nPageRow, 0);
  EXPECT_EQ(pItem->nPageWidth, 0);
}

// Spaces inside the quotes are kept, and the FID may follow the closing quote directly. Only
// upper-case NULL means no ripple field, and "Price" is not the type word PRICE. Numbers are read
// as far as they go: "+4x" gives 4, and "0x10" gives 0. A line with FID 0 is left out without an
// error, so ZERO and HEX are missing and five FIDs remain: 5, 6, 7, -5 and 8.
TEST(AppendixAFileTest, PiecesAreCutAsTheFormatSays) {
  CStreamDictionary dictionary(
      "! a comment \"with\" quotes\n"
      "   SPACED  \"  DDE  \"5 null INTEGER 3\n"
      "NOREF\"N\" 6 NULL TIME 5\n"
      "LOWER \"L\" 7 NULL Price 9\n"
      "NEG \"N\" -5 NULL ENUMERATED +4x\n"
      "TIMESEC \"T\" 8 NULL TIME_SECONDS 8\n"
      "ZERO \"Z\" 0 NULL DATE 11\n"
      "HEX \"H\" 0x10 NULL DATE 11\n");
  EXPECT_TRUE(dictionary.m_bRead);
  const Appendix_AItem* pSpaced = dictionary.GetItem(5);
  ASSERT_NE(pSpaced, nullptr);
  EXPECT_EQ(pSpaced->strName, "SPACED");
  EXPECT_EQ(pSpaced->strDDEName, "  DDE  ");
  EXPECT_EQ(pSpaced->strRippleField, "null");
  EXPECT_EQ(dictionary.LookupRippleFieldName("NOREF"), "");
  EXPECT_EQ(dictionary.LookupType(6), eTime);
  EXPECT_EQ(dictionary.LookupType(7), eUndefinedType);
  EXPECT_EQ(dictionary.LookupType(8), eTimeSeconds);
  EXPECT_EQ(dictionary.LookupLength(-5), 4);
  EXPECT_FALSE(dictionary.FieldExists("ZERO"));
  EXPECT_FALSE(dictionary.FieldExists("HEX"));
  EXPECT_EQ(CountFids(dictionary), 5u);
}

// FID 905 has the right name but the wrong type. The next four have the right type but letters for
// the width, '-' for '_', a row of three digits, and a character after the row. All of them are
// still held as ordinary fields, with 0 for width and row.
TEST(AppendixAFileTest, PageFieldsNeedTheirNameAndAlphanumericType) {
  CStreamDictionary dictionary(
      "ROW64_3 \"PAGE ROW\" 903 NULL ALPHANUMERIC 64\n"
      "ROW80_25 \"R\" 904 NULL ALPHANUMERIC 80\n"
      "ROW80_26 \"R\" 905 NULL INTEGER 80\n"
      "ROWAB_1 \"R\" 906 NULL ALPHANUMERIC 80\n"
      "ROW64-3 \"R\" 907 NULL ALPHANUMERIC 64\n"
      "ROW64_123 \"R\" 908 NULL ALPHANUMERIC 64\n"
      "ROW64_1X \"R\" 909 NULL ALPHANUMERIC 64\n");
  struct {
    std::int32_t nFid, nWidth, nRow;
  } const aCases[] = {{903, 64, 3}, {904, 80, 25}, {905, 0, 0}, {906, 0, 0},
                      {907, 0, 0},  {908, 0, 0},   {909, 0, 0}};
  for (const auto& c : aCases) {
    const Appendix_AItem* pItem = dictionary.GetItem(c.nFid);
    ASSERT_NE(pItem, nullptr) << c.nFid;
    EXPECT_EQ(pItem->nPageWidth, c.nWidth) << c.nFid;
    EXPECT_EQ(pItem->nPageRow, c.nRow) << c.nFid;
  }
}

// Name and FID are entered independently. The repeated worked example finds both keys taken and
// adds nothing; the second SAME_NAME enters only FID 11, and SECOND enters only its name. The FIDs
// left are 901, 10, 11 and 20.
TEST(AppendixAFileTest, TheFirstDefinitionOfANameOrFidWins) {
  CStreamDictionary dictionary(std::string(c_szWorkedExample) + c_szWorkedExample +
                               "SAME_NAME \"A\" 10 NULL INTEGER 1\n"
                               "SAME_NAME \"B\" 11 NULL INTEGER 2\n"
                               "FIRST \"C\" 20 NULL INTEGER 3\n"
                               "SECOND \"D\" 20 NULL INTEGER 4\n");
  EXPECT_EQ(CountFids(dictionary), 4u);
  EXPECT_EQ(dictionary.LookupFid("SAME_NAME", true), 10);
  EXPECT_EQ(dictionary.GetItem(11)->strDDEName, "B");  // reachable by FID only
  EXPECT_EQ(dictionary.LookupName(20), "FIRST");
  EXPECT_EQ(dictionary.GetItem("SECOND")->nFid, 20);  // reachable by name only
}

// Enough fields that both indexes grow many times, with FIDs that share
// their low bits, negative FIDs and repeated names and FIDs.
TEST(AppendixAFileTest, ALargeDictionaryKeepsEveryFieldFindable) {
  const int nFields = 3000;
  // Gives distinct FIDs, none of them 0: F0 gets -1, F1 gets 4103, F2 gets 8199 and F3 gets -4.
  // The positive ones are all 7 in their low 12 bits. Neither 5 nor 4096 occurs, which the checks
  // below rely on.
  auto FidOf = [](int n) { return n % 3 == 0 ? -(n + 1) : n * 4096 + 7; };
  std::string strText;
  for (int n = 0; n < nFields; ++n) {
    strText += "F" + std::to_string(n) + " \"D\" " + std::to_string(FidOf(n)) + " NULL INTEGER 5\n";
  }
  // F17 is a taken name with the free FID 5; NEW is a free name with the taken FID -19, that of
  // F18.
  strText += "F17 \"LATE NAME\" 5 NULL INTEGER 5\nNEW \"LATE FID\" " + std::to_string(FidOf(18)) +
             " NULL INTEGER 5\n";
  CStreamDictionary dictionary(strText);
  // The look-ups run after all growth: from 64 slots the tables double up to 8192, the first size
  // at which 3001 entries fill no more than half. An entry lost or misplaced while growing would
  // show here.
  for (int n = 0; n < nFields; ++n) {
    const std::string strName = "F" + std::to_string(n);
    ASSERT_EQ(dictionary.LookupFid(strName, true), FidOf(n)) << strName;
    ASSERT_EQ(dictionary.LookupName(FidOf(n)), strName) << strName;
  }
  EXPECT_EQ(dictionary.GetItem(5)->strDDEName, "LATE NAME");     // by FID only
  EXPECT_EQ(dictionary.GetItem("NEW")->strDDEName, "LATE FID");  // by name only
  // A miss must end at a free slot; the half-full limit guarantees that there is one.
  EXPECT_EQ(dictionary.GetItem("F3000"), nullptr);
  EXPECT_EQ(dictionary.GetItem(4096), nullptr);
  std::set<std::int32_t> setFids;
  for (const auto& entry : dictionary) {
    EXPECT_EQ(entry.second->nFid, entry.first);
    setFids.insert(entry.first);
  }
  // The set drops repeats and the count does not, so equal results show that no FID is visited
  // twice. The one beyond nFields is FID 5.
  EXPECT_EQ(setFids.size(), static_cast<std::size_t>(nFields + 1));
  EXPECT_EQ(CountFids(dictionary), static_cast<std::size_t>(nFields + 1));
}

// FIDs that differ only in their high bits, the smallest FID among them,
// against FIDs one off each of them that are not held.
TEST(AppendixAItemTest, FidsThatShareTheirLow16BitsStayFindable) {
  CStreamDictionary dictionary("");
  const std::int32_t nLowest = std::numeric_limits<std::int32_t>::min();
  std::vector<std::int32_t> vecFids;
  // The step of 3 leaves the next multiple of 65536 unheld, so it can serve as a miss. The last k
  // is 32764, which keeps nFid + 65536 within 32 bits; the first, -32768, gives exactly the
  // smallest FID.
  for (std::int32_t k = -32768; k < 32767; k += 3) {
    if (k != 0) vecFids.push_back(k * 65536);
  }
  ASSERT_EQ(vecFids.front(), nLowest);
  for (std::int32_t nFid : vecFids) {
    // The length is set to k, the FID divided by 65536, so a lookup that returns a wrong record
    // shows a wrong length.
    dictionary.AddItem(
        Appendix_AItem{"F" + std::to_string(nFid), "D", nFid, "", eInteger, nFid / 65536, 0, 0});
  }
  // The FID is taken, so its first record must keep its length of -32747 and not get the 1 given
  // here.
  dictionary.AddItem(Appendix_AItem{"LATE", "D", vecFids[7], "", eInteger, 1, 0, 0});
  for (std::int32_t nFid : vecFids) {
    ASSERT_EQ(dictionary.LookupLength(nFid), nFid / 65536) << nFid;
    ASSERT_EQ(dictionary.LookupName(nFid), "F" + std::to_string(nFid)) << nFid;
    ASSERT_EQ(dictionary.GetItem(nFid + 1), nullptr) << nFid;
    ASSERT_EQ(dictionary.GetItem(nFid + 65536), nullptr) << nFid;
  }
  EXPECT_EQ(dictionary.LookupFid("LATE", true), vecFids[7]);  // by name only
  EXPECT_EQ(CountFids(dictionary), vecFids.size());
}

// The pieces as written, for a caller that tells what a line holds.
TEST(AppendixAFileTest, CutLineGivesThePiecesAsWritten) {
  struct {
    const char* szLine;
    std::vector<std::string> vecPieces;  // name, DDE name, FID, ripple, type, length
  } const aCases[] = {
      {c_szWorkedExample, {"MY_PRICE", "MY PRICE FIELD", "901", "MY_PRICE_2", "PRICE", "17"}},
      {" N\"D D\"0x10 NULL Price", {"N", "D D", "0x10", "NULL", "Price", ""}},
      {"NAME \"DDE\"\t12\tNULL", {"NAME", "DDE", "\t12\tNULL", "", "", ""}},
      {"no quotes at all", {"no quotes at all", "", "", "", "", ""}},
  };
  for (const auto& c : aCases) {
    // The pieces are views, valid here because they point into string literals; they are copied
    // into strings only for the comparison. Tabs do not separate pieces, so in the third line
    // everything after the closing quote is the FID piece, its first tab included. Without quotes
    // the whole text is the name.
    const CAppendixA::LinePieces pieces = CAppendixA::CutLine(c.szLine);
    EXPECT_EQ(
        (std::vector<std::string>{std::string(pieces.svName), std::string(pieces.svDDEName),
                                  std::string(pieces.svFid), std::string(pieces.svRippleField),
                                  std::string(pieces.svType), std::string(pieces.svLength)}),
        c.vecPieces)
        << c.szLine;
  }
}

// The unpaired quote in a comment does no harm, and the empty last line is skipped, whereas a line
// of spaces raises an error in the next test.
TEST(AppendixAFileTest, CommentsOnlyGiveAnEmptyDictionary) {
  CStreamDictionary dictionary("! one\n!two \"x\n\n");
  EXPECT_TRUE(dictionary.m_bRead);
  EXPECT_EQ(dictionary.begin(), dictionary.end());
}

// The error passes on as the conversion raised it; the reading's account
// names the line and its pieces, bytes outside 0x20-0x7E escaped.
TEST(AppendixAFileTest, LinesWithoutANumberRaiseTheConversionError) {
  // A '!' after a space starts no comment, and such a line fails as a definition. With missing or
  // empty quotes no later piece is found, so even a written 12 is reported as "". The out-of-range
  // cases lie one beyond each end: 2147483648 and -2147483649.
  const std::string strNeeds = "a field definition needs a number as its FID and its length";
  const std::string strBeyond = "the FID or the length lies beyond 32 bits";
  struct {
    const char* szLine;
    bool bOutOfRange;
    std::string strProblem;
  } const aCases[] = {
      {" ! a comment that is not one\n", false, strNeeds + ", here \"\" and \"\""},
      {"NAME \"DDE\" 12 NULL INTEGER\n", false, strNeeds + ", here \"12\" and \"\""},
      {"NAME DDE 12 NULL INTEGER 5\n", false, strNeeds + ", here \"\" and \"\""},
      {"NAME \"\" 12 NULL INTEGER 5\n", false, strNeeds + ", here \"\" and \"\""},
      {"    \n", false, strNeeds + ", here \"\" and \"\""},
      {"NAME \"DDE\"\t12\tNULL\tINTEGER\t5\n", false,
       strNeeds + ", here \"\\x0912\\x09NULL\\x09INTEGER\\x095\" and \"\""},
      {"NAME \"DDE\" x\\\xE9 NULL INTEGER 5\n", false,
       strNeeds + ", here \"x\\\\\\xE9\" and \"5\""},
      {"NAME \"DDE\" 2147483648 NULL INTEGER 5\n", true,
       strBeyond + ", here \"2147483648\" and \"5\""},
      {"NAME \"DDE\" 12 NULL INTEGER -2147483649\n", true,
       strBeyond + ", here \"12\" and \"-2147483649\""},
  };
  for (const auto& c : aCases) {
    // EXPECT_THROW takes the exception type at compile time, so the two kinds need separate calls.
    if (c.bOutOfRange) {
      EXPECT_THROW(CStreamDictionary{c.szLine}, std::out_of_range) << c.szLine;
    } else {
      EXPECT_THROW(CStreamDictionary{c.szLine}, std::invalid_argument) << c.szLine;
    }
    const CConfigurationReading reading = CAppendixA::GetLastReadingOnThisThread();
    EXPECT_EQ(reading.GetOutcome(), CConfigurationReading::eLineError);
    // The text starts with file name and line number, even though the line came from a stream.
    EXPECT_EQ(reading.GetErrorText(), "appendix_a:1: " + c.strProblem) << c.szLine;
  }
}

TEST(AppendixAHolderTest, ReadsTheFileOnceThroughTheHolder) {
  TempDir dir;
  // The comment ends in CR LF and the definition in LF alone, so both line ends occur in one file.
  dir.Write("appendix_a", std::string("! fields\r\n") + c_szWorkedExample);
  CMarketDataConfigurationFile::Setup(dir.Path());
  CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  EXPECT_EQ(norv::NorvSingleton<CAppendixA>::Instance(), pDictionary);
  EXPECT_EQ(pDictionary->LookupFid("MY_PRICE", true), 901);
  EXPECT_EQ(pDictionary->GetFileName(), "appendix_a");
  EXPECT_EQ(pDictionary->GetDescription(), "Ostrella FID definitions");
  // Created only now, so that it holds just the message of the rejected second reading.
  LogRecorder recorder;
  EXPECT_FALSE(pDictionary->ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err("Request to re-parse appendix_a file rejected as "
                                                "only one parse allowed.")));
  // The checks above are EXPECT, which do not leave the test, so this line is reached even when
  // one of them fails.
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
}

TEST(AppendixAHolderTest, ACustomFileNameAppliesToTheNextDictionary) {
  TempDir dir;
  dir.Write("appendix_a", c_szWorkedExample);
  dir.Write("custom_a", "OTHER \"O\" 77 NULL INTEGER 5\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  CAppendixA* pFirst = norv::NorvSingleton<CAppendixA>::Instance();
  CAppendixA::UseCustomFileName("custom_a");
  EXPECT_TRUE(pFirst->FieldExists(901));
  // Without this, Instance() would return the first dictionary again and the new name would have
  // no effect. pFirst must not be used from here on.
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
  CAppendixA* pSecond = norv::NorvSingleton<CAppendixA>::Instance();
  EXPECT_FALSE(pSecond->FieldExists(901));
  EXPECT_TRUE(pSecond->FieldExists("OTHER"));
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
}

TEST(AppendixAHolderTest, WithoutADirectoryTheDictionaryIsEmptyAndCanBeReadLater) {
  // Has to exist before Instance(), because the constructor logs the missing directory.
  LogRecorder recorder;
  CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Err("No directory specified to read appendix_a from.")));
  EXPECT_EQ(pDictionary->begin(), pDictionary->end());
  TempDir dir;
  dir.Write("appendix_a", c_szWorkedExample);
  CMarketDataConfigurationFile::Setup(dir.Path());
  // A reading that found no directory does not use up the one parse allowed, so the same object
  // can still be filled.
  EXPECT_TRUE(pDictionary->ParseFile());
  EXPECT_TRUE(pDictionary->FieldExists("MY_PRICE"));
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
}

TEST(AppendixAHolderTest, ABadLineLeavesTheHolderEmptySoItCanTryAgain) {
  TempDir dir;
  dir.Write("appendix_a", std::string(c_szWorkedExample) + "BROKEN \"B\" x NULL INTEGER 5\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  // The good first line does not save the dictionary: the constructor throws on the second and the
  // holder keeps nothing. The next Instance() therefore constructs again and reads the corrected
  // file.
  EXPECT_THROW(norv::NorvSingleton<CAppendixA>::Instance(), std::invalid_argument);
  const CConfigurationReading reading = CAppendixA::GetLastReadingOnThisThread();
  EXPECT_EQ(reading.GetLine(), 2u);
  EXPECT_EQ(reading.GetPathName(), dir.Path() + c_chSep + "appendix_a");
  dir.Write("appendix_a", c_szWorkedExample);
  EXPECT_TRUE(norv::NorvSingleton<CAppendixA>::Instance()->FieldExists(901));
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
}

// A 10 MB line at the end of the file costs its own line only.
TEST(AppendixAHolderTest, ALineTooLongIsLeftOutAndTheRestIsRead) {
  TempDir dir;
  // The long line is 10485760 bytes and has no newline, so it ends with the file.
  dir.Write("appendix_a", std::string(c_szWorkedExample) + std::string(10 << 20, 'x'));
  CMarketDataConfigurationFile::Setup(dir.Path());
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  EXPECT_TRUE(pDictionary->FieldExists("MY_PRICE"));
  const CConfigurationReading reading = pDictionary->GetLastReading();
  // A line left out is no error: the outcome stays eRead, and the line still counts towards the
  // line number.
  EXPECT_EQ(reading.GetOutcome(), CConfigurationReading::eRead);
  EXPECT_EQ(reading.GetLine(), 2u);
  EXPECT_EQ(reading.GetLinesLeftOut(), 1u);
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
}

// The change of item.nFid to 6 comes after the call and must not reach the stored record. The name
// and type would make a page field if read from a file, but here width and row stay at the 0 they
// were given.
TEST(AppendixAItemTest, AddItemStoresAnUnchangedCopy) {
  CStreamDictionary dictionary("");
  Appendix_AItem item;
  item.strName = "ROW64_1";
  item.nFid = 5;
  item.eFieldType = eAlphanumeric;
  dictionary.AddItem(item);
  item.nFid = 6;
  EXPECT_EQ(dictionary.LookupFid("ROW64_1", true), 5);
  EXPECT_FALSE(dictionary.IsPageField(5));  // AddItem computes nothing
}

}  // namespace
