/*
 * Checks which problems an insert checker finds when fields are given by calls and when they are
 * decoded from a message's bytes. The fixture points the configuration at the sample market data
 * and holds one table of faulty fields with the problems expected of them, so both ways are held
 * to the same answers. Helpers turn the checker's problems into plain records, with or without
 * byte offsets, which are compared as whole vectors; a missing, extra or reordered problem
 * therefore fails too. A log recorder is set up after the checker, since building the checker
 * reads files and logs, and then shows what judging itself logs. The remaining tests cover the
 * limit on kept problems, the handler, numbering, sanitizer warnings and remembered identifiers.
 */
#include "vellineutils/check/insert_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/page/sanitize_quarn_row.h"
#include "vellineutils/testing/log_recorder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velline_testing::LogRecorder;
using velline_testing::Warn;

// A problem as the tool's JSON shows it.
struct Seen {
  std::uint32_t nField;
  std::string strId;
  int nFid;  // 0: not held
  std::string strKind;
  int nCode;  // -1: none
  std::string strText;
  std::string strExplanation;

  // Compares the wording too, so a changed text or explanation in the checker fails the tables
  // below.
  bool operator==(const Seen& other) const {
    return nField == other.nField && strId == other.strId && nFid == other.nFid &&
           strKind == other.strKind && nCode == other.nCode && strText == other.strText &&
           strExplanation == other.strExplanation;
  }
};

// The test library finds this operator when a comparison fails and prints the record readably; the
// printer of placed problems below builds on it.
std::ostream& operator<<(std::ostream& os, const Seen& seen) {
  return os << "{" << seen.nField << ", " << seen.strId << ", " << seen.nFid << ", " << seen.strKind
            << ", " << seen.nCode << ", \"" << seen.strText << "\", \"" << seen.strExplanation
            << "\"}";
}

// Flattens the problems into records in the order found, and on the way checks that a problem
// carries a dictionary record exactly when its kind calls for one.
std::vector<Seen> SeenProblems(const CInsertChecker& checker) {
  std::vector<Seen> vecSeen;
  for (const CCheckProblem& problem : checker.GetProblems()) {
    // A decode error is left out of that rule because its record depends on where decoding
    // stopped: a fault in the value of a held field keeps the record, one in a header or
    // identifier has none.
    if (problem.eKind != CCheckProblem::eDecodeError) {
      EXPECT_EQ(problem.pItem != nullptr, problem.eKind != CCheckProblem::eNotInDictionary &&
                                              problem.eKind != CCheckProblem::eMessageStart &&
                                              problem.eKind != CCheckProblem::eTruncated);
    }
    // The code is -1 when there is none, so that a missing code cannot be confused with a code of
    // 0.
    vecSeen.push_back({problem.nField, problem.strId, problem.pItem ? problem.pItem->nFid : 0,
                       CheckKindName(problem.eKind), problem.bHasCode ? problem.nCode : -1,
                       problem.strText, problem.strExplanation});
  }
  return vecSeen;
}

// Points into the string and owns nothing. A temporary, as in Bytes("x"), lives until the end of
// the full expression, so it may be passed to a call but the pointer must not be stored.
const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

std::uint32_t Length(const std::string& strText) {
  return static_cast<std::uint32_t>(strText.size());
}

// The sample market data of the repository.
class InsertCheckerTest : public testing::Test {
 protected:
  // The path is relative, so the tests depend on the working directory. Setup has to come before
  // the first default-built checker, because the dictionary and the partial-update list are read
  // on first use.
  InsertCheckerTest() { CMarketDataConfigurationFile::Setup("../../examples/marketdata"); }

  // Adds a field of a full value, or of pieces when `vecPieces` is given.
  struct Field {
    std::string strId;
    std::string strValue;
    std::vector<std::pair<std::uint32_t, std::string>> vecPieces;
    // Decides how the field is added. The list of pieces cannot, since an empty partial update has
    // no pieces and would look like an empty value.
    bool bPartial = false;
  };
  static Field Value(const std::string& strId, const std::string& strValue) {
    return {strId, strValue, {}, false};
  }
  static Field Pieces(const std::string& strId,
                      std::vector<std::pair<std::uint32_t, std::string>> vecPieces) {
    return {strId, "", std::move(vecPieces), true};
  }

