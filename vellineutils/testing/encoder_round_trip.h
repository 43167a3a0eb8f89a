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
#include "vellineutils/testing/recording_decoder.h"
#include "vellineutils/feed/velline_parser.h"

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
  // Control bytes clear of separators, digits and one another.
  bool IsSound() const {
    std::vector<unsigned char> vecBytes;
    if (bTwoByteCSI) {
      vecBytes = {chTwoByteCSI1, chTwoByteCSI2};
    } else {
      vecBytes = {chOneByteCSI};
    }
    vecBytes.push_back(chPositionTerminator);
    vecBytes.push_back(chRepeatTerminator);
    for (std::size_t k = 0; k < vecBytes.size(); ++k) {
      const unsigned char ch = vecBytes[k];
      if ((ch >= 0x1C && ch <= 0x1F) || (ch >= '0' && ch <= '9')) return false;
      for (std::size_t m = k + 1; m < vecBytes.size(); ++m) {
        if (vecBytes[m] == ch) return false;
      }
    }
    return true;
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
  bool bAnyFar = false, bAnyEmpty = false, bAnySeparator = false, bAnyCSI = false;
  std::size_t nPlain = 0;
  for (const auto& piece : field.vecPieces) {
    bAnyFar = bAnyFar || piece.first > 99;
    bAnyEmpty = bAnyEmpty || piece.second.empty();
    bAnySeparator = bAnySeparator || HasSeparator(piece.second);
    bAnyCSI = bAnyCSI || piece.second.find(char(dialect.CSIFirst())) != std::string::npos;
    nPlain += (dialect.bTwoByteCSI ? 2 : 1) + (piece.first >= 10 ? 2 : 1) + 1 + piece.second.size();
  }
  switch (eRefusal) {
    case E::ePositionOutOfRange:
      return bAnyFar;
    case E::eEmptyPiece:
      return bAnyEmpty;
    case E::eSeparatorInValue:
      return bAnySeparator;
    case E::eValueTooLong:
      return nPlain > 479;
    case E::eDialectCannotCarry:
      return !dialect.IsSound();
    case E::eSequenceInData:
      return dialect.IsSound() && bAnyCSI;
    default:
      return false;
  }
}

// Encodes the fields in one insert, checks each refusal, decodes the message
// and compares the events. Returns "" when all holds, else what failed.
inline std::string CheckRoundTrip(CKestVellineEncoder& encoder, const DialectBytes& dialect,
                                  const std::string& strHeader,
                                  const std::vector<FieldSpec>& vecFields) {
  if (!encoder.BeginInsert(strHeader)) {
    const bool bDue = (encoder.GetRefusal() == CKestVellineEncoder::eSeparatorInHeader &&
                       HasSeparator(strHeader)) ||
                      (encoder.GetRefusal() == CKestVellineEncoder::eHeaderTooLong &&
                       strHeader.size() > 31 && !HasSeparator(strHeader));
    return bDue ? "" : std::string("header refused: ") + encoder.GetRefusalText();
  }
  std::vector<std::string> vecExpected;
  for (const FieldSpec& field : vecFields) {
    const std::uint32_t nBefore = encoder.GetLength();
    if (AddField(encoder, field)) {
      AppendExpectedEvents(field, vecExpected);
    } else if (!IsDueRefusal(encoder.GetRefusal(), field, dialect)) {
      return std::string("undue refusal: ") + encoder.GetRefusalText();
    } else if (encoder.GetLength() != nBefore || *encoder.GetRefusalText() == '\0') {
      return "a refusal changed the message or gave no text";
    }
  }
  if (!encoder.EndInsert()) {
    return vecExpected.empty() && encoder.GetRefusal() == CKestVellineEncoder::eNoField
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
