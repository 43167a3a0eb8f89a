/*
 * Checks how the configuration file base class sets its directory, splits input into lines,
 * refuses or repeats a reading, and accounts for what went wrong. A small derived class records
 * the lines handed to it, a log recorder captures the messages, and temporary directories or
 * string streams supply the input. Setup keeps its first non-empty argument for the life of the
 * process, so the tests that call it with different directories, or expect none, need a process in
 * which no earlier test has set one. Where a recorder is created also matters: the base
 * constructor logs an error while no directory is set, so several tests build the file object
 * before they start recording.
 */
#include "vellineutils/config/market_data_configuration_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velline_testing::Dbg;
using velline_testing::Err;
using velline_testing::LogLine;
using velline_testing::LogRecorder;
using velline_testing::TempDir;

#if defined(_WIN32)
// Must match the separator that Setup appends on the same platform, because the expected paths and
// log texts are built from it.
const char c_chSep = '\\';
#else
const char c_chSep = '/';
#endif

// Stands in for a real configuration class: it stores what ParseLine receives, in order, and can
// be told to raise instead. The base never clears m_vecLines, so a second reading adds to the
// lines of the first.
class CRecordingFile : public CMarketDataConfigurationFile {
 public:
  explicit CRecordingFile(bool bAllowReparse = false, const std::string& strName = "test_file")
      : CMarketDataConfigurationFile(strName, "test lines", bAllowReparse) {}

  std::vector<std::string> m_vecLines;
  bool m_bThrow = false;

 protected:
  void ParseLine(const std::string& strLine) override {
    // Raises before the line is stored. No problem is noted for the line first, so the account
    // takes the error's own text, "bad line".
    if (m_bThrow) throw std::invalid_argument("bad line");
    m_vecLines.push_back(strLine);
  }
};

const std::string c_strRejected =
    "Request to re-parse test_file file rejected as only one parse allowed.";

TEST(SetupTest, TheFirstNonEmptyDirectoryStaysWithOneSeparator) {
  // An empty argument leaves the directory unset, so the next call still counts as the first.
  CMarketDataConfigurationFile::Setup("");
  // Ends in a separator already, so none is added; the call after it is ignored because the
  // directory is now set.
  CMarketDataConfigurationFile::Setup(std::string("md") + c_chSep);
  CMarketDataConfigurationFile::Setup("other");
  CRecordingFile file;
  EXPECT_EQ(file.GetPathName(), std::string("md") + c_chSep + "test_file");
}

TEST(SetupTest, ASeparatorIsAppendedWhenMissing) {
  CMarketDataConfigurationFile::Setup("md");
  EXPECT_EQ(CRecordingFile().GetPathName(), std::string("md") + c_chSep + "test_file");
}

TEST(ParseFileTest, WithoutADirectoryNothingIsReadUntilSetup) {
  LogRecorder recorder;
  // Built while recording and before any Setup, so the constructor logs the one error expected
  // below. ParseFile then returns false without logging it again.
  CRecordingFile file;
  EXPECT_EQ(file.GetPathName(), "test_file");
  EXPECT_FALSE(file.ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err("No directory specified to read test_file from.")));

  TempDir dir;
  dir.Write("test_file", "a\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  // The failed attempt returned before DoParseFile, which is where the read flag is set, so the
  // single permitted reading is still available.
  EXPECT_TRUE(file.ParseFile());  // allowed although only one reading is
  EXPECT_THAT(file.m_vecLines, ElementsAre("a"));
}

