#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/norv/log.h"
#include "vellineutils/testing/temp_dir.h"
#include "vellineutils/validation/validation.h"

namespace {

const int c_nThreads = 8;

// Plain sinks, as a client writes them: no lock of their own.
norv::LogSink PushOnto(std::vector<std::string>& vecLines) {
  return [&vecLines](norv::ELogLevel, const std::string& strLine) { vecLines.push_back(strLine); };
}

class LogSinkTest : public testing::Test {
 protected:
  ~LogSinkTest() override { norv::SetLogSink(norv::LogSink()); }
};

TEST_F(LogSinkTest, ReplacedWhileThreadsLogEveryLineReachesOneSinkWhole) {
  const int c_nLines = 2000;
  std::vector<std::string> vecFirst;
  std::vector<std::string> vecSecond;
  norv::SetLogSink(PushOnto(vecFirst));
  std::atomic<int> nRunning{c_nThreads};
  std::vector<std::thread> vecThreads;
  for (int nThread = 0; nThread < c_nThreads; ++nThread) {
    vecThreads.emplace_back([&, nThread] {
      for (int i = 0; i < c_nLines; ++i) norv::LogErr("thread %d line %d", nThread, i);
      nRunning.fetch_sub(1);
    });
  }
  for (bool bFirst = false; nRunning.load() > 0; bFirst = !bFirst) {
    norv::SetLogSink(PushOnto(bFirst ? vecFirst : vecSecond));
  }
  for (std::thread& thread : vecThreads) thread.join();
  norv::SetLogSink(norv::LogSink());

  std::vector<std::string> vecAll = vecFirst;
  vecAll.insert(vecAll.end(), vecSecond.begin(), vecSecond.end());
  std::sort(vecAll.begin(), vecAll.end());
  std::vector<std::string> vecExpected;
  for (int nThread = 0; nThread < c_nThreads; ++nThread) {
    for (int i = 0; i < c_nLines; ++i) {
      vecExpected.push_back("thread " + std::to_string(nThread) + " line " + std::to_string(i));
    }
  }
  std::sort(vecExpected.begin(), vecExpected.end());
  EXPECT_EQ(vecAll, vecExpected);
}

// The sink validates a value, which logs through the throttle from inside
// the sink, while other threads log: nothing deadlocks, and each line logged
// from inside the sink arrives right behind the line whose delivery logged it.
TEST_F(LogSinkTest, SinkThatCallsIntoTheLibraryGetsItsOwnLinesNext) {
  const std::string strRejection = "[X] is an invalid enumeration value - value must be integer";
  norv::SetCalendarClock([] { return std::int64_t(1000); });
  std::vector<std::string> vecLines;
  norv::SetLogSink([&vecLines](norv::ELogLevel, const std::string& strLine) {
    vecLines.push_back(strLine);
    if (strLine.compare(0, 5, "outer") == 0) IsValidEnumerated(std::string("X"));
  });
  std::vector<std::thread> vecThreads;
  for (int nThread = 0; nThread < c_nThreads; ++nThread) {
    vecThreads.emplace_back([nThread] {
      for (int i = 0; i < 100; ++i) norv::LogDbg("outer %d", nThread);
    });
  }
  for (std::thread& thread : vecThreads) thread.join();
  norv::SetLogSink(norv::LogSink());
  norv::SetCalendarClock(nullptr);

  int nOuter = 0;
  int nNested = 0;
  for (std::size_t i = 0; i < vecLines.size(); ++i) {
    if (vecLines[i].compare(0, 5, "outer") == 0) {
      ++nOuter;
      continue;
    }
    ++nNested;
    EXPECT_TRUE(i > 0 && vecLines[i - 1].compare(0, 5, "outer") == 0) << vecLines[i];
  }
  EXPECT_EQ(nOuter, c_nThreads * 100);
  EXPECT_EQ(nNested, 11);  // ten rejections, then the suppression warning
  EXPECT_EQ(std::count(vecLines.begin(), vecLines.end(), strRejection), 10);
}

// A sink that logs on every line it is handed is never called from inside
// itself: the line it logs comes after it returns, and what it logs while
// handed that line goes to standard error, so that logging ends.
TEST_F(LogSinkTest, ASinkThatLogsOnEveryLineDoesNotRecurse) {
  std::vector<std::string> vecLines;
  int nDepth = 0;
  int nDeepest = 0;
  norv::SetLogSink([&](norv::ELogLevel, const std::string& strLine) {
    nDeepest = std::max(nDeepest, ++nDepth);
    vecLines.push_back(strLine);
    norv::LogErr("logged by the sink after %s", strLine.c_str());
    --nDepth;
  });
  norv::LogDbg("first");
  norv::SetLogSink(norv::LogSink());
  EXPECT_EQ(nDeepest, 1);
  EXPECT_EQ(vecLines, (std::vector<std::string>{"first", "logged by the sink after first"}));
}

// A sink that replaces itself goes on using what it holds: its copy is
// destroyed only when it returns (AddressSanitizer sees any earlier end).
TEST_F(LogSinkTest, SinkReplacingItselfLivesUntilItReturns) {
  std::vector<std::string> vecLines;
  const std::string strOwn(100, 'o');  // held on the heap by the sink's copy
  norv::SetLogSink([&vecLines, strOwn](norv::ELogLevel, const std::string& strLine) {
    norv::SetLogSink(PushOnto(vecLines));
    vecLines.push_back(strOwn + strLine);
  });
  norv::LogErr("first");
  norv::LogErr("second");
  EXPECT_EQ(vecLines, (std::vector<std::string>{strOwn + "first", "second"}));
}

TEST_F(LogSinkTest, ASinkThatThrowsLosesItsLineOnly) {
  std::vector<std::string> vecLines;
  norv::SetLogSink([&vecLines](norv::ELogLevel, const std::string& strLine) {
    if (strLine == "bad") throw std::runtime_error("sink failed");
    vecLines.push_back(strLine);
  });
  std::thread other([] { norv::LogErr("bad"); });
  other.join();
  norv::LogErr("good");
  EXPECT_EQ(vecLines, std::vector<std::string>{"good"});
}

// What the default sink writes of one line at each level, for each level
// set: errors and warnings until asked, every line for eDebug.
TEST_F(LogSinkTest, DefaultSinkWritesTheLevelsItIsSetTo) {
  struct SCase {
    bool bSet;
    norv::ELogLevel eLevel;
    const char* szWritten;
  };
  const SCase c_cases[] = {
      {false, norv::ELogLevel::eWarning, "ERROR: e\nWARNING: w\n"},
      {true, norv::ELogLevel::eDebug, "ERROR: e\nWARNING: w\nDEBUG: d\n"},
      {true, norv::ELogLevel::eError, "ERROR: e\n"},
      {true, norv::ELogLevel::eWarning, "ERROR: e\nWARNING: w\n"},
  };
  const velline_testing::TempDir dir;
  const std::string strPath = dir.Path() + "/default_sink.txt";
  for (const SCase& testCase : c_cases) {
    if (testCase.bSet) norv::SetDefaultSinkLevel(testCase.eLevel);
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    norv::WriteDefaultLine(pFile, norv::ELogLevel::eError, "e");
    norv::WriteDefaultLine(pFile, norv::ELogLevel::eWarning, "w");
    norv::WriteDefaultLine(pFile, norv::ELogLevel::eDebug, "d");
    std::fclose(pFile);
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), testCase.szWritten) << static_cast<int>(testCase.eLevel);
  }
}

// The level is the default sink's alone: a client's sink gets every line.
TEST_F(LogSinkTest, ClientSinkGetsDebugLinesWhateverTheDefaultLevel) {
  std::vector<std::string> vecLines;
  norv::SetDefaultSinkLevel(norv::ELogLevel::eError);
  norv::SetLogSink(PushOnto(vecLines));
  norv::LogDbg("debug");
  norv::LogWarn("warning");
  EXPECT_EQ(vecLines, (std::vector<std::string>{"debug", "warning"}));
}

}  // namespace
