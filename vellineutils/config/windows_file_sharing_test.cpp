// What Windows shows of how ParseFile() opens a file: it shares it with
// every other reader and writer, and has closed it when it returns, so that
// the file can be deleted at once (an open handle would prevent that),
// also after an error of ParseLine.
#include <windows.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using testing::ElementsAre;

class CRecordingFile : public CMarketDataConfigurationFile {
 public:
  CRecordingFile() : CMarketDataConfigurationFile("shared_file", "test lines", true) {}

  std::vector<std::string> m_vecLines;
  bool m_bThrow = false;

 protected:
  void ParseLine(const std::string& strLine) override {
    if (m_bThrow) throw std::invalid_argument("bad line");
    m_vecLines.push_back(strLine);
  }
};

class WindowsFileSharingTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir.Write("shared_file", "one\r\ntwo\r\n");
    CMarketDataConfigurationFile::Setup(m_dir.Path());
  }

  // Opens the file as another program would, sharing it as `dwShare` says.
  HANDLE OpenFile(DWORD dwAccess, DWORD dwShare) const {
    return CreateFileA(m_file.GetPathName().c_str(), dwAccess, dwShare, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  bool DeleteTheFile() const { return DeleteFileA(m_file.GetPathName().c_str()) != FALSE; }

  velline_testing::TempDir m_dir;
  CRecordingFile m_file;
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

}  // namespace