TEST(ParseFileTest, ReadsLinesOfAFileDroppingCrBeforeLf) {
  TempDir dir;
  // Dropping each CR that precedes a LF leaves "one", "", "two", "th\rree", "" and "last\r". The
  // two empty lines are skipped, while the CR inside "th\rree" and the one at the very end, with
  // no LF after it, stay.
  dir.Write("test_file", "one\r\n\r\ntwo\r\nth\rree\n\nlast\r");
  CMarketDataConfigurationFile::Setup(dir.Path());
  LogRecorder recorder;
  CRecordingFile file;
  EXPECT_TRUE(file.ParseFile());
  EXPECT_THAT(file.m_vecLines, ElementsAre("one", "two", "th\rree", "last\r"));
  const std::string strDir = dir.Path() + c_chSep;
  EXPECT_THAT(recorder.Lines(), ElementsAre(Dbg("Searching for test_file in directory " + strDir)));
}

TEST(ParseFileTest, AMissingFileIsLoggedAndMayBeReadLater) {
  TempDir dir;
  CMarketDataConfigurationFile::Setup(dir.Path());
  LogRecorder recorder;
  CRecordingFile file;
  EXPECT_FALSE(file.ParseFile());
  const std::string strDir = dir.Path() + c_chSep;
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Dbg("Searching for test_file in directory " + strDir),
                          Err("Failed to open test_file file, which contains test lines. The "
                              "process cannot operate without this file. Please install it in "
                              "the " +
                              strDir + " directory.")));
  // The text has no LF at its end; the last line is still delivered because the stream ends with
  // characters in hand.
  dir.Write("test_file", "x");
  EXPECT_TRUE(file.ParseFile());
  EXPECT_THAT(file.m_vecLines, ElementsAre("x"));
}

#if !defined(_WIN32)
// Should a reading wait for a writer of the FIFO at `strPath`, opens the
// FIFO for writing after a while and closes it, so that the reading ends
// and the test fails rather than hangs.
class CFifoWatchdog {
 public:
  explicit CFifoWatchdog(const std::string& strPath)
      : m_thread([this, strPath] {
          std::unique_lock<std::mutex> lock(m_mutex);
          // The predicate is checked before waiting as well as on each wake-up, so a Finish that
          // comes before the thread gets here is not missed.
          if (m_condition.wait_for(lock, std::chrono::seconds(10), [this] { return m_bDone; })) {
            return;
          }
          m_bFired = true;
          // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of blocking
          // this thread. If a reader is waiting, the open succeeds, and the close then gives that
          // reader its end of file.
          const int fd = open(strPath.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) close(fd);
        }) {}
  // True when the reading had to be ended from outside.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bDone = true;
    }
    m_condition.notify_one();
    // The join makes m_bFired readable without the lock. It must also happen before the object is
    // destroyed, since destroying a std::thread that is still joinable terminates the process.
    m_thread.join();
    return m_bFired;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_bDone = false;
  bool m_bFired = false;
  // Declared last because members are initialised in declaration order: the thread starts running
  // in the constructor and uses the mutex, condition and flags at once.
  std::thread m_thread;
};
#endif

// Whatever stands in place of the file but a regular file is refused,
// without waiting for it, and a regular file put there later is read.
TEST(ParseFileTest, OnlyARegularFileIsRead) {
  typedef std::function<void(const std::filesystem::path&)> MakeFn;
  // Each entry pairs a name, used both for the path and in the messages, with a function that
  // creates the object there. The device is a symbolic link to /dev/null; the file check follows
  // links, so it sees the device behind it.
  const std::vector<std::pair<std::string, MakeFn>> vecKinds = {
    {"directory", [](const std::filesystem::path& path) { create_directory(path); }},
#if !defined(_WIN32)
    {"fifo", [](const std::filesystem::path& path) { mkfifo(path.c_str(), 0600); }},
    {"device", [](const std::filesystem::path& path) { create_symlink("/dev/null", path); }},
#endif
  };
  TempDir dir;
  CMarketDataConfigurationFile::Setup(dir.Path());
  const std::string strDir = dir.Path() + c_chSep;
  for (const auto& kind : vecKinds) {
    SCOPED_TRACE(kind.first);
    kind.second(std::filesystem::path(dir.Path()) / kind.first);
    LogRecorder recorder;
    CRecordingFile file(false, kind.first);
#if !defined(_WIN32)
    // Started before the reading, since a reading that blocked would never reach a later line. For
    // the directory and the device it simply waits until Finish wakes it.
    CFifoWatchdog watchdog(strDir + kind.first);
    EXPECT_FALSE(file.ParseFile());
    EXPECT_FALSE(watchdog.Finish()) << "the reading waited for a writer";
#else
    EXPECT_FALSE(file.ParseFile());
#endif
    EXPECT_THAT(recorder.Lines(),
                ElementsAre(Dbg("Searching for " + kind.first + " in directory " + strDir),
                            Err(strDir + kind.first + " is not a regular file and is not read."),
                            Err("Failed to open " + kind.first +
                                " file, which contains test "
                                "lines. The process cannot operate without this file. Please "
                                "install it in the " +
                                strDir + " directory.")));
    // Removing a symbolic link deletes the link and not its target, so /dev/null is untouched. The
    // same file object then reads the regular file, as the refused attempt did not mark it read.
    std::filesystem::remove(std::filesystem::path(dir.Path()) / kind.first);
    dir.Write(kind.first, "x");
    EXPECT_TRUE(file.ParseFile());
    EXPECT_THAT(file.m_vecLines, ElementsAre("x"));
  }
}

