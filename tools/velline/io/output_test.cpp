#include "io/output.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "vellineutils/testing/scratch_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

// What a writer on a file in the test's scratch folder wrote there.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(m_file.File(), nullptr); }

  int Descriptor() const { return m_file.Descriptor(); }
  std::string Written() const { return m_file.Contents(); }

  velline_testing::ScratchFile m_file;
};

TEST_F(OutputFileTest, WritesTextBytesAndIntegersInOrder) {
  COutput output(Descriptor());
  output.UseBinary();
  const std::string strZeros("a\0b", 3);
  output << "x=" << 0 << ' ' << -1 << ' ' << std::numeric_limits<std::int64_t>::min() << ' '
         << std::numeric_limits<std::uint64_t>::max() << ' ' << std::size_t(42) << strZeros;
  EXPECT_EQ(Written(), "");  // still buffered: a file is no pipe
  output.EndMessage();
  EXPECT_FALSE(output.IsInteractive());
  output.Flush();
  EXPECT_EQ(Written(), "x=0 -1 -9223372036854775808 18446744073709551615 42" + strZeros);
}

TEST_F(OutputFileTest, WritesAcrossAndBeyondTheBuffer) {
  COutput output(Descriptor());
  output.UseBinary();
  std::string strExpected;
  // Small pieces that fill the buffer, one larger than the buffer, then one
  // that just fits after a flush.
  for (int i = 0; i < 20000; ++i) {
    output << i << ',';
    strExpected += std::to_string(i) + ',';
  }
  const std::string strLarge(200 * 1024, 'L');
  const std::string strAlmostFull(64 * 1024 - 1, 'F');
  output << strLarge << strAlmostFull << '.';
  strExpected += strLarge + strAlmostFull + '.';
  // Room asked for where the buffer has less: what is there goes out first.
  for (int i = 0; i < 3; ++i) {
    output << std::string(64 * 1024 - 3 - i, 'R');
    std::memcpy(output.Room(5), "room!", 5);
    output.Commit(5 - i);
    strExpected += std::string(64 * 1024 - 3 - i, 'R') + std::string("room!", 5 - i);
  }
  output.Flush();
  EXPECT_EQ(Written(), strExpected);
}

#if !defined(_WIN32)

// Fills the writer with more than a pipe holds and flushes it.
void WriteMuch(COutput& output) {
  const std::string strLine(1000, 'x');
  for (int i = 0; i < 1000; ++i) output << strLine << '\n';
  output.Flush();
}

TEST(OutputFailureTest, FullDeviceEndsWithOneLineAndStatusTwo) {
  const int nFull = open("/dev/full", O_WRONLY);
  ASSERT_GE(nFull, 0);
  COutput output(nFull);
  EXPECT_EXIT(WriteMuch(output), ::testing::ExitedWithCode(2),
              "^velline: cannot write the output: No space left on device\n$");
  close(nFull);
}

TEST(OutputFailureTest, ClosedDescriptorEndsWithItsReason) {
  const int nDescriptor = dup(2);
  close(nDescriptor);
  COutput output(nDescriptor);
  output << "lost";
  EXPECT_EXIT(output.Flush(), ::testing::ExitedWithCode(2),
              "^velline: cannot write the output: Bad file descriptor\n$");
}

// A pipe whose reader has gone, as the writer's descriptor.
class ClosedPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(m_anPipe), 0);
    close(m_anPipe[0]);
  }
  void TearDown() override { close(m_anPipe[1]); }
  int m_anPipe[2] = {-1, -1};
};

TEST_F(ClosedPipeTest, EndsQuietlyBySigpipe) {
  COutput output(m_anPipe[1]);
  EXPECT_TRUE(output.IsInteractive());
  EXPECT_EXIT(WriteMuch(output), ::testing::KilledBySignal(SIGPIPE), "^$");
}

TEST_F(ClosedPipeTest, EndsBySigpipeEvenWhenTheSignalWasIgnored) {
  COutput output(m_anPipe[1]);
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_IGN);
        WriteMuch(output);
      },
      ::testing::KilledBySignal(SIGPIPE), "^$");
}

// On a pipe a unit waits for more (a read of input that would wait flushes
// it, as the stream tests show end to end); Flush() hands it on.
TEST(OutputPipeTest, EndMessageKeepsEachUnitUntilFlushed) {
  int anPipe[2];
  ASSERT_EQ(pipe(anPipe), 0);
  COutput output(anPipe[1]);
  output << "first\n";
  output.EndMessage();
  pollfd ready = {anPipe[0], POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0);
  output.Flush();
  char achRead[16] = {};
  ASSERT_EQ(read(anPipe[0], achRead, sizeof achRead), 6);
  EXPECT_STREQ(achRead, "first\n");
  close(anPipe[0]);
  close(anPipe[1]);
}

#endif

}  // namespace
