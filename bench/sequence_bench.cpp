// The parser's two sequence operations on page rows, against copying the
// same bytes with memcpy.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"

namespace velline_bench {
namespace {

typedef std::vector<std::vector<unsigned char>> Rows;

// The partial rows as the decoder hands them to GetPartialUpdatePositions:
// with their repeat sequences expanded.
const Rows& ExpandedPartialRows() {
  static const Rows s_vecRows = [] {
    const CVellineParser parser = FeedParser();
    Rows vecRows;
    for (const std::vector<unsigned char>& vecRow : PartialRows()) {
      std::vector<unsigned char> vecExpanded;
      parser.ExpandCompressedOctets(vecRow.data(), static_cast<std::uint32_t>(vecRow.size()),
                                    vecExpanded);
      vecRows.push_back(vecExpanded);
    }
    return vecRows;
  }();
  return s_vecRows;
}

// Runs `fnWork` on the rows in turn, one row per iteration.
template <typename Work>
void RunRows(benchmark::State& state, const Rows& vecRows, Work fnWork) {
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  for (auto _ : state) {
    fnWork(vecRows[i]);
    nBytes += vecRows[i].size();
    if (++i == vecRows.size()) i = 0;
  }
  ReportSizes(state, nBytes);
}

void CopyRows(benchmark::State& state, const Rows* pRows) {
  unsigned char achCopy[1024];
  RunRows(state, *pRows, [&](const std::vector<unsigned char>& vecRow) {
    std::memcpy(achCopy, vecRow.data(), vecRow.size());
    benchmark::DoNotOptimize(achCopy);
    benchmark::ClobberMemory();
  });
}

void ExpandRows(benchmark::State& state) {
  const CVellineParser parser = FeedParser();
  std::vector<unsigned char> vecOctets;
  std::size_t nExpanded = 0;
  RunRows(state, CompressedRows(), [&](const std::vector<unsigned char>& vecRow) {
    parser.ExpandCompressedOctets(vecRow.data(), static_cast<std::uint32_t>(vecRow.size()),
                                  vecOctets);
    nExpanded += vecOctets.size();
    benchmark::ClobberMemory();
  });
  if (nExpanded != 64u * static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("a row did not expand to 64 bytes");
  }
}

void FindPositions(benchmark::State& state) {
  const CVellineParser parser = FeedParser();
  std::vector<CVellineParser::PartialUpdatePosition> vecPositions;
  std::size_t nPieces = 0;
  RunRows(state, ExpandedPartialRows(), [&](const std::vector<unsigned char>& vecRow) {
    vecPositions.clear();
    parser.GetPartialUpdatePositions(vecRow.data(), static_cast<std::uint32_t>(vecRow.size()),
                                     vecPositions);
    nPieces += vecPositions.size();
    benchmark::ClobberMemory();
  });
  if (nPieces < 2 * static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("a row did not give its pieces");
  }
}

// A value of `nLength` bytes that begins with a CSI and three digits (no
// position sequence, but every byte that a start-only test may look at) and
// holds its only position sequence at its end.
std::vector<unsigned char> ValueWithSequenceAtTheEnd(std::size_t nLength) {
  std::vector<unsigned char> vecValue(nLength, 'A');
  const unsigned char achStart[] = {0x1B, '[', '1', '2', '3'};
  const unsigned char achEnd[] = {0x1B, '[', '4', '2', '`'};
  std::memcpy(vecValue.data(), achStart, sizeof achStart);
  std::memcpy(vecValue.data() + nLength - sizeof achEnd, achEnd, sizeof achEnd);
  return vecValue;
}

// IsPartialUpdate at the start only, as a client asks it at one offset of a
// long buffer after another: its cost must not grow with the length.
void IsPartialUpdateAtStart(benchmark::State& state) {
  const CVellineParser parser = FeedParser();
  const std::vector<unsigned char> vecValue =
      ValueWithSequenceAtTheEnd(static_cast<std::size_t>(state.range(0)));
  const std::uint32_t nLength = static_cast<std::uint32_t>(vecValue.size());
  bool bAny = false;
  for (auto _ : state) {
    const unsigned char* pData = vecValue.data();
    benchmark::DoNotOptimize(pData);
    bAny = parser.IsPartialUpdate(pData, nLength, true) || bAny;
  }
  if (bAny || !parser.IsPartialUpdate(vecValue.data(), nLength, false)) {
    state.SkipWithError("the value was judged wrongly");
  }
}

}  // namespace

void RegisterSequenceBenchmarks() {
  Register("sequence/memcpy_compressed_rows", CopyRows, &CompressedRows());
  Register("sequence/expand_compressed_octets", ExpandRows);
  Register("sequence/memcpy_partial_rows", CopyRows, &ExpandedPartialRows());
  Register("sequence/get_partial_update_positions", FindPositions);
  AddRow({"ExpandCompressedOctets, compressed page rows", "sequence/expand_compressed_octets",
          "row", "sequence/memcpy_compressed_rows", -1, -1});
  AddRow({"GetPartialUpdatePositions, partial page rows", "sequence/get_partial_update_positions",
          "row", "sequence/memcpy_partial_rows", -1, -1});

  Register("sequence/is_partial_update_start_64B", IsPartialUpdateAtStart)->Arg(64);
  Register("sequence/is_partial_update_start_4MB", IsPartialUpdateAtStart)->Arg(4 << 20);
  AddRow({"IsPartialUpdate at the start only, 64-byte value",
          "sequence/is_partial_update_start_64B", "call", "", -1, -1});
  AddRow({"IsPartialUpdate at the start only, 4 MB value", "sequence/is_partial_update_start_4MB",
          "call", "sequence/is_partial_update_start_64B", 1.25, -1});
}

}  // namespace velline_bench