// A line of more than the limit is left out, logged with its file and line
// and counted in the reading's account; the lines after it are read. Of a
// file no more of the line is held than the limit and a CR: a line whose
// byte past the limit is a CR is still too long.
TEST(ParseFileTest, ALineLongerThanTheLimitIsLeftOut) {
  const std::size_t nLimit = CMarketDataConfigurationFile::c_nMaxLineLength;
  const std::string strLongest(nLimit, 'x');
  const std::string strText =
      "a\r\n" + strLongest + "\n" + strLongest + "y\n" + strLongest + "y\rzz\r\nz\n";
  const LogLine tooLong3 = Err("Line 3 of test_file file is longer than 1048576 bytes.");
  const LogLine tooLong4 = Err("Line 4 of test_file file is longer than 1048576 bytes.");
  TempDir dir;
  dir.Write("test_file", strText);
  CMarketDataConfigurationFile::Setup(dir.Path());
  LogRecorder recorder;
  CRecordingFile file(true);
  EXPECT_TRUE(file.ParseFile());
  EXPECT_THAT(file.m_vecLines, ElementsAre("a", strLongest, "z"));
  // The first entry is the debug line about searching the directory, which the next check skips.
  ASSERT_EQ(recorder.Lines().size(), 3u);
  EXPECT_THAT(std::vector<LogLine>(recorder.Lines().begin() + 1, recorder.Lines().end()),
              ElementsAre(tooLong3, tooLong4));
  const CConfigurationReading reading = file.GetLastReading();
  EXPECT_EQ(reading.GetOutcome(), CConfigurationReading::eRead);
  EXPECT_FALSE(reading.IsComplete());
  EXPECT_EQ(reading.GetLine(), 3u);
  EXPECT_EQ(reading.GetLinesLeftOut(), 2u);
  EXPECT_EQ(reading.GetErrorText(), file.GetPathName() +
                                        ":3: the line is longer than 1048576 bytes and is left "
                                        "out (2 lines left out)");

  recorder.Clear();
  file.m_vecLines.clear();
  std::istringstream stream(strText);
  EXPECT_TRUE(file.ParseFile(stream));
  EXPECT_THAT(file.m_vecLines, ElementsAre("a\r", strLongest, "z"));
  EXPECT_THAT(recorder.Lines(), ElementsAre(tooLong3, tooLong4));
  EXPECT_EQ(file.GetLastReading().GetPathName(), "test_file");
}

// Bytes without a line feed, 64 MiB of them: the line is read past, not
// kept, and never reaches ParseLine.
class CEndlessLineBuf : public std::streambuf {
 public:
  std::size_t Delivered() const { return m_nDelivered; }

