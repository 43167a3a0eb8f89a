// Checking insert messages with the insert checker, against decoding them:
// the checker decodes each message and judges every field it gets.
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/check/insert_checker.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/validation/validation.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;

// Yields each field of the mix: identifier and value.
template <typename Fn>
void ForEachField(const SMessageMix& mix, Fn fnField) {
  for (const std::vector<unsigned char>& vecMessage : mix.vecMessages) {
    std::size_t i = 0;
    while (i < vecMessage.size() && vecMessage[i] != 0x1E) ++i;
    while (i < vecMessage.size() && vecMessage[i] == 0x1E) {
      std::size_t nUs = i + 1;
      while (vecMessage[nUs] != 0x1F) ++nUs;
      std::size_t nEnd = nUs + 1;
      while (vecMessage[nEnd] != 0x1E && vecMessage[nEnd] != 0x1C) ++nEnd;
      fnField(std::string(vecMessage.begin() + i + 1, vecMessage.begin() + nUs),
              std::string(vecMessage.begin() + nUs + 1, vecMessage.begin() + nEnd));
      i = nEnd;
    }
  }
}

// The mix's own dictionary, as a client's fits its feed: each FID has the
// first type of integer, price, date and time with seconds that accepts
// every value the mix gives it, else alphanumeric; so every value is valid
// and each is judged by its type's check.
struct SQuoteCheck {
  std::unique_ptr<CAppendixA> spDictionary;
  std::unique_ptr<CAppendixP> spPartialList;
};

const SQuoteCheck& QuoteCheck() {
  static const SQuoteCheck s_check = [] {
    const EAppendix_AType c_aeTypes[] = {eInteger, ePrice, eDate, eTimeSeconds};
    std::map<std::string, std::vector<EAppendix_AType>> mapTypes;
    ForEachField(QuoteMix(), [&](const std::string& strId, const std::string& strValue) {
      auto found = mapTypes.find(strId);
      if (found == mapTypes.end()) {
        found = mapTypes
                    .emplace(strId, std::vector<EAppendix_AType>(std::begin(c_aeTypes),
                                                                 std::end(c_aeTypes)))
                    .first;
      }
      std::vector<EAppendix_AType>& vecTypes = found->second;
      for (auto it = vecTypes.begin(); it != vecTypes.end();) {
        int nCode = 0;
        it = IsValidValue(strValue, *it, nCode) ? it + 1 : vecTypes.erase(it);
      }
    });
    // Read from no file: the dictionary holds the mix's fields alone.
    CAppendixA::UseCustomFileName("no appendix_a");
    CAppendixP::UseCustomFileName("no appendix_p");
    SQuoteCheck check{std::make_unique<CAppendixA>(), std::make_unique<CAppendixP>()};
    CAppendixA::UseCustomFileName("appendix_a");
    CAppendixP::UseCustomFileName("appendix_p");
    for (const auto& field : mapTypes) {
      Appendix_AItem item;
      item.strName = "QUOTE_" + field.first;
      item.strDDEName = item.strName;
      item.nFid = std::stoi(field.first);
      item.eFieldType = field.second.empty() ? eAlphanumeric : field.second.front();
      item.nFieldLength = 17;
      check.spDictionary->AddItem(item);
    }
    return check;
  }();
  return s_check;
}

void CheckMix(benchmark::State& state, const SMessageMix* pMix) {
  const CVellineParser parser = FeedParser();
  const SQuoteCheck& check = QuoteCheck();
  CInsertChecker checker(*check.spDictionary, *check.spPartialList);
  for (const std::vector<unsigned char>& vecMessage : pMix->vecMessages) {
    // Warms the checker's buffers.
    checker.CheckInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), parser);
  }
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  std::size_t nProblems = 0;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    const std::vector<unsigned char>& vecMessage = pMix->vecMessages[i];
    checker.CheckInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), parser);
    nProblems += checker.GetProblems().size();
    nBytes += vecMessage.size();
    if (++i == pMix->vecMessages.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  if (nProblems != 0) state.SkipWithError("a field of the mix was found wrong");
  ReportSizes(
      state, nBytes,
      static_cast<std::uint64_t>(state.iterations()) * pMix->nFields / pMix->vecMessages.size());
  ReportAllocations(state, nAllocations);
}

}  // namespace

void RegisterCheckBenchmarks() {
  Register("check/quote", CheckMix, &QuoteMix());
  AddRow({"Check quote mix (decoded, every field judged by its type and length)", "check/quote",
          "message", "decode/quote/logging_off", 1.5, 0});
}

}  // namespace velline_bench
