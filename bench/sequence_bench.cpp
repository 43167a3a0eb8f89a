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
}

}  // namespace velline_bench