 protected:
  int_type underflow() override {
    // 64 MiB in chunks of 65536 bytes is 1024 refills, after which the stream ends. The cap makes
    // the test finish while staying far above the line limit of 1 MiB.
    if (m_nDelivered >= (std::size_t(64) << 20)) return traits_type::eof();
    std::fill(std::begin(m_achChunk), std::end(m_achChunk), 'x');
    m_nDelivered += sizeof m_achChunk;
    setg(m_achChunk, m_achChunk, m_achChunk + sizeof m_achChunk);
    // Returns the first character of the new chunk without consuming it, as underflow must; setg
    // has left the read position on it.
    return traits_type::to_int_type('x');
  }

 private:
  char m_achChunk[65536];
  std::size_t m_nDelivered = 0;
};

TEST(ParseFileTest, AnEndlessLineIsReadPastAndLeftOut) {
  CEndlessLineBuf buffer;
  std::istream stream(&buffer);
  // Built before the recorder because no directory is set here and the constructor's error would
  // otherwise appear among the expected lines.
  CRecordingFile file;
  LogRecorder recorder;
  EXPECT_TRUE(file.ParseFile(stream));
  EXPECT_THAT(file.m_vecLines, IsEmpty());
  // Shows that the reader went on to the end of the line rather than stopping at the limit.
  EXPECT_EQ(buffer.Delivered(), std::size_t(64) << 20);
  EXPECT_THAT(recorder.Lines(),
              ElementsAre(Err("Line 1 of test_file file is longer than 1048576 bytes.")));
  EXPECT_EQ(file.GetLastReading().GetLinesLeftOut(), 1u);
}

// What the account of a reading says when the file cannot be read.
TEST(ReadingAccountTest, TellsWhyAFileWasNotRead) {
  TempDir dir;
  std::filesystem::create_directory(std::filesystem::path(dir.Path()) / "a_directory");
  // Made and read before Setup, so it reaches the outcome for an unset directory, which cannot
  // occur again in this process once Setup has run.
  CRecordingFile early(false, "missing");
  EXPECT_FALSE(early.ParseFile());
  EXPECT_EQ(early.GetLastReading().GetOutcome(), CConfigurationReading::eNoDirectory);
  EXPECT_EQ(early.GetLastReading().GetErrorText(), "No directory specified to read missing from.");
  CMarketDataConfigurationFile::Setup(dir.Path());
  const std::string strDir = dir.Path() + c_chSep;
  struct SCase {
    const char* szName;
    CConfigurationReading::EOutcome eOutcome;
    std::string strMessage;
  };
  const std::string strMissing =
      "Failed to open missing file, which contains test lines. The "
      "process cannot operate without this file. Please install it "
      "in the " +
      strDir + " directory.";
  // For a missing file the account holds the logged words plus the path and the system's reason.
  // For a directory it holds just the first of the two logged messages, without the "Failed to
  // open" text.
  const SCase aCases[] = {
      {"missing", CConfigurationReading::eMissing,
       strMissing + " (" + strDir + "missing: " + std::generic_category().message(ENOENT) + ")"},
      {"a_directory", CConfigurationReading::eNotRegular,
       strDir + "a_directory is not a regular file and is not read."},
  };
  for (const SCase& test : aCases) {
    SCOPED_TRACE(test.szName);
    CRecordingFile file(false, test.szName);
    EXPECT_FALSE(file.ParseFile());
    const CConfigurationReading reading = file.GetLastReading();
    EXPECT_EQ(reading.GetOutcome(), test.eOutcome);
    EXPECT_EQ(reading.GetPathName(), strDir + test.szName);
    EXPECT_EQ(reading.GetErrorText(), test.strMessage);
    EXPECT_EQ(reading.GetLine(), 0u);
    // ParseFile copies the account to the thread's last as it returns, so both ways of asking must
    // agree.
    EXPECT_EQ(CMarketDataConfigurationFile::GetLastReadingOnThisThread().GetErrorText(),
              test.strMessage);
  }
}