  static void Add(CInsertChecker& checker, const Field& field) {
    if (!field.bPartial) {
      checker.AddFieldValue(field.strId, Bytes(field.strValue), Length(field.strValue));
      return;
    }
    // These entries hold pointers into the field's own strings. The loop therefore takes each pair
    // by reference: the string of a copy would be gone before the checker read it.
    std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
    for (const auto& piece : field.vecPieces) {
      vecPieces.push_back({piece.first, Bytes(piece.second), Length(piece.second)});
    }
    // With no pieces the count is 0 and the pointer is not read; the checker then judges an empty
    // partial update.
    checker.AddFieldPartialUpdate(field.strId, vecPieces.data(),
                                  static_cast<std::uint32_t>(vecPieces.size()));
  }

  // The fields of the sample's insert with problems, and what is found.
  const std::vector<Field> m_vecBadFields = {
      Value("9999", "x"),
      Value("BID", "101.25"),
      Value("TRADE_DATE", "31 FEB 2024"),
      Value("QUOTE_TIME", "24:00:00"),
      Value("SHORT_NAME", "A NAME OF 22 BYTES ..."),
      Pieces("STATUS_TEXT", {{1, "OPEN"}}),
      Value("ROW64_3", "Rates are {indicative}"),
      Pieces("ROW64_6", {{60, "123456"}}),
      Value("22", "101 1/4"),
  };
  // Nine fields give eight problems: the last, FID 22, is the same field as BID, and "101 1/4" is
  // a valid price where "101.25" is not. For ROW64_6, position 60 is offset 59, and 59 + 6 = 65
  // passes the length 64. ROW64_6 has no not_partial problem, unlike STATUS_TEXT, so the list must
  // name it. A field added above needs its problems here under its number in the table.
  const std::vector<Seen> m_vecBadProblems = {
      {1, "9999", 0, "not_in_dictionary", -1, "not in the dictionary", ""},
      {2, "BID", 22, "invalid_value", 408, "the value [101.25] is invalid for PRICE",
       "[101.25] is an invalid price - not a valid number."},
      {3, "TRADE_DATE", 20, "invalid_value", 402, "the value [31 FEB 2024] is invalid for DATE",
       "[31 FEB 2024] is an invalid date."},
      {4, "QUOTE_TIME", 34, "invalid_value", 401,
       "the value [24:00:00] is invalid for TIME_SECONDS",
       "[24:00] is an invalid time - hour must be less than 24. [24:00:00] is an invalid time "
       "with seconds - hh:mm section is invalid."},
      {5, "SHORT_NAME", 3, "too_long", -1,
       "the value of 22 bytes is longer than the field's length 16", ""},
      {6, "STATUS_TEXT", 42, "not_partial", -1,
       "a partial update, but STATUS_TEXT is not in appendix_p", ""},
      {7, "ROW64_3", 217, "sanitizer", -1, "the sanitizer would change the value",
       "lower-case letters become upper case, bytes outside the page character set become "
       "'?': [Rates are {indicative}] becomes [RATES ARE ?INDICATIVE?]"},
      {8, "ROW64_6", 220, "too_long", -1,
       "the piece at position 60 with 6 bytes runs past the field's length 64", ""},
  };
};

