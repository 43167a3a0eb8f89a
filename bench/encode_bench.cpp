// Encoding the generated message mixes, against copying the same output
// bytes with memcpy; and choosing the cheapest update of a page row, against
// comparing the two rows byte by byte.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_inputs.h"
#include "registration.h"
#include "summary_table.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/page/page_row_update.h"
#include "vellineutils/testing/allocation_counter.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;
typedef CKestVellineEncoder::PartialUpdatePiece Piece;

// One field of a message, as the encoder takes it.
struct SField {
  std::string strId;
  // Decides which of the encoder's calls Encode() makes. It can be true with no pieces at all, for
  // an empty partial update; strValue is used only when it is false.
  bool bPartial = false;
  std::string strValue;
  // Position and bytes of each piece. These strings own the bytes that vecEncoderPieces points to,
  // so they must not be moved or changed once those pointers are set.
  std::vector<std::pair<std::uint32_t, std::string>> vecPieces;
  std::vector<Piece> vecEncoderPieces;  // pointing into vecPieces, set once in place
};

// Collects the fields of a message.
class CFieldCollector : public CKestVellineDecoder {
 public:
  std::vector<SField> Collect(const std::vector<unsigned char>& vecMessage,
                              const CVellineParser& parser) {
    m_vecFields.clear();
    ParseInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), &parser);
    // Returned as a copy, since the next call clears the member and fills it again.
    return m_vecFields;
  }

 protected:
  void OnFieldId(const std::string& strFieldId) override {
    // Opens a new field. The value events below write to the last element, so they rely on the
    // identifier being reported before its value.
    m_vecFields.emplace_back();
    m_vecFields.back().strId = strFieldId;
  }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    m_vecFields.back().strValue.assign(pData, pData + nLength);
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    m_vecFields.back().bPartial = true;
    // Called once per piece, so the pieces of a field gather in the order in which the decoder
    // reports them. The bytes are copied, so the field does not depend on the message buffer.
    m_vecFields.back().vecPieces.emplace_back(nPosition, std::string(pData, pData + nLength));
  }
  void OnFieldEmptyPartialUpdate() override { m_vecFields.back().bPartial = true; }

 private:
  std::vector<SField> m_vecFields;
};

// The fields of every message of a mix, and what the encoder writes for it.
struct SEncodeInput {
  std::vector<std::vector<SField>> vecMessages;
  std::vector<std::vector<unsigned char>> vecWritten;
};

// Used for every message in place of its own header; only the fields are taken over from the mix.
// The written bytes can therefore differ from the mix's, which is why CopyMix copies vecWritten
// and not the original messages.
const std::string c_strHeader = "ITEM";

// Writes one complete message and tells whether every step succeeded. Each encoder call stands on
// the left of &&, so a refused field does not keep the later ones, or EndInsert(), from being run.
bool Encode(CKestVellineEncoder& encoder, const std::vector<SField>& vecFields) {
  bool bAll = encoder.BeginInsert(c_strHeader);
  for (const SField& field : vecFields) {
    if (field.bPartial) {
      bAll = encoder.AddFieldPartialUpdate(
                 field.strId, field.vecEncoderPieces.data(),
                 static_cast<std::uint32_t>(field.vecEncoderPieces.size())) &&
             bAll;

    } else {
      bAll = encoder.AddFieldValue(field.strId,
                                   reinterpret_cast<const unsigned char*>(field.strValue.data()),
                                   static_cast<std::uint32_t>(field.strValue.size())) &&
             bAll;
    }
  }
  return encoder.EndInsert() && bAll;
}

