// The C++ header over the C interface, as a client of another compiler uses
// it: this program includes nothing of the library but that header.
//
//   cxx_header_test GROUP MARKET_DATA_DIR
//
// runs one group of checks in its own process and exits non-zero when a
// check fails.
#include <vellineutils/vellineutils_c.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts the failed checks of the group. A failed check does not stop the run, and main turns any
// count above zero into exit code 1.
int g_nFailures = 0;

// The do/while (0) makes the macro a single statement that needs its semicolon, so it sits
// correctly under an unbraced if. The preprocessor splits arguments at commas outside parentheses,
// even inside braces, so a condition with a braced list of several elements needs parentheses of
// its own.
#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++g_nFailures;                                                                     \
    }                                                                                    \
  } while (0)

// The status of the CError that `fn` throws; VU_OK when it throws none.
template <typename Fn>
vu_status StatusThrownBy(Fn&& fn, std::string* pMessage = nullptr) {
  // Only CError is caught here; an exception of another type passes through to the caller.
  // *pMessage is written only when a CError arrives, so otherwise it keeps its old text.
  try {
    fn();
  } catch (const vuc::CError& error) {
    if (pMessage) *pMessage = error.what();
    return error.Status();
  }
  return VU_OK;
}

// pUserData must point to an int that outlives the sink's registration, since each log line
// increments it.
void CountLine(void* pUserData, int, const char*, std::size_t) { ++*static_cast<int*>(pUserData); }

// An insert of the sample dictionary's fields, as the usual dialect writes it.
std::string Insert(const vuc::CParser& parser) {
  vuc::CEncoder encoder(parser);
  encoder.BeginInsert("QUOTE.A");
  encoder.AddFieldValue("BID", "101 1/4");
  // 9999 is deliberately an id the dictionary lacks: TestCheck expects it to be reported, while
  // decoding and the record image must still keep the field.
  encoder.AddFieldValue("9999", "X");
  // Each piece is a position and its text. Positions count from 1, so RATES at 5 follows four
  // blanks and fills columns 5 to 9, and UP fills 20 and 21.
  encoder.AddFieldPartialUpdate("ROW64_3", {{5, "RATES"}, {20, "UP"}});
  encoder.EndInsert();
  // The text is copied into an owning string because the encoder ends with this function.
  return std::string(encoder.Data().Text());
}

void TestDictionary(const char* szDirectory) {
  vuc::Setup(szDirectory);
  const vuc::CDictionary dictionary = vuc::CDictionary::Instance();
  CHECK(dictionary.LookupFid("BID") == 22);
  // By default text that is no known name gives 0. With false as the second argument the leading
  // digits are taken instead, so 77x gives 77.
  CHECK(dictionary.LookupFid("77x") == 0 && dictionary.LookupFid("77x", false) == 77);
  CHECK(dictionary.LookupName(22) == "BID" && dictionary.LookupName(424242) == "424242");
  const auto bid = dictionary.Find("BID");
  CHECK(bid && bid->nFid == 22 && bid->nType == VU_TYPE_PRICE && bid->svDdeName == "BID" &&
        bid->svRippleField == "BID_1" && bid->nPageWidth == 0);
  // A page row field carries its place on the page: FID 217 is row 3 of a page 64 columns wide,
  // whereas BID above has page width 0.
  const auto row = dictionary.Find(217);
  CHECK(row && row->svName == "ROW64_3" && row->nPageWidth == 64 && row->nPageRow == 3);
  CHECK(!dictionary.Find(424242) && !dictionary.Find("NO_SUCH_FIELD"));

  int nFields = 0;
  bool bSawBid = false;
  dictionary.ForEach([&](const vuc::SField& field) {
    ++nFields;
    bSawBid = bSawBid || field.svName == "BID";
  });
  CHECK(nFields > 40 && bSawBid);
  // An exception of the visitor stops the walk and leaves the library first.
  int nVisited = 0;
  bool bCaught = false;
  try {
    // The visitor throws on its third call, so a count of exactly 3 shows that no further field
    // was visited. Catching std::runtime_error with its own text shows that the exception is not
    // turned into a CError.
    dictionary.ForEach([&](const vuc::SField&) {
      if (++nVisited == 3) throw std::runtime_error("stop");
    });
  } catch (const std::runtime_error& error) {
    bCaught = std::strcmp(error.what(), "stop") == 0;
  }
  CHECK(bCaught && nVisited == 3);

  std::string strMessage;
  // One above VU_LOG_DEBUG is just outside the accepted range, and the error text has to name that
  // limit.
  CHECK(StatusThrownBy([] { vuc::SetDefaultLogLevel(VU_LOG_DEBUG + 1); }, &strMessage) ==
        VU_ERROR_ARGUMENT);
  CHECK(strMessage.find("VU_LOG_DEBUG") != std::string::npos);
}