TEST(ReadingAccountTest, ACompleteReadingSaysNothingAndARefusedOneChangesNothing) {
  CRecordingFile file;
  EXPECT_EQ(file.GetLastReading().GetOutcome(), CConfigurationReading::eNotRead);
  std::istringstream first("a\n\nb\n");
  EXPECT_TRUE(file.ParseFile(first));
  EXPECT_TRUE(file.GetLastReading().IsComplete());
  EXPECT_EQ(file.GetLastReading().GetErrorText(), "");
  // One byte over the limit: if this stream were read, the account would become incomplete. The
  // refusal comes before a new account is begun, so the first one stands.
  std::istringstream second(std::string(CMarketDataConfigurationFile::c_nMaxLineLength + 1, 'x'));
  EXPECT_FALSE(file.ParseFile(second));
  EXPECT_TRUE(file.GetLastReading().IsComplete());
  // The copy takes over the read flag but not the account, so it reports no reading although it
  // would refuse to make one.
  EXPECT_EQ(CRecordingFile(file).GetLastReading().GetOutcome(), CConfigurationReading::eNotRead);
}

// A line whose ParseLine raises ends the reading; the account names the
// line and outlives the object on the thread that read it.
TEST(ReadingAccountTest, NamesTheLineWhoseErrorEndedTheReading) {
  {
    CRecordingFile file;
    std::istringstream stream("a\n\nb\n");
    file.m_bThrow = true;
    EXPECT_THROW(file.ParseFile(stream), std::invalid_argument);
    EXPECT_EQ(file.GetLastReading().GetOutcome(), CConfigurationReading::eLineError);
    EXPECT_EQ(file.GetLastReading().GetLine(), 1u);
  }
  // The object is gone and its own account erased with it; what remains is the copy kept for this
  // thread. A reading from a stream has no path, so the message starts with the bare file name.
  const CConfigurationReading reading = CMarketDataConfigurationFile::GetLastReadingOnThisThread();
  EXPECT_EQ(reading.GetOutcome(), CConfigurationReading::eLineError);
  EXPECT_EQ(reading.GetErrorText(), "test_file:1: bad line");
  // A new thread has made no reading, so the error left on the test's thread must not show here.
  std::thread([] {
    EXPECT_EQ(CMarketDataConfigurationFile::GetLastReadingOnThisThread().GetOutcome(),
              CConfigurationReading::eNotRead);
  }).join();
}

TEST(ParseFileTest, ASecondReadingIsRefusedWhenOnlyOneIsAllowed) {
  CRecordingFile file;
  std::istringstream first("a\n");
  EXPECT_TRUE(file.ParseFile(first));
  LogRecorder recorder;
  std::istringstream second("b\n");
  EXPECT_FALSE(file.ParseFile(second));
  CMarketDataConfigurationFile::Setup("anywhere");
  // The read flag is checked before the directory is used, so "anywhere" need not exist and no
  // search message is logged.
  EXPECT_FALSE(file.ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err(c_strRejected), Err(c_strRejected)));
  EXPECT_THAT(file.m_vecLines, ElementsAre("a"));
}

TEST(ParseFileTest, ReparsingIsAllowedWhenTheClassSaysSo) {
  CRecordingFile file(true);
  std::istringstream first("a"), second("b");
  EXPECT_TRUE(file.ParseFile(first));
  EXPECT_TRUE(file.ParseFile(second));
  EXPECT_THAT(file.m_vecLines, ElementsAre("a", "b"));
}

TEST(ParseFileTest, AStreamKeepsItsCarriageReturnsAndEmptyStreamsReadNothing) {
  CRecordingFile file(true);
  std::istringstream crlf("a\r\n\n\nb");
  EXPECT_TRUE(file.ParseFile(crlf));
  EXPECT_THAT(file.m_vecLines, ElementsAre("a\r", "b"));
  file.m_vecLines.clear();
  // An empty stream ends at once and the other holds three empty lines; both count as successful
  // readings that hand over nothing.
  std::istringstream empty(""), blank("\n\n\n");
  EXPECT_TRUE(file.ParseFile(empty));
  EXPECT_TRUE(file.ParseFile(blank));
  EXPECT_THAT(file.m_vecLines, IsEmpty());
}