const SEncodeInput& EncodeInput(const SMessageMix& mix) {
  static std::map<const SMessageMix*, SEncodeInput> s_mapInputs;
  // The entry is found by the mix's address, and a reference into a std::map stays valid when
  // other mixes are added, so callers may keep it through their loops.
  SEncodeInput& input = s_mapInputs[&mix];
  // A filled entry is returned at once, so the decoding and encoding below are done once per mix
  // and shared by CopyMix and EncodeMix.
  if (!input.vecMessages.empty()) return input;
  const CVellineParser parser = FeedParser();
  CFieldCollector collector;
  CKestVellineEncoder encoder(parser);
  for (const std::vector<unsigned char>& vecMessage : mix.vecMessages) {
    input.vecMessages.push_back(collector.Collect(vecMessage, parser));
  }
  // The pointers are set in a second pass, when every message has its final place. Setting them
  // while vecMessages still grows would be wrong: collecting returns a copy of the fields, whose
  // strings have their characters elsewhere.
  for (std::vector<SField>& vecFields : input.vecMessages) {
    for (SField& field : vecFields) {
      for (const auto& piece : field.vecPieces) {
        field.vecEncoderPieces.push_back(
            Piece{piece.first, reinterpret_cast<const unsigned char*>(piece.second.data()),
                  static_cast<std::uint32_t>(piece.second.size())});
      }
    }
    Encode(encoder, vecFields);
    // The encoder is used again for the next message, so its output is copied out before then.
    input.vecWritten.emplace_back(encoder.GetData(), encoder.GetData() + encoder.GetLength());
  }
  return input;
}

void ReportMix(benchmark::State& state, const SMessageMix& mix, std::uint64_t nBytes) {
  const std::uint64_t nFields =
      static_cast<std::uint64_t>(state.iterations()) * mix.nFields / mix.vecMessages.size();
  ReportSizes(state, nBytes, nFields);
}

void CopyMix(benchmark::State& state, const SMessageMix* pMix) {
  const SEncodeInput& input = EncodeInput(*pMix);
  // Holds 16,384 bytes; every written message must fit, since the copy below does not check the
  // size.
  std::vector<unsigned char> vecBuffer(4096 * 4);
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  for (auto _ : state) {
    const std::vector<unsigned char>& vecWritten = input.vecWritten[i];
    std::memcpy(vecBuffer.data(), vecWritten.data(), vecWritten.size());
    // Together with ClobberMemory() this makes the compiler treat the copied bytes as read, so
    // that it cannot drop the memcpy, whose result nothing else uses.
    benchmark::DoNotOptimize(vecBuffer.data());
    benchmark::ClobberMemory();
    nBytes += vecWritten.size();
    if (++i == input.vecWritten.size()) i = 0;
  }
  ReportMix(state, *pMix, nBytes);
}

void EncodeMix(benchmark::State& state, const SMessageMix* pMix) {
  const SEncodeInput& input = EncodeInput(*pMix);
  CKestVellineEncoder encoder(FeedParser());
  // Encodes the whole mix once before counting, so that buffers that grow to the largest message
  // do so outside the measured loop.
  for (const std::vector<SField>& vecFields : input.vecMessages) Encode(encoder, vecFields);
  std::size_t i = 0;
  std::uint64_t nBytes = 0;
  bool bAll = true;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    bAll = Encode(encoder, input.vecMessages[i]) && bAll;
    benchmark::DoNotOptimize(encoder.GetData());
    // Counts the bytes written, as CopyMix does, so that both benchmarks report their rate over
    // the same output.
    nBytes += encoder.GetLength();
    if (++i == input.vecMessages.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  if (!bAll) state.SkipWithError("a field was refused");
  ReportMix(state, *pMix, nBytes);
  ReportAllocations(state, nAllocations);
}

// Pairs of page rows: a legal row and the same row with one to four short
// changes (prices ticking), so that most choices are pieces.
const std::vector<std::pair<std::string, std::string>>& RowPairs() {
  static const std::vector<std::pair<std::string, std::string>> s_vecPairs = [] {
    std::vector<std::pair<std::string, std::string>> vecPairs;
    // The fixed seed gives the same sequence of numbers in each run, so the pairs stay the same as
    // long as the rows do.
    std::mt19937 random(64);
    for (const std::string& strRow : LegalRows()) {
      std::string strNew = strRow;
      for (unsigned k = 1 + random() % 4; k > 0; --k) {
        const std::size_t nAt = random() % 60;
        // The bound is drawn anew before each column: the first column is always changed, a fifth
        // never. The furthest start, 59, reaches column 62 at most, which lies within a row of 64
        // bytes. A new digit may equal the old character, so a change can leave a column as it
        // was.
        for (std::size_t j = nAt; j < nAt + 1 + random() % 4; ++j) {
          strNew[j] = static_cast<char>('0' + random() % 10);
        }
      }
      vecPairs.emplace_back(strRow, strNew);
    }
    return vecPairs;
  }();
  return s_vecPairs;
}

// The baseline: the columns in which the rows differ, counted.
void CompareRows(benchmark::State& state) {
  const auto& vecPairs = RowPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& strOld = vecPairs[i].first;
    const std::string& strNew = vecPairs[i].second;
    std::uint32_t nChanged = 0;
    // Runs over the new row and reads the old one at the same index, so both rows of a pair must
    // have the same length. They do, as RowPairs() only overwrites characters.
    for (std::size_t k = 0; k < strNew.size(); ++k) nChanged += strOld[k] != strNew[k];
    benchmark::DoNotOptimize(nChanged);
    if (++i == vecPairs.size()) i = 0;
  }
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * 64);
}

