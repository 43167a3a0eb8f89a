// Applying the page mix to record images, as a subscriber's cache does,
// against decoding the same messages into events that only add up what they
// receive (the decode benchmark's figure).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/page/record_image.h"
#include "vellineutils/testing/allocation_counter.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;

// The generated dictionary, whose FIDs 1 to 14 are the rows of a 64x14 page
// (the identifiers of the page mix). The file name is set here, since other
// benchmarks of the same process name files that do not exist.
const CAppendixA& Dictionary() {
  static const std::unique_ptr<CAppendixA> s_pDictionary = [] {
    CMarketDataConfigurationFile::Setup(MarketDataDirectory());
    CAppendixA::UseCustomFileName("appendix_a");
    return std::make_unique<CAppendixA>();
  }();
  return *s_pDictionary;
}

// One image per message of the mix (each has a record of its own), warmed
// by one round; then message after message, each applied to its record.
void ApplyMix(benchmark::State& state, const SMessageMix* pMix) {
  const CVellineParser parser = FeedParser();
  std::vector<CRecordImage> vecImages;
  for (std::size_t i = 0; i < pMix->vecMessages.size(); ++i) {
    vecImages.emplace_back(Dictionary());
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    vecImages.back().ApplyInsert(vecMessage.data(), std::uint32_t(vecMessage.size()), parser);
  }
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  bool bAllApplied = true;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    bAllApplied =
        vecImages[i].ApplyInsert(vecMessage.data(), std::uint32_t(vecMessage.size()), parser) &&
        bAllApplied;
    nBytes += vecMessage.size();
    if (++i == pMix->vecMessages.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  for (const CRecordImage& image : vecImages) {
    if (!image.GetPage() || image.GetFields().size() != 14) bAllApplied = false;
  }
  if (!bAllApplied) state.SkipWithError("a message was not applied to its page");
  const std::uint64_t nFields =
      static_cast<std::uint64_t>(state.iterations()) * pMix->nFields / pMix->vecMessages.size();
  ReportSizes(state, nBytes, nFields);
  ReportAllocations(state, nAllocations);
}

}  // namespace

void RegisterImageBenchmarks() {
  Register("record_image/page/apply", ApplyMix, &PageMix());
  AddRow({"Apply the page mix (14 rows of 64 bytes) to record images", "record_image/page/apply",
          "message", "decode/page/logging_off", 1.5, 0});
}

}  // namespace velline_bench
