// Loading the field dictionary, against reading the same bytes line by line
// with nothing else done, and the lookups on the loaded dictionary.
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/partial/appendix_p.h"

namespace velline_bench {
namespace {

// A stream buffer over text held elsewhere, so that no benchmark pays for a
// copy of the text into the stream.
class CViewBuffer : public std::streambuf {
 public:
  explicit CViewBuffer(const std::string& strText) {
    // setg() takes non-const pointers, but the class has no put area and overrides nothing, so the
    // text is only read. When the get area is used up, the inherited underflow() reports the end
    // of the file. The string must outlive the buffer and stay unchanged, and seeking fails, as
    // the inherited functions do not support it.
    char* pBegin = const_cast<char*>(strText.data());
    setg(pBegin, pBegin, pBegin + strText.size());
  }
};

// The baseline: every line through std::getline, the empty ones counted out.
std::size_t CountLines(std::istream& stream) {
  std::size_t nLines = 0;
  // One string serves all lines, so its capacity is reused and the baseline does not pay for an
  // allocation per line. The text "A", an empty line and "B" counts as 2, with or without a line
  // end after "B".
  std::string strLine;
  while (std::getline(stream, strLine)) {
    if (!strLine.empty()) ++nLines;
  }
  return nLines;
}

// A dictionary that has not read anything yet: its constructor looks for a
// file that does not exist, so that ParseFile(stream) may still read.
std::unique_ptr<CAppendixA> UnreadDictionary() {
  // The file name is set on the class, not on one object, and stays set after this function
  // returns. Code that wants to read the real file must set its name again, as
  // ParseFileFromDirectory does.
  CAppendixA::UseCustomFileName("no-such-appendix_a");
  return std::make_unique<CAppendixA>();
}

// A sample, not a full comparison: the first name and the last FID of the generated lists must be
// known. Looking up one by name and the other by FID tests both ways into the dictionary.
bool HoldsAllFields(const CAppendixA& dictionary) {
  return dictionary.FieldExists(DictionaryNames().front()) &&
         dictionary.FieldExists(DictionaryFids().back());
}

void GetlineFromMemory(benchmark::State& state) {
  const std::string& strText = DictionaryText();
  for (auto _ : state) {
    // A stream is used up by one pass, so each iteration needs a new one. Setting it up copies no
    // text.
    CViewBuffer buffer(strText);
    std::istream stream(&buffer);
    benchmark::DoNotOptimize(CountLines(stream));
  }
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * strText.size());
}

void ParseFileFromMemory(benchmark::State& state) {
  const std::string& strText = DictionaryText();
  for (auto _ : state) {
    // Creating the empty dictionary and the stream is kept out of the time, as are the check and
    // the destruction below, so that the parsing alone is measured. A new dictionary is needed in
    // each iteration because the last one is already filled.
    state.PauseTiming();
    std::unique_ptr<CAppendixA> spDictionary = UnreadDictionary();
    CViewBuffer buffer(strText);
    std::istream stream(&buffer);
    state.ResumeTiming();
    benchmark::DoNotOptimize(spDictionary->ParseFile(stream));
    state.PauseTiming();
    if (!HoldsAllFields(*spDictionary)) state.SkipWithError("the dictionary lacks fields");
    spDictionary.reset();
    state.ResumeTiming();
  }
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * strText.size());
}

void GetlineFromFile(benchmark::State& state) {
  const std::string strPath = MarketDataDirectory() + "/appendix_a";
  for (auto _ : state) {
    std::ifstream file(strPath);
    benchmark::DoNotOptimize(CountLines(file));
  }
  // The size comes from the generated text and not from the file, so the reported rate is right
  // only while the file holds that same text.
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * DictionaryText().size());
}

// The constructor reads the file through ParseFile().
void ParseFileFromDirectory(benchmark::State& state) {
  CMarketDataConfigurationFile::Setup(MarketDataDirectory());
  for (auto _ : state) {
    // Benchmarks that ran earlier may have left the name of a file that does not exist, set by
    // UnreadDictionary(). The name must be right before the constructor runs, since the
    // constructor does the reading.
    CAppendixA::UseCustomFileName("appendix_a");
    std::unique_ptr<CAppendixA> spDictionary = std::make_unique<CAppendixA>();
    state.PauseTiming();
    if (!HoldsAllFields(*spDictionary)) state.SkipWithError("the dictionary file was not read");
    spDictionary.reset();
    state.ResumeTiming();
  }
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * DictionaryText().size());
}

// ---- lookups on one loaded dictionary