void ChooseRowUpdates(benchmark::State& state) {
  const auto& vecPairs = RowPairs();
  const CKestVellineEncoder encoder(FeedParser());
  CPageRowUpdate update;
  // One untimed pass over all pairs lets the update object reach its working size before the
  // allocations are counted.
  for (const auto& pair : vecPairs) {
    update.Choose(encoder, reinterpret_cast<const unsigned char*>(pair.first.data()), 64,
                  reinterpret_cast<const unsigned char*>(pair.second.data()), 64, true);
  }
  std::size_t i = 0;
  std::uint64_t nPieces = 0;
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (auto _ : state) {
    const auto& pair = vecPairs[i];
    update.Choose(encoder, reinterpret_cast<const unsigned char*>(pair.first.data()), 64,
                  reinterpret_cast<const unsigned char*>(pair.second.data()), 64, true);
    // Adds 1 when the choice was pieces. One such choice in the whole run is enough for the check
    // after the loop, which guards against measuring only the other kinds of update.
    nPieces += update.GetKind() == CPageRowUpdate::ePieces;
    if (++i == vecPairs.size()) i = 0;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  if (nPieces == 0) state.SkipWithError("no row was updated by pieces");
  ReportSizes(state, static_cast<std::uint64_t>(state.iterations()) * 64);
  ReportAllocations(state, nAllocations);
}

void AddMix(const char* szMix, const char* szLabel, const SMessageMix* pMix, double dMaxRatio) {
  const std::string strBase = std::string("encode/") + szMix;
  // The pointer is kept for the later run, so the mix must outlive this call. EncodeInput() also
  // uses that address as its key.
  Register(strBase + "/memcpy_baseline", CopyMix, pMix);
  Register(strBase + "/encode", EncodeMix, pMix);
  AddRow({std::string("Encode ") + szLabel, strBase + "/encode", "message",
          strBase + "/memcpy_baseline", dMaxRatio, 0});
}

}  // namespace

void RegisterEncodeBenchmarks() {
  // Every value is read back with the parser before it is kept, so encoding
  // costs some hundred times a copy of its output; the targets keep it there.
  AddMix("quote", "quote mix (about 12 fields of 3-15 bytes)", &QuoteMix(), 150);
  AddMix("page", "page mix (14 rows of 64 bytes)", &PageMix(), 450);
  Register("page_row_update/compare_baseline", CompareRows);
  Register("page_row_update/choose", ChooseRowUpdates);
  // Both benchmarks go through the same pairs, one per iteration, so the ratio of their times
  // compares the work done on the same rows.
  AddRow({"Cheapest update of a page row of 64 bytes", "page_row_update/choose", "row",
          "page_row_update/compare_baseline", 60, 0});
}

}  // namespace velline_bench
