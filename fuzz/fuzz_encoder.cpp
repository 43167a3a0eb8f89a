// Fuzz target: CKestVellineEncoder with arbitrary control bytes and fields.
// The input's first five bytes are the control bytes (one-byte CSI,
// two-byte CSI, P, R); the sixth chooses the CSI form (bit 0), switches
// compression off (bit 1) and chooses a page row instead of fields (bit 2);
// the rest is the header and the fields, or the old row and the changes
// that make the new one (a count, then per change an offset and a text;
// bit 3 adds a column to the new row). Texts are
// read as a token count and tokens: 0xF9 to 0xFD stand for the five control
// bytes, 0xFE for a run (count, byte), 0xFF for the next byte as it is, any
// other byte for itself. A field starts with a kind byte (bit 0: pieces;
// bits 1 to 3: how many) and its identifier; a piece with its position.
//
// Properties:
//  - every insert the encoder ends decodes, with the same parser, to exactly
//    the fields it accepted, in order;
//  - every refusal is one of the cases the format demands, judged from the
//    field and the dialect alone, leaves the message as it was and comes
//    with a text; a refusal for length states the length the encoder
//    reports, over 479;
//  - every accepted field takes the bytes that the encoder reports, written
//    plainly wherever a terminator is a digit;
//  - a page row's update costs the fewest bytes any pieces or the full row
//    can take, and is written in that many bytes and decodes to the new row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/testing/encoder_round_trip.h"
#include "vellineutils/testing/row_update_check.h"

namespace {

using feed_testing::DialectBytes;
using feed_testing::FieldSpec;

class FieldReader {
 public:
  FieldReader(velline_fuzz::FuzzInput& input, const DialectBytes& dialect)
      : m_input(input), m_dialect(dialect) {}

  bool AtEnd() const { return m_input.RestSize() == 0; }

  // A count byte; 0xFF adds twice the next byte, for texts over the limits.
  std::uint32_t Count() {
    const std::uint32_t nCount = m_input.TakeByte();
    return nCount == 0xFF ? nCount + 2u * m_input.TakeByte() : nCount;
  }

  std::string Text() {
    const unsigned char achControl[] = {m_dialect.chOneByteCSI, m_dialect.chTwoByteCSI1,
                                        m_dialect.chTwoByteCSI2, m_dialect.chPositionTerminator,
                                        m_dialect.chRepeatTerminator};
    std::string strText;
    for (std::uint32_t n = Count(); n > 0 && !AtEnd(); --n) {
      const std::uint8_t chToken = m_input.TakeByte();
      if (chToken >= 0xF9 && chToken <= 0xFD) {
        strText += static_cast<char>(achControl[chToken - 0xF9]);
      } else if (chToken == 0xFE) {
        const std::uint32_t nRun = Count();
        strText.append(nRun, static_cast<char>(m_input.TakeByte()));
      } else if (chToken == 0xFF) {
        strText += static_cast<char>(m_input.TakeByte());
      } else {
        strText += static_cast<char>(chToken);
      }
    }
    return strText;
  }

  // A page row of at most 160 bytes, without separators.
  std::string Row() {
    std::string strRow = Text().substr(0, 160);
    for (char& ch : strRow) {
      if (ch >= 0x1C && ch <= 0x1F) ch = ' ';
    }
    return strRow;
  }

  // The old row with changes: each an offset and the text written there.
  std::string Changed(const std::string& strOld) {
    std::string strNew = strOld;
    for (std::uint32_t n = m_input.TakeByte() % 8; n > 0 && !AtEnd() && !strNew.empty(); --n) {
      const std::size_t nAt = m_input.TakeByte() % strNew.size();
      const std::string strText = Row();
      strNew.replace(nAt, std::min(strText.size(), strNew.size() - nAt),
                     strText.substr(0, strNew.size() - nAt));
    }
    return strNew;
  }

  FieldSpec Field() {
    const std::uint8_t chKind = m_input.TakeByte();
    FieldSpec field;
    field.strId = Text();
    field.bPartial = (chKind & 1) != 0;
    if (!field.bPartial) {
      field.strValue = Text();
      return field;
    }
    for (unsigned k = (chKind >> 1) & 7; k > 0 && !AtEnd(); --k) {
      const std::uint32_t nPosition = m_input.TakeByte() % 110;
      field.vecPieces.emplace_back(nPosition, Text());
    }
    return field;
  }

 private:
  velline_fuzz::FuzzInput& m_input;
  const DialectBytes& m_dialect;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  static const bool s_bQuiet = [] {
    norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
    return true;
  }();
  (void)s_bQuiet;
  velline_fuzz::FuzzInput input(pData, nSize);
  DialectBytes dialect;
  dialect.chOneByteCSI = input.TakeByte();
  dialect.chTwoByteCSI1 = input.TakeByte();
  dialect.chTwoByteCSI2 = input.TakeByte();
  dialect.chPositionTerminator = input.TakeByte();
  dialect.chRepeatTerminator = input.TakeByte();
  const std::uint8_t chFlags = input.TakeByte();
  dialect.bTwoByteCSI = (chFlags & 1) != 0;

  FieldReader reader(input, dialect);
  if ((chFlags & 4) != 0) {
    const std::string strOld = reader.Row();
    const std::string strNew = reader.Changed(strOld) + ((chFlags & 8) != 0 ? "." : "");
    CKestVellineEncoder encoder(dialect.Parser());
    encoder.SetCompression((chFlags & 2) == 0);
    const std::string strFailure = feed_testing::CheckRowUpdate(encoder, dialect, strOld, strNew);
    if (!strFailure.empty()) {
      std::fprintf(stderr, "%s\n", velline_fuzz::Escaped(strFailure).c_str());
      VELLINE_FUZZ_CHECK(strFailure.empty());
    }
    return 0;
  }
  const std::string strHeader = reader.Text();
  std::vector<FieldSpec> vecFields;
  while (!reader.AtEnd() && vecFields.size() < 16) vecFields.push_back(reader.Field());

  CKestVellineEncoder encoder(dialect.Parser());
  encoder.SetCompression((chFlags & 2) == 0);
  // Twice on one encoder: the second message reuses the first one's buffer.
  for (int nPass = 0; nPass < 2; ++nPass) {
    const std::string strFailure =
        feed_testing::CheckRoundTrip(encoder, dialect, strHeader, vecFields);
    if (!strFailure.empty()) {
      std::fprintf(stderr, "%s\n", velline_fuzz::Escaped(strFailure).c_str());
      VELLINE_FUZZ_CHECK(strFailure.empty());
    }
  }
  return 0;
}