const CAppendixA& LoadedDictionary() {
  // Loaded on the first call and kept until the program ends. The lookup benchmarks call this
  // before their loops, so the load is never part of a lookup's time.
  static const std::unique_ptr<CAppendixA> s_spDictionary = [] {
    std::unique_ptr<CAppendixA> spDictionary = UnreadDictionary();
    CViewBuffer buffer(DictionaryText());
    std::istream stream(&buffer);
    spDictionary->ParseFile(stream);
    return spDictionary;
  }();
  return *s_spDictionary;
}

const CAppendixP& LoadedPartialList() {
  static const std::unique_ptr<CAppendixP> s_spList = [] {
    // As with the dictionary, the constructor must find no file, so that the list comes from the
    // generated text.
    CAppendixP::UseCustomFileName("no-such-appendix_p");
    auto spList = std::make_unique<CAppendixP>();
    CViewBuffer buffer(PartialListText());
    std::istream stream(&buffer);
    spList->ParseFile(stream);
    return spList;
  }();
  return *s_spList;
}

// Runs `fnLookup` on the keys in turn, one lookup per iteration; fails the
// benchmark when the lookups do not find what `nExpectedHits` says.
template <typename Key, typename Lookup>
void RunLookups(benchmark::State& state, const std::vector<Key>& vecKeys, Lookup fnLookup,
                std::size_t nExpectedHits) {
  // The keys must not be empty, as the first one is read without a check. A result counts as a hit
  // when it converts to true, so a FID, a length or a name size of 0 is a miss.
  std::size_t i = 0;
  std::size_t nHits = 0;
  for (auto _ : state) {
    const auto result = fnLookup(vecKeys[i]);
    benchmark::DoNotOptimize(result);
    nHits += static_cast<bool>(result);
    if (++i == vecKeys.size()) i = 0;
  }
  // Only full rounds through the keys are held against the expectation. With 1,000 keys of which
  // 500 should hit, 2,500 iterations make 2 rounds and need at least 1,000 hits; hits from the
  // unfinished third round only add to the count. More hits than expected do not fail the
  // benchmark.
  const std::size_t nRounds = static_cast<std::size_t>(state.iterations()) / vecKeys.size();
  if (nHits < nRounds * nExpectedHits) state.SkipWithError("a lookup missed");
}

// The pointers refer to the characters of the strings in DictionaryNames() and are valid only
// while those strings are neither changed nor destroyed.
std::vector<const char*> NamePointers() {
  std::vector<const char*> vecPointers;
  for (const std::string& strName : DictionaryNames()) vecPointers.push_back(strName.c_str());
  return vecPointers;
}

void LookupFidByZeroTerminatedName(benchmark::State& state) {
  const CAppendixA& dictionary = LoadedDictionary();
  // Built before the timed loop, so that each iteration passes a ready pointer and the cost of
  // collecting them is not measured.
  const std::vector<const char*> vecNames = NamePointers();
  RunLookups(
      state, vecNames, [&](const char* sz) { return dictionary.LookupFid(sz, true); },
      vecNames.size());
}

void LookupFidByStringName(benchmark::State& state) {
  const CAppendixA& dictionary = LoadedDictionary();
  RunLookups(
      state, DictionaryNames(),
      [&](const std::string& str) { return dictionary.LookupFid(str, true); },
      DictionaryNames().size());
}

void LookupLengthByFid(benchmark::State& state) {
  const CAppendixA& dictionary = LoadedDictionary();
  // Every FID is expected to hit, which requires a length other than 0 for each generated field.
  RunLookups(
      state, DictionaryFids(), [&](std::int32_t nFid) { return dictionary.LookupLength(nFid); },
      DictionaryFids().size());
}

void LookupNameByFid(benchmark::State& state) {
  const CAppendixA& dictionary = LoadedDictionary();
  RunLookups(
      state, DictionaryFids(),
      [&](std::int32_t nFid) { return dictionary.LookupName(nFid).size(); },
      DictionaryFids().size());
}

void IsPartialOnList(benchmark::State& state) {
  const CAppendixP& list = LoadedPartialList();
  // Half of the names asked for are on the list, so half the number of keys is the expected hits
  // per round. This way both the found and the not-found path are timed.
  RunLookups(
      state, PartialLookupNames(), [&](const std::string& str) { return list.IsPartial(str); },
      PartialLookupNames().size() / 2);
}

// ---- the FID index under FIDs of two shapes

const std::size_t c_nIndexedFids = 30000;