void TestValidation() {
  // szExplanation is only the expected start of the explanation, so a case need not spell out the
  // whole text.
  struct SCase {
    const char* szValue;
    int nType;
    bool bValid;
    int nCode;
    const char* szExplanation;
  };
  const SCase c_cases[] = {
      {"101 1/4", VU_TYPE_PRICE, true, 0, ""},
      {"101.25", VU_TYPE_PRICE, false, 408, "[101.25] is an invalid price"},
      {"31 FEB 2024", VU_TYPE_DATE, false, 402, "[31 FEB 2024]"},
      {"12", VU_TYPE_INTEGER, true, 0, ""},
  };
  int nLines = 0;
  // The sink is installed before the first validation so that any line logged by the calls below
  // would be counted.
  vu_set_log_sink(CountLine, &nLines, nullptr);
  for (const SCase& testCase : c_cases) {
    const vuc::SVerdict verdict = vuc::Validate(testCase.szValue, testCase.nType);
    CHECK(static_cast<bool>(verdict) == testCase.bValid && verdict.nCode == testCase.nCode);
    CHECK(verdict.strExplanation.compare(0, std::strlen(testCase.szExplanation),
                                         testCase.szExplanation) == 0);
    // An empty expected prefix matches any text, so the comparison above proves nothing for valid
    // values. This check closes that gap: the explanation is empty exactly when the value is
    // valid.
    CHECK(testCase.bValid == verdict.strExplanation.empty());
  }
  // UTF-16 input is accepted too, and its explanation comes back as narrow text that begins with
  // the rejected value.
  const vuc::SVerdict wide = vuc::Validate(u"25:00", VU_TYPE_TIME);
  CHECK(!wide.bValid && wide.nCode == 401 && wide.strExplanation.find("[25:00]") == 0);
  // A long explanation is read whole, past the first buffer.
  const std::string strLong(300, 'x');
  CHECK(vuc::Validate(strLong, VU_TYPE_INTEGER).strExplanation.find(strLong) != std::string::npos);
  CHECK(nLines == 0);  // the verdicts carry the explanations: nothing logged
  // nLines is about to go out of scope, so the sink that holds its address has to be removed
  // first.
  vu_set_log_sink(nullptr, nullptr, nullptr);
}

