// Eight threads at once on everything that the library lets run concurrently:
// dictionary and list lookups, one parser shared by decoders, validators, the
// sanitizer, insert checkers and logging. Built with ThreadSanitizer, any race fails the
// process; in every build the counts catch a rule that breaks across threads.
// The log sink of these tests is as plain as a client's may be: a vector that
// every line is pushed onto, without a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vellineutils/check/insert_checker.h"
#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/page/sanitize_quarn_row.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/recording_decoder.h"
#include "vellineutils/testing/temp_dir.h"
#include "vellineutils/validation/validation.h"

namespace {

using velline_testing::Dbg;
using velline_testing::Err;
using velline_testing::LogLine;
using velline_testing::LogRecorder;
using velline_testing::Warn;

const int c_nThreads = 8;

// Runs `fnWork` with the numbers 0 to 7 on eight threads that start together.
void RunTogether(const std::function<void(int)>& fnWork) {
  std::atomic<int> nReady{0};
  std::vector<std::thread> vecThreads;
  for (int nThread = 0; nThread < c_nThreads; ++nThread) {
    // The thread number is captured by value because the loop changes it while threads already
    // run; the counter and the work are captured by reference, which holds only because every
    // thread is joined before this function returns.
    vecThreads.emplace_back([&, nThread] {
      // Each thread reports in and then spins until all eight have done so. Without this gate the
      // first threads could finish their work before the last ones exist, and little would
      // overlap.
      nReady.fetch_add(1);
      while (nReady.load() < c_nThreads) std::this_thread::yield();
      fnWork(nThread);
    });
  }
  for (std::thread& thread : vecThreads) thread.join();
}

int CountOf(const std::vector<LogLine>& vecLines, const LogLine& line) {
  int nCount = 0;
  for (const LogLine& other : vecLines) nCount += other == line;
  return nCount;
}

std::string FieldName(int nFid) { return "FIELD_" + std::to_string(nFid); }

TEST(Concurrency, LookupsByNameAndFidWhileOtherThreadsLookUp) {
  // Field 3, for example, becomes FIELD_3 "DDE 3" 3 FIELD_4 PRICE 4. The length nFid % 40 + 1
  // stays within 1 to 40, and the last field ripples to NULL, which the check below expects back
  // as 0.
  const int c_nFields = 300;
  velline_testing::TempDir dir;
  std::string strDictionary;
  std::string strList;
  for (int nFid = 1; nFid <= c_nFields; ++nFid) {
    // Each field ripples to the next; every third may be partially updated.
    const std::string strRipple = nFid < c_nFields ? FieldName(nFid + 1) : "NULL";
    strDictionary += FieldName(nFid) + " \"DDE " + std::to_string(nFid) + "\" " +
                     std::to_string(nFid) + " " + strRipple + " PRICE " +
                     std::to_string(nFid % 40 + 1) + "\n";
    if (nFid % 3 == 0) strList += FieldName(nFid) + "\n";
  }
  dir.Write("appendix_a", strDictionary);
  dir.Write("appendix_p", strList);
  // Setup and both Instance calls come before any thread starts, so the threads only read the
  // tables through const pointers.
  CMarketDataConfigurationFile::Setup(dir.Path());
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  const CAppendixP* pList = norv::NorvSingleton<CAppendixP>::Instance();

  // Threads count mismatches in an atomic instead of asserting inside the loop; a single
  // expectation after the join then reports the total.
  std::atomic<int> nWrong{0};
  RunTogether([&](int nThread) {
    for (int nRound = 0; nRound < 10; ++nRound) {
      for (int i = 0; i < c_nFields; ++i) {
        // Since 7 and 300 share no factor, each round visits every field exactly once, in
        // scattered order. The term nThread * 37 shifts the starting point: thread 0 begins at
        // field 1, thread 1 at 38, thread 7 at 260.
        const int nFid = (i * 7 + nThread * 37) % c_nFields + 1;
        const std::string strName = FieldName(nFid);
        const Appendix_AItem* pItem = pDictionary->GetItem(nFid);
        // The two GetItem calls must yield the very same item, not just equal ones. Adding 300 to
        // a number gives 301 to 600, which the dictionary never defines, so lookups that must fail
        // run among those that succeed.
        const bool bRight =
            pDictionary->LookupFid(strName, true) == nFid &&
            pDictionary->LookupName(nFid) == strName && pItem != nullptr &&
            pItem == pDictionary->GetItem(strName) &&
            pDictionary->LookupDDEName(nFid) == "DDE " + std::to_string(nFid) &&
            pDictionary->LookupLength(strName) == nFid % 40 + 1 &&
            pDictionary->LookupType(nFid) == ePrice &&
            pDictionary->LookupRippleFieldFID(nFid) == (nFid < c_nFields ? nFid + 1 : 0) &&
            !pDictionary->FieldExists(nFid + c_nFields) &&
            pList->IsPartial(strName) == (nFid % 3 == 0);
        if (!bRight) nWrong.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(nWrong.load(), 0);
}

// The events and the protocol log of one message, as one decoder alone gives
// them: what every decoder of the shared parser must give too.
struct SDecoded {
  std::vector<std::string> vecEvents;
  std::string strLog;
  bool operator==(const SDecoded& other) const {
    return vecEvents == other.vecEvents && strLog == other.strLog;
  }
};

SDecoded Decode(feed_testing::RecordingDecoder& decoder, const std::string& strMessage,
                const CVellineParser& parser, bool bLogging) {
  // The decoder is reused from message to message, so events of the previous one must go first or
  // they would be compared as part of this one.
  decoder.m_vecEvents.clear();
  decoder.EnableProtocolLogging(bLogging);
  decoder.Decode(strMessage, parser);
  // With logging off the log is left empty, so the comparison then rests on the events alone.
  return {decoder.m_vecEvents, bLogging ? decoder.GetProtocolLogs() : ""};
}

TEST(Concurrency, OneParserServesEightDecodersEveryLineArrivesOnce) {
  using feed_testing::c_strExample;
  const CVellineParser parser = feed_testing::MakeFeedParser();
  // Two empty partial updates, so two log lines per message.
  const std::string strEmpties =
      feed_testing::Message({{"11", "\x1b[5`"}, {"12", "AB"}, {"13", "\x1b[42`"}});
  const std::vector<std::string> vecMessages = {c_strExample, strEmpties};
  std::vector<SDecoded> vecExpected;
  {
    // The reference pass has a recorder of its own, gone before the counting one is made, so its
    // lines for empty updates don't enter the total checked at the end.
    LogRecorder quiet;
    feed_testing::RecordingDecoder decoder;
    // The order of these loops fixes the layout of vecExpected: entries 0 and 1 are the messages
    // without logging, 2 and 3 the same messages with it. The threads index by that layout.
    for (bool bLogging : {false, true}) {
      for (const std::string& strMessage : vecMessages) {
        vecExpected.push_back(Decode(decoder, strMessage, parser, bLogging));
      }
    }
  }

  const int c_nRounds = 50;
  LogRecorder recorder;
  std::atomic<int> nWrong{0};
  RunTogether([&](int nThread) {
    feed_testing::RecordingDecoder decoder;
    for (int nRound = 0; nRound < c_nRounds; ++nRound) {
      // Half the threads start with logging on, so both kinds run at once.
      const bool bLogging = (nRound + nThread) % 2 == 0;
      for (std::size_t i = 0; i < vecMessages.size(); ++i) {
        const SDecoded& expected = vecExpected[(bLogging ? 2 : 0) + i];
        if (!(Decode(decoder, vecMessages[i], parser, bLogging) == expected)) nWrong.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(nWrong.load(), 0);
  const std::vector<LogLine> vecLines = recorder.Lines();
  // Two lines per round on 50 rounds and 8 threads make 800. The total and the count of this one
  // text must both match, which rules out lost, repeated and foreign lines alike.
  EXPECT_EQ(vecLines.size(), std::size_t(2 * c_nRounds * c_nThreads));
  EXPECT_EQ(CountOf(vecLines, Dbg("Empty partial update ignored")), 2 * c_nRounds * c_nThreads);
}

const char c_szSuppression[] =
    "Suppressing logging of field validation errors for 1 minute in order to reduce possible "
    "performance impact of excessive logging";

TEST(Concurrency, ValidatorsRejectingUnderAFrozenClockLogTenMessagesAndOneWarning) {
  // A clock that stands still keeps the whole run inside one suppression minute, however slow the
  // machine; otherwise a second batch of messages could appear.
  norv::SetCalendarClock([] { return std::int64_t(1700000000); });
  LogRecorder recorder;
  std::atomic<int> nWrong{0};
  RunTogether([&](int nThread) {
    for (int i = 0; i < 200; ++i) {
      int nCode = 0;
      bool bRight = !IsValidInteger(std::string("1.5"), nCode) && nCode == 408;
      bRight = bRight && !IsValidEnumerated(std::wstring(L"GBP"));
      bRight = bRight && !IsValidValue(std::string("24:00"), eTime, nCode) && nCode == 401;
      // The code still holds 401 from the rejected time, so expecting 0 here also proves that an
      // accepted value resets it.
      bRight = bRight && IsValidValue(std::wstring(L"29 FEB 2024"), eDate, nCode) && nCode == 0;
      // The price text differs by thread, "3 1/2" on thread 3, while the rejected values are the
      // same everywhere.
      bRight = bRight && IsValidPrice(std::string(std::to_string(nThread) + " 1/2"), nCode);
      if (!bRight) nWrong.fetch_add(1);
    }
  });
  // The clock is changed back only after RunTogether has joined its threads, as they may read it
  // until then.
  norv::SetCalendarClock(nullptr);
  EXPECT_EQ(nWrong.load(), 0);
  const std::vector<LogLine> vecLines = recorder.Lines();
  // Up to 4800 rejections compete for ten messages, and scheduling decides which kinds get
  // through. Only the sum over the three texts is fixed, not the share of each.
  const int nMessages =
      CountOf(vecLines, Err("[1.5] is an invalid integer - contains decimal point.")) +
      CountOf(vecLines, Err("[GBP] is an invalid enumeration value - value must be integer")) +
      CountOf(vecLines, Err("[24:00] is an invalid time - hour must be less than 24."));
  EXPECT_EQ(nMessages, 10);
  EXPECT_EQ(CountOf(vecLines, Warn(c_szSuppression)), 1);
  EXPECT_EQ(vecLines.size(), 11u);
}

TEST(Concurrency, EachSanitizerNoticeIsLoggedOncePerProcess) {
  LogRecorder recorder;
  std::atomic<int> nWrong{0};
  RunTogether([&](int nThread) {
    // Every thread has its own sanitizer, so two lines in total show that the notices are limited
    // across objects, not per object.
    const CSanitizeQuarnRow sanitize;
    const std::string strPage = "PAGE" + std::to_string(nThread);
    for (int i = 0; i < 200; ++i) {
      // Threads meet the two kinds in opposite orders.
      std::string strRow = nThread % 2 == 0 ? "ab{" : "{ab";
      // The row is rewritten in place: letters become upper case and the brace becomes a question
      // mark, so it must be built afresh on each pass.
      if (!sanitize(strRow, strPage) || strRow != (nThread % 2 == 0 ? "AB?" : "?AB")) {
        nWrong.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(nWrong.load(), 0);
  const std::vector<LogLine> vecLines = recorder.Lines();
  ASSERT_EQ(vecLines.size(), 2u);
  int nLowerCase = 0;
  int nIllegal = 0;
  for (const LogLine& line : vecLines) {
    EXPECT_EQ(line.eLevel, norv::ELogLevel::eWarning);
    // Matching on a fragment leaves the rest of the line open, since which thread, and so which
    // page, logs first is not fixed. One hit for each kind also excludes two notices of the same
    // kind.
    nLowerCase += line.strText.find("contained lower case characters") != std::string::npos;
    nIllegal += line.strText.find("contained a character not legal") != std::string::npos;
  }
  EXPECT_EQ(nLowerCase, 1);
  EXPECT_EQ(nIllegal, 1);
}

// Checkers on every thread, on one dictionary and list, while the throttle
// of the logging validators is spent: each explains every rejection, and
// finds what one checker alone finds.
TEST(Concurrency, CheckersOnEightThreadsFindWhatOneFinds) {
  velline_testing::TempDir dir;
  dir.Write("appendix_a",
            "BID \"BID\" 22 NULL PRICE 17\nROW64_1 \"ROW\" 215 NULL ALPHANUMERIC 64\n");
  dir.Write("appendix_p", "ROW64_1\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  const CAppendixA& dictionary = *norv::NorvSingleton<CAppendixA>::Instance();
  const CAppendixP& list = *norv::NorvSingleton<CAppendixP>::Instance();
  const std::string c_astrValues[] = {"101 1/4", "x", "101 5/4", "1234567890123456789"};
  // Five characters from 61 run to 66, past the field's length of 64, and they are lower case. The
  // piece points into a string literal, so all threads can share it.
  const CKestVellineEncoder::PartialUpdatePiece piece = {
      61, reinterpret_cast<const unsigned char*>("lower"), 5};
  // One checker serves many inserts, so the lists match only if BeginInsert leaves nothing of the
  // previous insert's problems behind.
  const auto fnCheck = [&](CInsertChecker& checker, const std::string& strValue) {
    checker.BeginInsert("PAGE");
    checker.AddFieldValue("BID", reinterpret_cast<const unsigned char*>(strValue.data()),
                          static_cast<std::uint32_t>(strValue.size()));
    checker.AddFieldPartialUpdate("ROW64_1", &piece, 1);
    std::vector<std::string> vecSeen;
    for (const CCheckProblem& problem : checker.GetProblems()) {
      vecSeen.push_back(problem.strText + "|" + problem.strExplanation);
    }
    return vecSeen;
  };
  CInsertChecker alone(dictionary, list);
  std::vector<std::vector<std::string>> vecExpected;
  for (const std::string& strValue : c_astrValues) vecExpected.push_back(fnCheck(alone, strValue));
  std::atomic<int> nWrong{0};
  LogRecorder recorder;
  RunTogether([&](int nThread) {
    CInsertChecker checker(dictionary, list);
    for (int i = 0; i < 200; ++i) {
      // Eight threads over four values means that two threads start on each value; threads 1 and 5
      // both begin with "x". The 4 must equal the number of values in the array.
      const int nValue = (i + nThread) % 4;
      if (fnCheck(checker, c_astrValues[nValue]) != vecExpected[nValue]) nWrong.fetch_add(1);
      int nCode = 0;
      // The result is ignored on purpose; the call is here for the rejection it logs.
      IsValidValue(std::string("not a price"), ePrice, nCode);
    }
  });
  EXPECT_EQ(nWrong.load(), 0);
  // Comparing lists alone would also pass if every list were empty, so the size of one expected
  // list is pinned down.
  EXPECT_EQ(vecExpected[1].size(), 3u) << "an invalid value and two problems of the piece";
}

}  // namespace
