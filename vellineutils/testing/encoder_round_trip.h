// Test helper shared by the encoder's property test and its fuzz target:
// fields given to an encoder, the events the decoder must report for the
// accepted ones, and an independent judgement of every refusal.
#ifndef VELLINEUTILS_TESTING_ENCODER_ROUND_TRIP_H_
#define VELLINEUTILS_TESTING_ENCODER_ROUND_TRIP_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/testing/recording_decoder.h"

namespace feed_testing {

// The control bytes of a dialect, as the parser is built from them.
struct DialectBytes {
  unsigned char chOneByteCSI;
  unsigned char chTwoByteCSI1;
  unsigned char chTwoByteCSI2;
  unsigned char chPositionTerminator;
  unsigned char chRepeatTerminator;
  bool bTwoByteCSI;

  CVellineParser Parser() const {
    CVellineParser parser(chOneByteCSI, chTwoByteCSI1, chTwoByteCSI2, chPositionTerminator,
                          chRepeatTerminator);
    parser.SetUseTwoByteCSI(bTwoByteCSI);
    return parser;
  }
  // The bytes that start every CSI of the form in force.
  unsigned char CSIFirst() const { return bTwoByteCSI ? chTwoByteCSI1 : chOneByteCSI; }
  // The CSI in force, as bytes.
  std::string CSI() const {
    return bTwoByteCSI ? std::string{char(chTwoByteCSI1), char(chTwoByteCSI2)}
                       : std::string(1, char(chOneByteCSI));
  }
  // Whether a partial update of `nPieces` pieces can be carried: P neither a
  // separator nor a digit (a reader that ends a sequence at a third digit
  // finds no position sequence then), no separator in the CSI, and with
  // several pieces P apart from R (else a later position sequence reads as
  // a repeat sequence).
  bool CarriesPieces(std::size_t nPieces) const {
    const auto bSeparator = [](unsigned char ch) { return ch >= 0x1C && ch <= 0x1F; };
    for (char ch : CSI()) {
      if (bSeparator(static_cast<unsigned char>(ch))) return false;
    }
    return !bSeparator(chPositionTerminator) && !IsDigitTerminator(chPositionTerminator) &&
           (nPieces <= 1 || chPositionTerminator != chRepeatTerminator);
  }
  static bool IsDigitTerminator(unsigned char ch) { return ch >= '0' && ch <= '9'; }
  bool HasDigitTerminator() const {
    return IsDigitTerminator(chPositionTerminator) || IsDigitTerminator(chRepeatTerminator);
  }
};

// A field to encode: a full value, or pieces (none: an empty partial update).
struct FieldSpec {
  std::string strId;
  bool bPartial = false;
  std::string strValue;
  std::vector<std::pair<std::uint32_t, std::string>> vecPieces;
};

inline bool HasSeparator(const std::string& strText) {
  for (unsigned char ch : strText) {
    if (ch >= 0x1C && ch <= 0x1F) return true;
  }
  return false;
}

inline const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

// The decoder's events for a field that was accepted.
inline void AppendExpectedEvents(const FieldSpec& field, std::vector<std::string>& vecEvents) {
  vecEvents.push_back("id:" + field.strId);
  if (!field.bPartial) {
    const std::string strValue = field.strValue.empty() ? std::string(1, '\0') : field.strValue;
    vecEvents.push_back("value:" + Printable(Bytes(strValue), std::uint32_t(strValue.size())));
  } else if (field.vecPieces.empty()) {
    vecEvents.push_back("empty");
  } else {
    for (const auto& piece : field.vecPieces) {
      vecEvents.push_back("piece:" + std::to_string(piece.first) + ":" +
                          Printable(Bytes(piece.second), std::uint32_t(piece.second.size())));
    }
  }
}

// Adds the field; returns whether it was accepted.
inline bool AddField(CKestVellineEncoder& encoder, const FieldSpec& field) {
  if (!field.bPartial) {
    return encoder.AddFieldValue(field.strId, Bytes(field.strValue),
                                 std::uint32_t(field.strValue.size()));
  }
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
  for (const auto& piece : field.vecPieces) {
    vecPieces.push_back({piece.first, Bytes(piece.second), std::uint32_t(piece.second.size())});
  }
  return encoder.AddFieldPartialUpdate(field.strId, vecPieces.data(),
                                       std::uint32_t(vecPieces.size()));
}

// The pieces written plainly, one position sequence (with as few digits as
// the position needs) and the data after it for each.
inline std::string PlainPieces(const FieldSpec& field, const DialectBytes& dialect) {
  std::string strWritten;
  for (const auto& piece : field.vecPieces) {
    strWritten += dialect.CSI() + std::to_string(piece.first) + char(dialect.chPositionTerminator) +
                  piece.second;
  }
  return strWritten;
}

// Whether the pieces written plainly read back, with the parser's
// operations in the decoder's order, as the pieces given.
inline bool PlainPiecesReadBack(const FieldSpec& field, const DialectBytes& dialect) {
  const CVellineParser parser = dialect.Parser();
  const std::string strWritten = PlainPieces(field, dialect);
  const auto nWritten = std::uint32_t(strWritten.size());
  if (HasSeparator(strWritten) || !parser.IsPartialUpdate(Bytes(strWritten), nWritten, false)) {
    return false;
  }
  std::vector<unsigned char> vecOctets;
  parser.ExpandCompressedOctets(Bytes(strWritten), nWritten, vecOctets);
  std::vector<CVellineParser::PartialUpdatePosition> vecPositions;
  parser.GetPartialUpdatePositions(vecOctets.data(), std::uint32_t(vecOctets.size()), vecPositions);
  if (vecPositions.size() != field.vecPieces.size()) return false;
  for (std::size_t k = 0; k < vecPositions.size(); ++k) {
    const CVellineParser::PartialUpdatePosition& position = vecPositions[k];
    const auto itBegin = vecOctets.begin();
    const std::string strDigits(itBegin + position.nPositionOffset,
                                itBegin + position.nPositionOffset + position.nPositionLength);
    const std::string strData(itBegin + position.nDataOffset,
                              itBegin + position.nDataOffset + position.nDataLength);
    if (position.nPositionLength == 0 || std::stoul(strDigits) != field.vecPieces[k].first ||
        strData != field.vecPieces[k].second) {
      return false;
    }
  }
  return true;
}

// Whether the refusal of `field` is one the format demands: the reason holds
// for the field as given. Judged from the field and the dialect alone.
inline bool IsDueRefusal(CKestVellineEncoder::ERefusal eRefusal, const FieldSpec& field,
                         const DialectBytes& dialect) {
  typedef CKestVellineEncoder E;
  const bool bBadId = HasSeparator(field.strId) || field.strId.size() > 111;
  if (eRefusal == E::eSeparatorInFieldId) return HasSeparator(field.strId);
  if (eRefusal == E::eFieldIdTooLong) return field.strId.size() > 111 && !HasSeparator(field.strId);
  if (bBadId) return false;  // a bad identifier is refused first
  const CVellineParser parser = dialect.Parser();
  if (!field.bPartial) {
    const std::string& strValue = field.strValue;
    const auto nLength = std::uint32_t(strValue.size());
    switch (eRefusal) {
      case E::eSeparatorInValue:
        return HasSeparator(strValue);
      case E::eValueReadAsPartialUpdate:
        return parser.IsPartialUpdate(Bytes(strValue), nLength, false);
      case E::eSequenceInData: {
        std::vector<unsigned char> vecOctets;
        parser.ExpandCompressedOctets(Bytes(strValue), nLength, vecOctets);
        return std::string(vecOctets.begin(), vecOctets.end()) != strValue;
      }
      case E::eValueTooLong:
        return nLength > 479;
      default:
        return false;
    }
  }
  bool bAnyFar = false, bAnyEmpty = false, bAnySeparator = false;
  for (const auto& piece : field.vecPieces) {
    bAnyFar = bAnyFar || piece.first > 99;
    bAnyEmpty = bAnyEmpty || piece.second.empty();
    bAnySeparator = bAnySeparator || HasSeparator(piece.second);
  }
  const bool bCarried = dialect.CarriesPieces(field.vecPieces.size());
  switch (eRefusal) {
    case E::ePositionOutOfRange:
      return bAnyFar;
    case E::eEmptyPiece:
      return bAnyEmpty;
    case E::eSeparatorInValue:
      return bAnySeparator;
    case E::eValueTooLong:
      return bCarried && PlainPieces(field, dialect).size() > 479;
    case E::eDialectCannotCarry:
      return !bCarried;
    case E::eSequenceInData:
      return bCarried && !PlainPiecesReadBack(field, dialect);
    default:
      return false;
  }
}

// The bytes the encoder says a field's value takes as written.
inline std::uint32_t ReportedLength(const CKestVellineEncoder& encoder, const FieldSpec& field) {
  if (!field.bPartial) {
    return encoder.EncodedDataLength(Bytes(field.strValue), std::uint32_t(field.strValue.size()));
  }
  if (field.vecPieces.empty()) return encoder.PositionSequenceLength(0);
  std::uint32_t nLength = 0;
  for (const auto& piece : field.vecPieces) {
    nLength += encoder.PositionSequenceLength(piece.first) +
               encoder.EncodedDataLength(Bytes(piece.second), std::uint32_t(piece.second.size()));
  }
  return nLength;
}

// "" when an accepted field took as many bytes as the encoder reports, in
// plain form wherever a terminator is a digit; else what failed.
inline std::string CheckWrittenLength(const CKestVellineEncoder& encoder, const FieldSpec& field,
                                      const DialectBytes& dialect, std::uint32_t nWritten) {
  const std::uint32_t nReported = ReportedLength(encoder, field);
  if (nWritten != field.strId.size() + 2 + nReported) {
    return "field " + field.strId + " took " + std::to_string(nWritten) + " bytes, reported " +
           std::to_string(nReported);
  }
  const std::size_t nPlain =
      field.bPartial ? PlainPieces(field, dialect).size() : field.strValue.size();
  if (dialect.HasDigitTerminator() && nReported != nPlain &&
      !(field.bPartial && field.vecPieces.empty())) {
    return "a repeat sequence written with a digit terminator";
  }
  return "";
}

// "" when a refusal for its length states a length over 479, the one that
// the encoder reports; else what failed.
inline std::string CheckTooLongText(const CKestVellineEncoder& encoder, const FieldSpec& field) {
  const std::string strText = encoder.GetRefusalText();
  const std::uint32_t nReported = ReportedLength(encoder, field);
  const std::string strStated = " take" + std::string(field.bPartial ? " " : "s ") +
                                std::to_string(nReported) + " bytes as written";
  if (nReported <= 479 || strText.find(strStated) == std::string::npos) {
    return "a length refusal that contradicts the reported " + std::to_string(nReported) + ": " +
           strText;
  }
  return "";
}

// Encodes the fields in one insert, checks each refusal, decodes the message
// and compares the events. Returns "" when all holds, else what failed.
inline std::string CheckRoundTrip(CKestVellineEncoder& encoder, const DialectBytes& dialect,
                                  const std::string& strHeader,
                                  const std::vector<FieldSpec>& vecFields) {
  typedef CKestVellineEncoder E;
  const auto Message = [&encoder] {
    return std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength());
  };
  const std::string strPrevious = Message();
  if (!encoder.BeginInsert(strHeader)) {
    const bool bDue = (encoder.GetRefusal() == E::eSeparatorInHeader && HasSeparator(strHeader)) ||
                      (encoder.GetRefusal() == E::eHeaderTooLong && strHeader.size() > 31 &&
                       !HasSeparator(strHeader));
    if (!bDue) return std::string("header refused: ") + encoder.GetRefusalText();
    return Message() == strPrevious ? "" : "a refused header changed the message";
  }
  std::vector<std::string> vecExpected;
  for (const FieldSpec& field : vecFields) {
    const std::string strBefore = Message();
    if (AddField(encoder, field)) {
      AppendExpectedEvents(field, vecExpected);
      const std::string strLength = CheckWrittenLength(
          encoder, field, dialect, std::uint32_t(encoder.GetLength() - strBefore.size()));
      if (!strLength.empty()) return strLength;
    } else if (!IsDueRefusal(encoder.GetRefusal(), field, dialect)) {
      return std::string("undue refusal: ") + encoder.GetRefusalText();
    } else if (Message() != strBefore || *encoder.GetRefusalText() == '\0') {
      return "a refusal changed the message or gave no text";
    } else if (encoder.GetRefusal() == E::eValueTooLong) {
      const std::string strText = CheckTooLongText(encoder, field);
      if (!strText.empty()) return strText;
    }
  }
  if (!encoder.EndInsert()) {
    return vecExpected.empty() && encoder.GetRefusal() == E::eNoField
               ? ""
               : std::string("end refused: ") + encoder.GetRefusalText();
  }
  RecordingDecoder decoder;
  if (!decoder.DecodeBytes(encoder.GetData(), encoder.GetLength(), dialect.Parser())) {
    return "the message does not decode: " + Printable(encoder.GetData(), encoder.GetLength());
  }
  if (decoder.m_vecEvents != vecExpected) {
    std::string strText = "events differ for " + Printable(encoder.GetData(), encoder.GetLength());
    for (const std::string& strEvent : decoder.m_vecEvents) strText += "\n  got " + strEvent;
    for (const std::string& strEvent : vecExpected) strText += "\n  want " + strEvent;
    return strText;
  }
  return "";
}

}  // namespace feed_testing

#endif  // VELLINEUTILS_TESTING_ENCODER_ROUND_TRIP_H_
