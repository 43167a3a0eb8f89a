// Running out of memory while a configuration file is read: each allocation
// of a reading fails in turn, and every reading either raises std::bad_alloc
// (a holder left empty, so that the next use reads the file anew) or holds
// the whole file. None passes for a shorter file or for a missing one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <set>
#include <string>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/norv/log_sink.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using velline_testing::AllocationCount;
using velline_testing::FailNthAllocation;

// Runs `fnRead` with its first, second, ... allocation failing, until a run
// makes fewer allocations than the one that was to fail; `fnCheck` judges
// each run by whether it raised std::bad_alloc.
void FailEachAllocation(const std::function<void()>& fnRead,
                        const std::function<void(bool bRaised)>& fnCheck) {
  for (std::uint64_t nNth = 1;; ++nNth) {
    SCOPED_TRACE("allocation " + std::to_string(nNth));
    const std::uint64_t nBefore = AllocationCount();
    bool bRaised = false;
    FailNthAllocation(nNth);
    try {
      fnRead();
    } catch (const std::bad_alloc&) {
      bRaised = true;
    }
    FailNthAllocation(0);
    const bool bReached = AllocationCount() - nBefore >= nNth;
    fnCheck(bRaised);
    if (!bReached) return;
  }
}

class OutOfMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
    CMarketDataConfigurationFile::Setup(m_dir.Path());
  }
  void TearDown() override { norv::SetLogSink(norv::LogSink()); }

  velline_testing::TempDir m_dir;
};

// 52 fields with a comment of 5,000 bytes at line 31, longer than any line
// before it.
std::string DictionaryText() {
  std::string strText;
  for (int nFid = 1; nFid <= 52; ++nFid) {
    if (nFid == 31) strText += "!" + std::string(4999, 'c') + "\n";
    const std::string strFid = std::to_string(nFid);
    strText += "F" + strFid + " \"F " + strFid + "\" " + strFid + " NULL INTEGER 12\n";
  }
  return strText;
}

std::size_t FieldCount(const CAppendixA& dictionary) {
  std::size_t nCount = 0;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) ++nCount;
  return nCount;
}

TEST_F(OutOfMemoryTest, TheDictionaryIsWholeOrNotThere) {
  m_dir.Write("appendix_a", DictionaryText());
  typedef norv::NorvSingleton<CAppendixA> Holder;
  FailEachAllocation([] { Holder::Instance(); },
                     [](bool bRaised) {
                       // A holder left empty reads the file again.
                       EXPECT_EQ(FieldCount(*Holder::Instance()), 52u) << bRaised;
                       Holder::DestroyInstance();
                     });
}

std::set<std::string> NamesOf(const CAppendixP& list) {
  std::set<std::string> setNames;
  for (auto it = list.Begin(); it != list.End(); ++it) setNames.insert(it->first);
  return setNames;
}

TEST_F(OutOfMemoryTest, ARereadingOfThePartialListIsWholeOrRaises) {
  m_dir.Write("appendix_p", "RA\n" + std::string(300, 'R') + "\nRC\n");
  const std::set<std::string> setWhole = {"RA", std::string(300, 'R'), "RC"};
  CAppendixP list;
  FailEachAllocation(
      [&list] { EXPECT_TRUE(list.ParseFile()) << "a reading that failed for want of memory"; },
      [&](bool bRaised) {
        if (!bRaised) {
          EXPECT_EQ(NamesOf(list), setWhole);
        }
        EXPECT_TRUE(list.ParseFile());
        EXPECT_EQ(NamesOf(list), setWhole);
      });
}

}  // namespace
