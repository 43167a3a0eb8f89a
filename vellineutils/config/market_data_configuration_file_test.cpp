#include "vellineutils/config/market_data_configuration_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using velline_testing::Dbg;
using velline_testing::Err;
using velline_testing::LogRecorder;
using velline_testing::TempDir;

#if defined(_WIN32)
const char c_chSep = '\\';
#else
const char c_chSep = '/';
#endif

class CRecordingFile : public CMarketDataConfigurationFile {
 public:
  explicit CRecordingFile(bool bAllowReparse = false)
      : CMarketDataConfigurationFile("test_file", "test lines", bAllowReparse) {}

  std::vector<std::string> m_vecLines;
  bool m_bThrow = false;

 protected:
  void ParseLine(const std::string& strLine) override {
    if (m_bThrow) throw std::invalid_argument("bad line");
    m_vecLines.push_back(strLine);
  }
};

const std::string c_strRejected =
    "Request to re-parse test_file file rejected as only one parse allowed.";

TEST(SetupTest, TheFirstNonEmptyDirectoryStaysWithOneSeparator) {
  CMarketDataConfigurationFile::Setup("");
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
  CRecordingFile file;
  EXPECT_EQ(file.GetPathName(), "test_file");
  EXPECT_FALSE(file.ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err("No directory specified to read test_file from.")));

  TempDir dir;
  dir.Write("test_file", "a\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  EXPECT_TRUE(file.ParseFile());  // allowed although only one reading is
  EXPECT_THAT(file.m_vecLines, ElementsAre("a"));
}

TEST(ParseFileTest, ReadsLinesOfAFileDroppingCrBeforeLf) {
  TempDir dir;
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
                              "the " + strDir + " directory.")));
  dir.Write("test_file", "x");
  EXPECT_TRUE(file.ParseFile());
  EXPECT_THAT(file.m_vecLines, ElementsAre("x"));
}

TEST(ParseFileTest, ADirectoryInPlaceOfTheFileDoesNotOpen) {
  TempDir dir;
  dir.Write("placeholder", "");
  CMarketDataConfigurationFile::Setup(dir.Path());
  std::filesystem::create_directory(std::filesystem::path(dir.Path()) / "test_file");
  LogRecorder recorder;
  CRecordingFile file;
  EXPECT_FALSE(file.ParseFile());
  ASSERT_EQ(recorder.Lines().size(), 2u);
  EXPECT_EQ(recorder.Lines()[1].strText.rfind("Failed to open test_file file", 0), 0u);
}

TEST(ParseFileTest, ASecondReadingIsRefusedWhenOnlyOneIsAllowed) {
  CRecordingFile file;
  std::istringstream first("a\n");
  EXPECT_TRUE(file.ParseFile(first));
  LogRecorder recorder;
  std::istringstream second("b\n");
  EXPECT_FALSE(file.ParseFile(second));
  CMarketDataConfigurationFile::Setup("anywhere");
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
  file.m_bThrow = false;
  LogRecorder recorder;
  EXPECT_FALSE(file.ParseFile());
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err(c_strRejected)));
}

TEST(ParseFileTest, ACopyOfAReadFileCountsAsRead) {
  CRecordingFile file;
  std::istringstream stream("a");
  file.ParseFile(stream);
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
  ASSERT_EQ(OpenFile(GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE)
      << "here a reader that keeps writers out can open the file: nothing to see";
  EXPECT_TRUE(m_file.ParseFile());
  CloseHandle(hWriter);
  EXPECT_THAT(m_file.m_vecLines, ElementsAre("one", "two"));
}

TEST_F(WindowsFileSharingTest, TheFileIsClosedWhenParseFileReturns) {
  {
    std::ifstream open(m_file.GetPathName());
    ASSERT_FALSE(DeleteTheFile()) << "here an open file can be deleted: nothing to see";
  }
  EXPECT_TRUE(m_file.ParseFile());
  EXPECT_TRUE(DeleteTheFile());
}

TEST_F(WindowsFileSharingTest, TheFileIsClosedWhenAnErrorOfParseLinePasses) {
  m_file.m_bThrow = true;
  EXPECT_THROW(m_file.ParseFile(), std::invalid_argument);
  EXPECT_TRUE(DeleteTheFile());
}
#endif

}  // namespace