void TestFeed() {
  const vuc::CParser parser;
  CHECK(parser.IsPartialUpdate("\x1b[5`ab", true) && !parser.IsPartialUpdate("plain"));
  // The repeat count includes the character already written: x followed by a repeat of 40 gives 40
  // octets, not 41.
  const std::vector<unsigned char> vecExpanded = parser.ExpandCompressedOctets("x\x1b[40b");
  CHECK(vecExpanded == std::vector<unsigned char>(40, 'x'));

  // Encoded, decoded and read in a for loop.
  const std::string strInsert = Insert(parser);
  vuc::CDecoder decoder;
  // A whole insert is followed by the first 10 bytes of another. The cut tail still yields a
  // message of its own and counts as consumed, hence two messages and the full stream size.
  const std::string strStream = strInsert + strInsert.substr(0, 10);
  const vuc::CDecodedRecords records = decoder.Decode(parser, strStream);
  CHECK(records.Messages().size() == 2 && records.Consumed() == strStream.size());
  const vuc::CDecodedMessage message = records.Messages()[0];
  CHECK(message.Decoded() && message.Complete() && message.Header() == "QUOTE.A");
  std::vector<std::string> vecSeen;
  for (const vuc::CDecodedField field : message.Fields()) {
    std::string strSeen = std::string(field.Id()) + "=";
    // Only a plain value adds text here; a partial update shows up through its pieces instead.
    // ROW64_3 therefore becomes ROW64_3=[5,RATES][20,UP], and BID becomes BID=101 1/4 with no
    // brackets.
    if (field.Kind() == VU_FIELD_VALUE) strSeen += std::string(field.Value().Text());
    for (const vuc::SDecodedPiece piece : field.Pieces()) {
      strSeen +=
          "[" + std::to_string(piece.nPosition) + "," + std::string(piece.bytes.Text()) + "]";
    }
    vecSeen.push_back(strSeen);
  }
  CHECK((vecSeen == std::vector<std::string>{"BID=101 1/4", "9999=X", "ROW64_3=[5,RATES][20,UP]"}));
  // The cut copy at the end: a message that is not complete.
  CHECK(!records.Messages()[1].Complete());
  // The records are the decoder's: a loop over a call's result reads them
  // after the result is gone, and a moved decoder keeps them in place.
  std::size_t nFields = 0;
  for (const vuc::CDecodedMessage each : decoder.Decode(parser, strInsert).Messages()) {
    nFields += each.Fields().size();
  }
  CHECK(nFields == 3);
  const vuc::CDecodedRecords kept = decoder.Decode(parser, strInsert);
  // `moved` has to stay alive while `kept` is read, because the records now belong to it.
  const vuc::CDecoder moved = std::move(decoder);
  CHECK(kept.Messages().size() == 1 && kept.Messages()[0].Header() == "QUOTE.A");

  // A refusal: the status, the reason, and the message as it was.
  vuc::CEncoder encoder(parser);
  encoder.BeginInsert("H");
  const std::size_t nBefore = encoder.Data().Size();
  CHECK(StatusThrownBy([&] {
          // The literal is split because a hex escape takes every hex digit that follows: unsplit,
          // the 2 would join \x1e instead of being a character of the value.
          encoder.AddFieldValue("BID",
                                "1\x1e"
                                "2");
        }) == VU_ERROR_REFUSED);
  CHECK(encoder.Refusal() == VU_REFUSAL_SEPARATOR_IN_VALUE && encoder.Data().Size() == nBefore);
}

void TestCheck(const char* szDirectory) {
  vuc::Setup(szDirectory);
  const vuc::CParser parser;
  vuc::CChecker checker;
  // CheckInsert returns true even though the insert has a problem, so its result alone does not
  // mean that nothing was found; Problems() has to be read as well.
  CHECK(checker.CheckInsert(parser, Insert(parser)));
  std::vector<std::string> vecKinds;
  for (const vuc::SProblem problem : checker.Problems()) {
    // nField counts from 1 in the order of the insert, so 9999, added after BID, is field 2.
    vecKinds.push_back(std::to_string(problem.nField) + " " + std::string(problem.svKindName));
  }
  CHECK((vecKinds == std::vector<std::string>{"2 not_in_dictionary"}));

  // The checker can also be fed field by field. Beginning a new insert drops the problems of the
  // previous one, so the count below is 2 and not 3.
  checker.BeginInsert("QUOTE.A");
  checker.AddFieldValue("BID", "101.25");
  checker.AddFieldPartialUpdate("STATUS_TEXT", {{1, "HALTED"}});
  const auto problems = checker.Problems();
  CHECK(problems.size() == 2);
  // CHECK carries on after a failure, so the size is tested again before the elements are indexed.
  if (problems.size() == 2) {
    CHECK(problems[0].nKind == VU_CHECK_INVALID_VALUE && problems[0].bHasCode &&
          problems[0].nCode == 408 && problems[0].svName == "BID" && problems[0].nFid == 22 &&
          problems[0].svText == "the value [101.25] is invalid for PRICE");
    CHECK(problems[1].nKind == VU_CHECK_NOT_PARTIAL && problems[1].svId == "STATUS_TEXT");
  }
}