TEST_F(InsertCheckerTest, FindsEachProblemOfTheEncodersFieldsWithTheToolsTexts) {
  CInsertChecker checker;  // reads the files, which logs
  LogRecorder recorder;
  checker.BeginInsert("PAGE.SAMPLE");
  for (const Field& field : m_vecBadFields) Add(checker, field);
  EXPECT_EQ(SeenProblems(checker), m_vecBadProblems);
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

// The bytes the encoder writes of the same fields give the same problems.
TEST_F(InsertCheckerTest, ChecksTheBytesOfAnInsertAsItsFields) {
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  CKestVellineEncoder encoder(parser);
  ASSERT_TRUE(encoder.BeginInsert("PAGE.SAMPLE"));
  for (const Field& field : m_vecBadFields) {
    if (!field.bPartial) {
      // The encoder has to accept the faulty fields as they are. A refused one would be missing
      // from the bytes and shift the numbers of those after it.
      ASSERT_TRUE(
          encoder.AddFieldValue(field.strId, Bytes(field.strValue), Length(field.strValue)));
      continue;
    }
    // Encodes the first piece only, which is enough while each partial update in the table has
    // exactly one. A second piece there would be missing from these bytes, and an empty list must
    // not get here.
    const CKestVellineEncoder::PartialUpdatePiece piece = {field.vecPieces[0].first,
                                                           Bytes(field.vecPieces[0].second),
                                                           Length(field.vecPieces[0].second)};
    ASSERT_TRUE(encoder.AddFieldPartialUpdate(field.strId, &piece, 1));
  }
  ASSERT_TRUE(encoder.EndInsert());
  CInsertChecker checker;  // reads the files, which logs
  LogRecorder recorder;
  // Leaves a problem and a counted field behind. The check has to forget both by itself, or the
  // result would begin with this problem and number the message's first field 2.
  checker.BeginInsert("left from before");
  checker.AddFieldValue("9999", Bytes("x"), 1);
  // True although eight problems are found: the result says only whether the bytes decoded.
  EXPECT_TRUE(checker.CheckInsert(encoder.GetData(), encoder.GetLength(), parser));
  EXPECT_EQ(SeenProblems(checker), m_vecBadProblems);
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

TEST_F(InsertCheckerTest, JudgesIdentifiersPiecesAndEmptyValuesAsTheToolDoes) {
  struct Case {
    const char* szName;
    Field field;
    std::vector<Seen> vecProblems;
  };
  // Positions 0 and 1 both mean offset 0, so 64 bytes fit a length of 64 and 65 do not; at
  // position 64 the offset is 63, and 63 + 2 = 65 runs past. The text says "of ... is longer than"
  // at offset 0 and "with ... runs past" beyond it. The values with a NUL or a trailing escape are
  // built with an explicit length of 3; without it, "1\0x" would end at its NUL.
  const std::vector<Case> vecCases = {
      {"FID in decimal",
       Value("22", "x"),
       {{1, "22", 22, "invalid_value", 408, "the value [x] is invalid for PRICE",
         "[x] is an invalid price - not a valid number."}}},
      {"FID of a page field",
       Value("217", "lower"),
       {{1, "217", 217, "sanitizer", -1, "the sanitizer would change the value",
         "lower-case letters become upper case: [lower] becomes [LOWER]"}}},
      {"plus sign is no FID",
       Value("+22", "x"),
       {{1, "+22", 0, "not_in_dictionary", -1, "not in the dictionary", ""}}},
      {"not held: nothing more",
       Pieces("NO_SUCH", {{1, "abc"}}),
       {{1, "NO_SUCH", 0, "not_in_dictionary", -1, "not in the dictionary", ""}}},
      {"empty partial update",
       Pieces("STATUS_TEXT", {}),
       {{1, "STATUS_TEXT", 42, "not_partial", -1,
         "a partial update, but STATUS_TEXT is not in appendix_p", ""}}},
      {"position 0 is column 1", Pieces("ROW64_6", {{0, std::string(64, 'A')}}), {}},
      {"position 1 is column 1",
       Pieces("ROW64_6", {{1, std::string(65, 'A')}}),
       {{1, "ROW64_6", 220, "too_long", -1,
         "the piece at position 1 of 65 bytes is longer than the field's length 64", ""}}},
      {"pieces in order, each judged",
       Pieces("ROW64_6", {{64, "ab"}, {3, "\x01"}}),
       {{1, "ROW64_6", 220, "too_long", -1,
         "the piece at position 64 with 2 bytes runs past the field's length 64", ""},
        {1, "ROW64_6", 220, "sanitizer", -1, "the sanitizer would change the piece at position 64",
         "lower-case letters become upper case: [ab] becomes [AB]"},
        {1, "ROW64_6", 220, "sanitizer", -1, "the sanitizer would change the piece at position 3",
         "bytes outside the page character set become '?': [\\x01] becomes [?]"}}},
      {"a piece is not judged by type",
       Pieces("BID", {{1, "x"}}),
       {{1, "BID", 22, "not_partial", -1, "a partial update, but BID is not in appendix_p", ""}}},
      // In the explanation too, so that the backslash of the value can be
      // told from the escape of a byte.
      {"bytes shown printable",
       Value("BID", std::string("1\\\x7f", 3)),
       {{1, "BID", 22, "invalid_value", 408, "the value [1\\\\\\x7F] is invalid for PRICE",
         "[1\\\\\\x7F] is an invalid price - not a valid number."}}},
      {"NUL ends the explanation's text",
       Value("BID_SIZE", std::string("1\0x", 3)),
       {{1, "BID_SIZE", 30, "invalid_value", 408, "the value [1\\x00x] is invalid for INTEGER",
         "[1] is an invalid integer - not a valid number."}}},
      {"empty value is valid", Value("BID_SIZE", ""), {}},
  };
  // One checker serves all cases, so BeginInsert must clear the problems and restart the
  // numbering; that is why each expected field number is 1.
  CInsertChecker checker;
  for (const Case& c : vecCases) {
    checker.BeginInsert("PAGE.SAMPLE");
    Add(checker, c.field);
    EXPECT_EQ(SeenProblems(checker), c.vecProblems) << c.szName;
  }
}

// The decoder hands an empty value over as the one byte 0, which the
// encoder's input is judged as it stands.
TEST_F(InsertCheckerTest, DecodedZeroByteIsTheEmptyValue) {
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, \x1e would swallow the B of BID_SIZE. Nothing stands between US and FS, so the value
  // is empty.
  const std::string strMessage =
      "\x1dPAGE\x1e"
      "BID_SIZE\x1f\x1c";
  CInsertChecker checker;
  EXPECT_TRUE(checker.CheckInsert(Bytes(strMessage), Length(strMessage), parser));
  EXPECT_THAT(checker.GetProblems(), IsEmpty());
  // Given by a call, the byte 0 is not translated and is judged as a value of one byte, which is
  // no integer. The check above left no problems, so this one is the first.
  checker.AddFieldValue("BID_SIZE", Bytes(std::string(1, '\0')), 1);
  ASSERT_EQ(checker.GetProblems().size(), 1u);
  EXPECT_EQ(checker.GetProblems()[0].eKind, CCheckProblem::eInvalidValue);
}

TEST_F(InsertCheckerTest, BytesThatDoNotDecodeEndWithADecodeErrorOfTheFieldItStoppedIn) {
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  // GS is byte 0, PAGE 1 to 4, RS 5, "9999" 6 to 9 and US 10, so the first value is at 11. BID's
  // value starts at 17, and its 480 bytes reach up to the FS at 17 + 480 = 497, where decoding
  // stops.
  const std::string strMessage =
      "\x1dPAGE\x1e"
      "9999\x1fx\x1e"
      "BID\x1f" +
      std::string(480, '1') + "\x1c";
  CInsertChecker checker;
  EXPECT_FALSE(checker.CheckInsert(Bytes(strMessage), Length(strMessage), parser));
  // BID gets the decode error alone: its value was never delivered, so neither its type nor its
  // length was judged. The closing FS is there, so nothing is reported as truncated.
  EXPECT_EQ(
      SeenProblems(checker),
      (std::vector<Seen>{{1, "9999", 0, "not_in_dictionary", -1, "not in the dictionary", ""},
                         {2, "BID", 22, "decode_error", -1, "decode error in the value at byte 497",
                          "longer than 479 bytes"}}));
  EXPECT_EQ(checker.GetProblemOffset(0), 11u);
  EXPECT_EQ(checker.GetProblemOffset(1), 497u);
}

// Turns two hex digits into one byte, so "1d51" gives GS and 'Q'. An odd last digit is ignored,
// and a pair that does not start with a hex digit makes std::stoi throw.
std::string FromHex(const std::string& strHex) {
  std::string strBytes;
  for (std::size_t i = 0; i + 1 < strHex.size(); i += 2) {
    strBytes += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
  }
  return strBytes;
}

// A problem and its place.
struct Placed {
  Seen seen;
  std::size_t nOffset;
  bool operator==(const Placed& other) const {
    return seen == other.seen && nOffset == other.nOffset;
  }
};

std::ostream& operator<<(std::ostream& os, const Placed& placed) {
  return os << placed.seen << " at " << placed.nOffset;
}

// Pairs by index: the records keep the order and number of the checker's problems, so place i
// belongs to record i.
std::vector<Placed> PlacedProblems(const CInsertChecker& checker) {
  std::vector<Placed> vecPlaced;
  const std::vector<Seen> vecSeen = SeenProblems(checker);
  for (std::size_t i = 0; i < vecSeen.size(); ++i) {
    vecPlaced.push_back({vecSeen[i], checker.GetProblemOffset(i)});
  }
  return vecPlaced;
}

// What a message's bytes hold besides its fields' values, as the tool's
// check tells it, each at its byte: counted from the start of the bytes,
// plus the base given.
TEST_F(InsertCheckerTest, FindsTheFaultsOfTheBytesWithTheirPlaces) {
  struct Case {
    const char* szName;
    std::string strHex;
    std::size_t nBase;
    bool bDecoded;
    std::vector<Placed> vecProblems;
  };
  // GS QUOTE.A, field 22 "1 1/4", then field 42 "HALT" with no FS after it. The decoder reads on,
  // so the GS at byte 25 and "QUOTE.B" become part of field 42's value. Those 12 bytes fit its
  // length of 20, and field 30 with 2500 is valid, which leaves the stray GS as the only problem.
  const std::string strLostFS =
      "1d51554f54452e411e32321f3120312f341e34321f48414c541d51554f54452e421e33301f323530301c";
  // The base is added to places and to bytes named in texts: 25 becomes 1025. Truncation is placed
  // at the message's GS, so two bytes in front of it give 2. A dropped partial update is placed at
  // its value, byte 6, and the next field is still judged, at 19. Where decoding fails, a later GS
  // is not reported as a message start; the GS at 3 + 3 = 6 shows only as the decode error. An
  // empty value has the place just after its US, here the FS at 25.
  const std::vector<Case> vecCases = {
      {"lost FS",
       strLostFS,
       0,
       true,
       {{{0, "", 0, "message_start", -1,
          "a message start (GS) at byte 25 where a field was expected: the message before it "
          "may have lost its FS",
          ""},
         25}}},
      {"lost FS, in a larger input",
       strLostFS,
       1000,
       true,
       {{{0, "", 0, "message_start", -1,
          "a message start (GS) at byte 1025 where a field was expected: the message before it "
          "may have lost its FS",
          ""},
         1025}}},
      {"cut short",
       "1d51554f54452e411e32321f31303120312f341e32351f3130",
       7,
       true,
       {{{0, "", 0, "truncated", -1, "truncated: the input ends before the message's FS", ""}, 7}}},
      {"cut short after a prefix, in the header",
       "41421d5155",
       0,
       true,
       {{{0, "", 0, "truncated", -1, "truncated: the input ends before the message's FS", ""}, 2}}},
      {"data before the first position",
       "1d511e32321f4c4541441b5b3560581c",
       0,
       true,
       {{{1, "22", 22, "undecodable_partial", -1,
          "a partial update with data before its first position: the decoder drops the field", ""},
         6}}},
      {"dropped field, then the next judged",
       "1d511e32321f4c4541441b5b3560581e32321f781c",
       0,
       true,
       {{{1, "22", 22, "undecodable_partial", -1,
          "a partial update with data before its first position: the decoder drops the field", ""},
         6},
        {{2, "22", 22, "invalid_value", 408, "the value [x] is invalid for PRICE",
          "[x] is an invalid price - not a valid number."},
         19}}},
      {"RS in the identifier",
       "1d51554f54452e581e32321f311e1e32351f321c",
       0,
       false,
       {{{2, "", 0, "decode_error", -1, "decode error in the identifier at byte 14",
          "RS in the identifier"},
         14}}},
      {"GS in the header, no FS",
       "1d51551d",
       3,
       false,
       {{{0, "", 0, "decode_error", -1, "decode error in the header at byte 6", "GS in the header"},
         6},
        {{0, "", 0, "truncated", -1, "truncated: the input ends before the message's FS", ""}, 3}}},
      {"fields placed at their values",
       "1d511e393939391f781e42494442494442494442494442491f1c",
       0,
       true,
       {{{1, "9999", 0, "not_in_dictionary", -1, "not in the dictionary", ""}, 8},
        {{2, "BIDBIDBIDBIDBI", 0, "not_in_dictionary", -1, "not in the dictionary", ""}, 25}}},
  };
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  CInsertChecker checker;
  for (const Case& c : vecCases) {
    const std::string strBytes = FromHex(c.strHex);
    EXPECT_EQ(checker.CheckInsert(Bytes(strBytes), Length(strBytes), parser, c.nBase), c.bDecoded)
        << c.szName;
    EXPECT_EQ(PlacedProblems(checker), c.vecProblems) << c.szName;
    // Found and kept agree here because each case stays far below the limit and no handler is set.
    EXPECT_EQ(checker.GetProblemsFound(), c.vecProblems.size()) << c.szName;
  }
}

TEST_F(InsertCheckerTest, FieldsGivenByCallsHaveNoPlace) {
  CInsertChecker checker;
  checker.AddFieldValue("9999", Bytes("x"), 1);
  // Goes through the separate events as well, which must give no place either: offsets are known
  // only while a message is being read.
  checker.FieldId("BID");
  checker.FieldValue(Bytes("x"), 1);
  ASSERT_EQ(checker.GetProblems().size(), 2u);
  EXPECT_EQ(checker.GetProblemOffset(0), CInsertChecker::c_nNoOffset);
  EXPECT_EQ(checker.GetProblemOffset(1), CInsertChecker::c_nNoOffset);
  EXPECT_EQ(checker.GetProblemOffset(2), CInsertChecker::c_nNoOffset) << "past the last";
}

// An insert of many problems keeps the first ones and counts the rest; a
// handler takes them all, as found, and none is kept.
TEST_F(InsertCheckerTest, KeepsTheFirstProblemsAndCountsTheRestOrHandsAllOn) {
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  const std::size_t nFields = CInsertChecker::c_nMostKeptProblems + 5;
  std::string strMessage = "\x1dPAGE";
  for (std::size_t i = 0; i < nFields; ++i)
    strMessage +=
        "\x1e"
        "9999\x1fx";
  strMessage +=
      "\x1e"
      "9999\x1f";  // cut short: one problem more, of the bytes
  CInsertChecker checker;
  EXPECT_TRUE(checker.CheckInsert(Bytes(strMessage), Length(strMessage), parser));
  ASSERT_EQ(checker.GetProblems().size(), CInsertChecker::c_nMostKeptProblems);
  // 1005 complete fields and the cut one are not in the dictionary, which makes 1006, and the
  // missing FS adds one: 1007.
  EXPECT_EQ(checker.GetProblemsFound(), nFields + 2);
  EXPECT_EQ(checker.GetProblems().back().nField, CInsertChecker::c_nMostKeptProblems);
  // The first RS is at 5 and each field takes 7 bytes, with its value 6 bytes after its RS. The
  // thousandth, at index 999, is at 5 + 6993 + 6 = 7004.
  EXPECT_EQ(checker.GetProblemOffset(999), 5u + 999 * 7 + 6);

  std::vector<std::pair<std::string, std::size_t>> vecHanded;
  // Copies out the kind's name and the place, because the checker fills one problem object anew
  // for each call and a kept reference would show the latest one.
  checker.SetProblemHandler([&](const CCheckProblem& problem, std::size_t nOffset) {
    vecHanded.emplace_back(CheckKindName(problem.eKind), nOffset);
  });
  EXPECT_TRUE(checker.CheckInsert(Bytes(strMessage), Length(strMessage), parser));
  EXPECT_THAT(checker.GetProblems(), IsEmpty());
  // The same total again rather than double: each check starts the count afresh, while the handler
  // stays set.
  EXPECT_EQ(checker.GetProblemsFound(), nFields + 2);
  ASSERT_EQ(vecHanded.size(), nFields + 2);
  EXPECT_EQ(vecHanded[0], std::make_pair(std::string("not_in_dictionary"), std::size_t(11)));
  // Truncation comes last because the bytes are judged after the fields, and its place is the GS
  // at byte 0.
  EXPECT_EQ(vecHanded.back(), std::make_pair(std::string("truncated"), std::size_t(0)));

  checker.SetProblemHandler(CInsertChecker::ProblemHandler());
  checker.BeginInsert("P");
  checker.AddFieldValue("9999", Bytes("x"), 1);
  EXPECT_EQ(checker.GetProblems().size(), 1u);
  EXPECT_EQ(vecHanded.size(), nFields + 2) << "kept again";
}

TEST_F(InsertCheckerTest, BeginInsertForgetsTheProblemsAndCountsFieldsAgain) {
  CInsertChecker checker;
  // No BeginInsert is needed before the first field; a new checker already counts from 1.
  checker.AddFieldValue("9999", Bytes("x"), 1);
  checker.AddFieldValue("9998", Bytes("x"), 1);
  EXPECT_EQ(checker.GetProblems().back().nField, 2u);
  checker.BeginInsert("PAGE.SAMPLE");
  EXPECT_THAT(checker.GetProblems(), IsEmpty());
  checker.AddFieldValue("9999", Bytes("x"), 1);
  EXPECT_EQ(checker.GetProblems().back().nField, 1u);
}

// Checking leaves the sanitizer's warnings to sanitizing, unless asked for
// them: then they name the insert's header, once per process.
TEST_F(InsertCheckerTest, SanitizerWarningsOnlyWhenAsked) {
  CInsertChecker checker;  // reads the files, which logs
  LogRecorder recorder;
  checker.BeginInsert("PAGE.QUIET");
  // Both kinds of change at once, a lower-case letter and a replaced byte, so either warning would
  // show up if judging logged it.
  checker.AddFieldValue("ROW64_3", Bytes("a{"), 2);
  EXPECT_THAT(recorder.Lines(), IsEmpty());
  checker.SetSanitizerWarnings(true);
  checker.BeginInsert("PAGE.LOUD");
  // Two rows with the same kind of change give one line, as a warning is logged once per process.
  // That line appears only if nothing earlier in the process has logged it, so another test that
  // sanitizes loudly, or a second run in one process, would break this count.
  checker.AddFieldValue("ROW64_3", Bytes("a"), 1);
  checker.AddFieldValue("ROW64_3", Bytes("b"), 1);
  ASSERT_EQ(recorder.Lines().size(), 1u);
  EXPECT_THAT(recorder.Lines()[0].strText, testing::HasSubstr("Insert to page PAGE.LOUD "));
  // The brace calls for the other warning, for replaced bytes. It still being logged shows that
  // the quiet check of "a{" did not use it up.
  std::string strRow = "{";
  EXPECT_TRUE(CSanitizeQuarnRow()(strRow, "P"));
  ASSERT_EQ(recorder.Lines().size(), 2u) << "the other warning is still to come";
}

// Explanations come with every rejection: more than the throttle's burst.
TEST_F(InsertCheckerTest, ExplainsEveryRejectionAndLogsNone) {
  CInsertChecker checker;  // reads the files, which logs
  LogRecorder recorder;
  for (int i = 0; i < 25; ++i) checker.AddFieldValue("BID", Bytes("x"), 1);
  ASSERT_EQ(checker.GetProblems().size(), 25u);
  // The validator's lines are handed back with each call and joined into that problem's own text,
  // so the last explanation is as complete as the first.
  for (const CCheckProblem& problem : checker.GetProblems()) {
    EXPECT_EQ(problem.strExplanation, "[x] is an invalid price - not a valid number.");
  }
  EXPECT_THAT(recorder.Lines(), IsEmpty());
}

// The remembered identifiers grow, and start afresh past 4096, without
// changing an answer.
TEST_F(InsertCheckerTest, ManyIdentifiersKeepTheirAnswers) {
  CInsertChecker checker;
  for (int nRound = 0; nRound < 2; ++nRound) {
    // 5000 different identifiers exceed the 4096 remembered within one round, so the memory is
    // emptied along the way, and the second round asks again for identifiers already dropped. BID
    // and 22 alternate between them and must keep leading to the same record.
    for (int i = 0; i < 5000; ++i) {
      checker.BeginInsert("P");
      checker.AddFieldValue("NO_FIELD_" + std::to_string(i), Bytes("x"), 1);
      checker.AddFieldValue(i % 2 ? "BID" : "22", Bytes("x"), 1);
      ASSERT_EQ(checker.GetProblems().size(), 2u) << i;
      EXPECT_EQ(checker.GetProblems()[0].eKind, CCheckProblem::eNotInDictionary);
      // Stops the test on null, since the next line reads through the pointer.
      ASSERT_NE(checker.GetProblems()[1].pItem, nullptr);
      EXPECT_EQ(checker.GetProblems()[1].pItem->nFid, 22);
    }
  }
}

// Identifiers alike in length or bytes, asked in turns: each gets the
// record that the dictionary gives it, however often it is asked.
TEST_F(InsertCheckerTest, IdentifiersAlikeKeepTheirOwnRecords) {
  const char* const c_aszIds[] = {"22",      "2",        "222",       "2222",       "22 ",
                                  "-22",     "",         "BID",       "BI",         "BIDS",
                                  "BIX",     "BID_SIZE", "BID_SIZX",  "BID_SIZE_",  "ROW64_3",
                                  "ROW64_6", "ROW64_36", "ROW64_3 ",  "TRADE_DATE", "TRADE_DATF",
                                  "30",      "03",       "QUOTE_TIME"};
  // Makes sure that there is a first problem to look at: an unknown identifier is reported as
  // such, and a held field at least gets this value as too long.
  const std::string strLong(300, 'A');  // too long for every field held
  CInsertChecker checker;
  for (int nRound = 0; nRound < 3; ++nRound) {
    // The first round looks the identifiers up; the later ones can be answered from memory, where
    // a mix-up of similar ones would show.
    for (const char* szId : c_aszIds) {
      checker.BeginInsert("P");
      checker.AddFieldValue(szId, Bytes(strLong), Length(strLong));
      ASSERT_FALSE(checker.GetProblems().empty()) << szId;
      // FindField asks the dictionary directly and not the checker's memory, so it serves as an
      // independent answer; for an identifier not held, both are null.
      EXPECT_EQ(checker.GetProblems()[0].pItem, checker.FindField(szId)) << szId;
    }
  }
}

TEST_F(InsertCheckerTest, WithoutAListPartialUpdatesAreJudgedByTheirPieces) {
  CInsertChecker checker(*norv::NorvSingleton<CAppendixA>::Instance());
  // Position 20 is offset 19, and 19 + 2 = 21 passes the length 20. With a list, this field would
  // get a not_partial problem first, and the empty update of BID below would get one too; here
  // that one yields nothing.
  Add(checker, Pieces("STATUS_TEXT", {{20, "AB"}}));
  Add(checker, Pieces("BID", {}));
  EXPECT_EQ(SeenProblems(checker),
            (std::vector<Seen>{{1, "STATUS_TEXT", 42, "too_long", -1,
                                "the piece at position 20 with 2 bytes runs past the field's "
                                "length 20",
                                ""}}));
}

// The value 9 is one past the last kind and must give an empty name. A new kind with that value
// needs its own name here and another number for the unknown case.
TEST(CheckKindName, NamesEveryKindAsTheJsonDoes) {
  EXPECT_THAT(
      (std::vector<std::string>{
          CheckKindName(CCheckProblem::eNotInDictionary),
          CheckKindName(CCheckProblem::eInvalidValue), CheckKindName(CCheckProblem::eTooLong),
          CheckKindName(CCheckProblem::eNotPartial), CheckKindName(CCheckProblem::eSanitizer),
          CheckKindName(CCheckProblem::eDecodeError),
          CheckKindName(CCheckProblem::eUndecodablePartial),
          CheckKindName(CCheckProblem::eMessageStart), CheckKindName(CCheckProblem::eTruncated),
          CheckKindName(static_cast<CCheckProblem::EKind>(9))}),
      ElementsAre("not_in_dictionary", "invalid_value", "too_long", "not_partial", "sanitizer",
                  "decode_error", "undecodable_partial", "message_start", "truncated", ""));
}

}  // namespace
