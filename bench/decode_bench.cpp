// Decoding insert messages, against one pass over the same bytes that only
// tells separators from other bytes.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/testing/allocation_counter.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;

// Events that only add up what they receive, as cheaply as an event can be.
class CSummingDecoder : public CKestVellineDecoder {
 public:
  // The result is what ParseInsert() returns; the events below run inside that call, once the
  // message is taken apart. DecodeMix needs both: a false result or too few counted fields fails
  // the benchmark.
  bool Decode(const std::vector<unsigned char>& vecMessage, const CVellineParser& parser) {
    return ParseInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), &parser);
  }

  // DecodeMix sets this back to 0 after its warm-up pass, because it is compared with the number
  // of fields expected from the timed loop. m_nSum is not reset: it exists only so that the work
  // of the events has a visible result.
  std::uint64_t m_nFields = 0;
  std::uint64_t m_nSum = 0;

 protected:
  // Fields are counted here and not in the value events, since a single field can bring several
  // partial updates, one for each piece, but has one identifier.
  void OnFieldId(const std::string& strFieldId) override {
    ++m_nFields;
    m_nSum += strFieldId.size();
  }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    m_nSum += nLength + pData[0];
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    m_nSum += nPosition + nLength + pData[0];
  }
};

// The baseline: one pass that tells the separators FS, GS, RS and US from
// other bytes and notes where each section ends, the least that any decoder
// of the format must do with every byte.
std::uint32_t SplitSections(const unsigned char* pData, std::size_t nLength) {
  // The sum of the section lengths depends on every separator's position, so the pass cannot be
  // shortened. For the bytes A B US C RS it adds 2 at index 2 and 1 at index 4, giving 3. Bytes
  // after the last separator add nothing.
  std::uint32_t nSum = 0;
  std::size_t nStart = 0;
  for (std::size_t i = 0; i < nLength; ++i) {
    if (pData[i] >= 0x1C && pData[i] <= 0x1F) {
      nSum += static_cast<std::uint32_t>(i - nStart);
      nStart = i + 1;
    }
  }
  return nSum;
}

// Per message, cycling through the mix: the bytes gone through, and the
// fields (the mix's average per message).
void ReportMix(benchmark::State& state, const SMessageMix& mix, std::uint64_t nBytes) {
  // Multiplying before dividing keeps the fraction of the average. With 1,250 fields in 100
  // messages, 250 iterations give 250 * 1250 / 100 = 3125 fields; dividing first would give 12 per
  // message and 3000 in all. The mix must hold at least one message.
  const std::uint64_t nFields =
      static_cast<std::uint64_t>(state.iterations()) * mix.nFields / mix.vecMessages.size();
  ReportSizes(state, nBytes, nFields);
}

void SplitMix(benchmark::State& state, const SMessageMix* pMix) {
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  for (auto _ : state) {
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    benchmark::DoNotOptimize(SplitSections(vecMessage.data(), vecMessage.size()));
    nBytes += vecMessage.size();
    if (++i == pMix->vecMessages.size()) i = 0;
  }
  ReportMix(state, *pMix, nBytes);
}

// The pull reader alone: every field's identifier and raw value, in place.
void ReadMix(benchmark::State& state, const SMessageMix* pMix) {
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  std::uint64_t nSum = 0;
  // Read directly before the loop, and again directly after it, so that the allocations made by
  // the reporting calls are not charged to the reader.
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    insert_format::CInsertReader reader(vecMessage.data(), vecMessage.size());
    for (const insert_format::SInsertField& field : reader) {
      nSum += field.id.size() + field.value.size();
    }
    // The fault is asked for after the loop over the fields, when the reader has gone as far as it
    // can in the message.
    if (reader.Fault()) state.SkipWithError("a message did not read");
    nBytes += vecMessage.size();
    if (++i == pMix->vecMessages.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  benchmark::DoNotOptimize(nSum);
  ReportMix(state, *pMix, nBytes);
  ReportAllocations(state, nAllocations);
}

void DecodeMix(benchmark::State& state, const SMessageMix* pMix, bool bLogging) {
  const CVellineParser parser = FeedParser();
  CSummingDecoder decoder;
  decoder.EnableProtocolLogging(bLogging);
  for (const std::vector<unsigned char>& vecMessage : pMix->vecMessages) {
    decoder.Decode(vecMessage, parser);  // warms the decoder's buffers
  }
  decoder.m_nFields = 0;
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  bool bAllDecoded = true;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    // Decode() stands on the left of && so that it runs for every message, even after one has
    // failed.
    bAllDecoded = decoder.Decode(vecMessage, parser) && bAllDecoded;
    // Asked for with logging off as well, so that the two variants differ only in the logging
    // switch.
    benchmark::DoNotOptimize(decoder.GetProtocolLogs());
    nBytes += vecMessage.size();
    if (++i == pMix->vecMessages.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  benchmark::DoNotOptimize(decoder.m_nSum);
  // Only complete rounds through the mix have a known number of fields. With 100 messages, 250
  // iterations make 2 rounds, so at least twice the mix's fields must have been counted; the 50
  // messages left over can only add to that, hence the comparison with "less than".
  const std::uint64_t nRounds =
      static_cast<std::uint64_t>(state.iterations()) / pMix->vecMessages.size();
  if (!bAllDecoded || decoder.m_nFields < nRounds * pMix->nFields) {
    state.SkipWithError("a message did not decode");
  }
  ReportMix(state, *pMix, nBytes);
  ReportAllocations(state, nAllocations);
}

void AddMix(const char* szMix, const char* szLabel, const SMessageMix* pMix, double dMaxRatio,
            double dMaxReadRatio) {
  // The same base name builds the registered names and the names in the table rows, so the two
  // must be changed together. All three rows are measured against the split baseline of the same
  // mix.
  const std::string strBase = std::string("decode/") + szMix;
  Register(strBase + "/split_baseline", SplitMix, pMix);
  Register(strBase + "/logging_off", DecodeMix, pMix, false);
  Register(strBase + "/logging_on", DecodeMix, pMix, true);
  Register(strBase + "/pull_reader", ReadMix, pMix);
  AddRow({std::string("Decode ") + szLabel + ", protocol logging off", strBase + "/logging_off",
          "message", strBase + "/split_baseline", dMaxRatio, 0});
  AddRow({std::string("Decode ") + szLabel + ", protocol logging on", strBase + "/logging_on",
          "message", strBase + "/split_baseline", -1, 0});
  AddRow({std::string("Read ") + szLabel + " with the pull reader", strBase + "/pull_reader",
          "message", strBase + "/split_baseline", dMaxReadRatio, 0});
}

}  // namespace

void RegisterDecodeBenchmarks() {
  AddMix("quote", "quote mix (about 12 fields of 3-15 bytes)", &QuoteMix(), 3.5, 1.5);
  AddMix("page", "page mix (14 rows of 64 bytes)", &PageMix(), 2.5, -1);
}

}  // namespace velline_bench