// Records with the FIDs first + k * step, named after their place.
std::vector<Appendix_AItem> RecordsWithFids(std::int32_t nFirst, std::int32_t nStep) {
  std::vector<Appendix_AItem> vecItems(c_nIndexedFids);
  for (std::size_t k = 0; k < vecItems.size(); ++k) {
    vecItems[k].strName = "F" + std::to_string(k);
    // The highest FID must fit in 32 signed bits. With first and step 65536 the last record, k =
    // 29999, gets 30000 * 65536 = 1,966,080,000, below the limit of 2,147,483,647.
    vecItems[k].nFid = nFirst + static_cast<std::int32_t>(k) * nStep;
    vecItems[k].eFieldType = eInteger;
    // The lengths run from 1 to 16 and start again, so that their sum is known in advance and
    // AddAndLookUpFids can check all lookups with one comparison.
    vecItems[k].nFieldLength = 1 + static_cast<std::int32_t>(k % 16);
  }
  return vecItems;
}

// Enters every record with AddItem into an empty dictionary, then looks each
// one up by FID.
void AddAndLookUpFids(benchmark::State& state, const std::vector<Appendix_AItem>* pItems) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts from an empty dictionary, because adding the same records to a filled
    // one would be different work.
    std::unique_ptr<CAppendixA> spDictionary = UnreadDictionary();
    state.ResumeTiming();
    for (const Appendix_AItem& item : *pItems) spDictionary->AddItem(item);
    std::int64_t nLengths = 0;
    for (const Appendix_AItem& item : *pItems) nLengths += spDictionary->LookupLength(item.nFid);
    benchmark::DoNotOptimize(nLengths);
    state.PauseTiming();
    // Each group of 16 records has lengths adding up to 16 * 17 / 2 = 136, and 30000 / 16 = 1875
    // groups give 255,000. The formula holds only while c_nIndexedFids is a multiple of 16; a
    // change of that number must keep this.
    if (nLengths != static_cast<std::int64_t>(c_nIndexedFids / 16 * (16 * 17 / 2))) {
      state.SkipWithError("a lookup missed");
    }
    spDictionary.reset();
    state.ResumeTiming();
  }
}

}  // namespace

void RegisterDictionaryBenchmarks() {
  Register("dictionary/getline_memory", GetlineFromMemory)->Unit(benchmark::kMillisecond);
  Register("dictionary/parse_stream", ParseFileFromMemory)->Unit(benchmark::kMillisecond);
  Register("dictionary/getline_file", GetlineFromFile)->Unit(benchmark::kMillisecond);
  Register("dictionary/parse_file", ParseFileFromDirectory)->Unit(benchmark::kMillisecond);
  AddRow({"Dictionary load, ParseFile(stream), 15,000 fields", "dictionary/parse_stream", "load",
          "dictionary/getline_memory", 3, -1});
  AddRow({"Dictionary load, ParseFile() from the file", "dictionary/parse_file", "load",
          "dictionary/getline_file", 3, -1});

  // Static because the benchmarks get only a pointer to the records and run after this function
  // has returned.
  static const std::vector<Appendix_AItem> s_vecConsecutive = RecordsWithFids(1, 1);
  // All these FIDs have the same low 16 bits, all zero, so an index that picked its place from
  // those bits alone would put every record in one place. The row below compares the time with
  // that of consecutive FIDs, where the low bits differ.
  static const std::vector<Appendix_AItem> s_vecSameLowBits = RecordsWithFids(65536, 65536);
  Register("fid_index/consecutive", AddAndLookUpFids, &s_vecConsecutive)
      ->Unit(benchmark::kMillisecond);
  Register("fid_index/multiples_of_65536", AddAndLookUpFids, &s_vecSameLowBits)
      ->Unit(benchmark::kMillisecond);
  AddRow({"AddItem and LookupLength, 30,000 consecutive FIDs", "fid_index/consecutive", "load", "",
          -1, -1});
  AddRow({"AddItem and LookupLength, 30,000 FIDs, multiples of 65536",
          "fid_index/multiples_of_65536", "load", "fid_index/consecutive", 1.5, -1});

  // One entry supplies both the registration and the table row, so the name in the row matches the
  // registered benchmark. The rows name no baseline.
  struct SLookup {
    const char* szName;
    const char* szLabel;
    void (*pfnRun)(benchmark::State&);
  };
  const SLookup aLookups[] = {
      {"lookup/fid_by_name_sz", "LookupFid by zero-terminated name", LookupFidByZeroTerminatedName},
      {"lookup/fid_by_name_string", "LookupFid by string name", LookupFidByStringName},
      {"lookup/length_by_fid", "LookupLength by FID", LookupLengthByFid},
      {"lookup/name_by_fid", "LookupName by FID", LookupNameByFid},
      {"lookup/is_partial", "IsPartial on a 1,000-name list (half held)", IsPartialOnList},
  };
  for (const SLookup& lookup : aLookups) {
    Register(lookup.szName, lookup.pfnRun);
    AddRow({lookup.szLabel, lookup.szName, "lookup", "", -1, -1});
  }
}

}  // namespace velline_bench