void TestImages(const char* szDirectory) {
  vuc::CPageImage page(10, 2);
  CHECK(page.SetRow(1, "HELLO") == VU_APPLIED && page.Row(1) == std::string_view("HELLO     "));
  // Columns count from 1 and the row is 10 wide: of XYZ at column 9 only X and Y fit. The part
  // that fits is still written, and the result reports the cut.
  CHECK(page.ApplyPieces(2, {{3, "AB"}, {9, "XYZ"}}) == VU_APPLIED_CUT);
  CHECK(page.Row(2) == std::string_view("  AB    XY"));
  // Rows count from 1 as well, so row 3 of a two-row page does not exist for reading or writing.
  CHECK(!page.Row(3) && page.SetRow(3, "X") == VU_NO_SUCH_ROW);
  page.Clear();
  CHECK(page.Row(1) == std::string_view("          "));

  vuc::Setup(szDirectory);
  const vuc::CDictionary dictionary = vuc::CDictionary::Instance();
  CHECK(vuc::CPageImage::ForWidth(dictionary, 64).RowCount() == 14);
  const vuc::CParser parser;
  vuc::CRecordImage record(dictionary);
  // A record has no page until a page row field is applied; the insert's ROW64_3 then brings one
  // of width 64.
  CHECK(!record.Page());
  CHECK(record.ApplyInsert(parser, Insert(parser)));
  CHECK(record.Fields().size() == 3 && record.Fields()[0].nFid == 22 &&
        record.Fields()[0].value.Text() == "101 1/4");
  // The lookup accepts the FID as text, while svId keeps the id as the insert sent it.
  const auto row = record.Find("217");
  CHECK(row && row->nRow == 3 && row->svId == "ROW64_3");
  const auto recordPage = record.Page();
  CHECK(recordPage && recordPage->Width() == 64 &&
        recordPage->Row(3)->substr(0, 21) == "    RATES          UP");
  CHECK(record.ApplyValue("BID", "102") == VU_APPLIED && record.Find("BID")->value.Text() == "102");

  // Letters are raised to upper case and each brace becomes a question mark, in place in the
  // string passed in.
  std::string strRow = "rates {1}";
  CHECK(vuc::SanitizeQuarnRow(strRow, "P") && strRow == "RATES ?1?");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string strGroup = argc > 1 ? argv[1] : "";
  const char* szDirectory = argc > 2 ? argv[2] : ".";
  try {
    if (strGroup == "dictionary") {
      TestDictionary(szDirectory);
    } else if (strGroup == "validation") {
      TestValidation();
    } else if (strGroup == "feed") {
      TestFeed();
    } else if (strGroup == "check") {
      TestCheck(szDirectory);
    } else if (strGroup == "images") {
      TestImages(szDirectory);
    } else {
      std::fprintf(stderr, "usage: %s dictionary|validation|feed|check|images [MARKET_DATA_DIR]\n",
                   argv[0]);
      // Exit code 2 means a missing or unknown group, as distinct from 1 for failed checks or a
      // CError that ended the group early.
      return 2;
    }
  } catch (const vuc::CError& error) {
    std::fprintf(stderr, "%s: CError %d: %s\n", strGroup.c_str(), error.Status(), error.what());
    return 1;
  }
  if (g_nFailures) std::fprintf(stderr, "%s: %d checks failed\n", strGroup.c_str(), g_nFailures);
  return g_nFailures ? 1 : 0;
}