TEST(ParseFileTest, AnErrorOfParseLinePassesThroughAndCountsAsRead) {
  TempDir dir;
  dir.Write("test_file", "a\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  CRecordingFile file;
  file.m_bThrow = true;
  EXPECT_THROW(file.ParseFile(), std::invalid_argument);
  // Even with ParseLine working again the reading is refused: the read flag is set before the
  // first line is handled, so an error does not give the attempt back.
  file.m_bThrow = false;
  LogRecorder recorder;
  EXPECT_FALSE(file.ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err(c_strRejected)));
}

TEST(ParseFileTest, ACopyOfAReadFileCountsAsRead) {
  CRecordingFile file;
  std::istringstream stream("a");
  file.ParseFile(stream);
  // The defaulted copy constructor carries the read flag along, so copying is no way to get a
  // second reading.
  CRecordingFile copy(file);
  LogRecorder recorder;
  std::istringstream again("b");
  EXPECT_FALSE(copy.ParseFile(again));
  EXPECT_EQ(copy.GetDescription(), "test lines");
}

#if defined(_WIN32)
// What Windows shows of how ParseFile() opens a file: it shares it with
// every other reader and writer, and has closed it when it returns, so that
// the file can be deleted at once (an open handle would prevent that), also
// after an error of ParseLine.
class WindowsFileSharingTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir.Write("test_file", "one\r\ntwo\r\n");
    CMarketDataConfigurationFile::Setup(m_dir.Path());
  }

  // Opens the file as another program would, sharing it as `dwShare` says.
  HANDLE OpenFile(DWORD dwAccess, DWORD dwShare) const {
    // The path is formed from the current directory on each call, so it is right even though
    // m_file was constructed before SetUp ran.
    return CreateFileA(m_file.GetPathName().c_str(), dwAccess, dwShare, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  bool DeleteTheFile() const { return DeleteFileA(m_file.GetPathName().c_str()) != FALSE; }

  TempDir m_dir;
  CRecordingFile m_file{true};
};

TEST_F(WindowsFileSharingTest, ReadsAFileThatOthersHoldOpenForWriting) {
  const HANDLE hWriter =
      OpenFile(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(hWriter, INVALID_HANDLE_VALUE);
  // Checks the premise first: a reader that does not share writing must fail while the writer is
  // open. Without that, the reading below would prove nothing.
  ASSERT_EQ(OpenFile(GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE)
      << "here a reader that keeps writers out can open the file: nothing to see";
  EXPECT_TRUE(m_file.ParseFile());
  CloseHandle(hWriter);
  EXPECT_THAT(m_file.m_vecLines, ElementsAre("one", "two"));
}

TEST_F(WindowsFileSharingTest, TheFileIsClosedWhenParseFileReturns) {
  {
    std::ifstream open(m_file.GetPathName());
    // Also a premise: an open stream must block the deletion. The stream closes at the end of this
    // block, so it cannot affect the check after ParseFile.
    ASSERT_FALSE(DeleteTheFile()) << "here an open file can be deleted: nothing to see";
  }
  EXPECT_TRUE(m_file.ParseFile());
  EXPECT_TRUE(DeleteTheFile());
}

TEST_F(WindowsFileSharingTest, TheFileIsClosedWhenAnErrorOfParseLinePasses) {
  m_file.m_bThrow = true;
  EXPECT_THROW(m_file.ParseFile(), std::invalid_argument);
  // The text is read into memory and the file closed before the first line is parsed, so an error
  // from ParseLine finds no open handle.
  EXPECT_TRUE(DeleteTheFile());
}
#endif

}  // namespace
