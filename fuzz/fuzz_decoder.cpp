// Fuzz target: CKestVellineDecoder on arbitrary messages. The input's first
// five bytes are the parser's control bytes (one-byte CSI, two-byte CSI, P,
// R); bit 0 of the sixth chooses the one-byte CSI form and bit 1 turns
// protocol logging on; the seventh, when not 0, is the number of the event
// (counting from 1) in which the decoder calls AbortParsing; the eighth
// names another event (its upper six bits) and what the decoder does in it
// (its lower two bits): switch protocol logging over, start a nested decode,
// or read the log written so far. The rest is the message.
//
// Properties:
//  - events follow the grammar: each value event comes after its field's
//    OnFieldId, and a field gets one OnFieldValue, or pieces, or one
//    OnFieldEmptyPartialUpdate, never two kinds;
//  - the events are those that a plain reading of the message grammar and
//    the parser's three operations give, up to the aborting event; every
//    event's bytes can be read in full (the sanitizers watch the buffers);
//  - the result is true exactly when no decode error came and nothing
//    aborted;
//  - with logging on, the log has one line per field identifier decoded,
//    the aborted rest of the message included, each as the events say, and
//    no zero byte cuts the text short;
//    with logging off it is empty;
//  - a nested decode from an event is refused and changes nothing; the log
//    read during a decode is the start of the final one;
//  - a copy of the decoder decodes the same message in the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/velline_parser.h"

namespace {

using velline_fuzz::LoggedLine;

typedef std::vector<unsigned char> Bytes;

const unsigned char c_chFS = 0x1C;
const unsigned char c_chGS = 0x1D;
const unsigned char c_chRS = 0x1E;
const unsigned char c_chUS = 0x1F;

enum class EKind { eId, eValue, ePiece, eEmpty };

struct Event {
  EKind eKind;
  std::string strId;  // eId
  Bytes vecBytes;     // eValue, ePiece
  std::uint32_t nPosition;

  bool operator==(const Event& other) const {
    return eKind == other.eKind && strId == other.strId && vecBytes == other.vecBytes &&
           nPosition == other.nPosition;
  }
};

// ---- The message grammar, read plainly

struct Field {
  std::string strId;
  bool bEnded = false;  // its RS or FS arrived, so its value is decoded
  Bytes vecRaw;
};

struct Reading {
  std::vector<Field> vecFields;
  bool bError = false;
};

enum class EState { ePrefix, eHeader, eIdentifier, eValue, eDone };

// One byte of the grammar; false on a decode error.
bool Step(Reading& reading, EState& eState, std::string& strId, Bytes& vecValue,
          std::uint32_t& nHeader, unsigned char ch) {
  switch (eState) {
    case EState::ePrefix:
      if (ch == c_chGS) eState = EState::eHeader;
      return true;
    case EState::eHeader:
      if (nHeader == 32 || ch == c_chFS || ch == c_chGS) return false;
      if (ch == c_chRS) eState = EState::eIdentifier;
      else if (ch != c_chUS) ++nHeader;
      return true;
    case EState::eIdentifier:
      if (strId.size() == 112 || ch == c_chFS || ch == c_chGS || ch == c_chRS) return false;
      if (ch != c_chUS) {
        strId += static_cast<char>(ch);
        return true;
      }
      reading.vecFields.push_back({strId, false, Bytes()});
      strId.clear();
      vecValue.clear();
      eState = EState::eValue;
      return true;
    case EState::eValue:
      if (vecValue.size() == 480) return false;
      if (ch == c_chRS || ch == c_chFS) {
        reading.vecFields.back().bEnded = true;
        reading.vecFields.back().vecRaw = vecValue;
        eState = ch == c_chRS ? EState::eIdentifier : EState::eDone;
      } else if (ch == c_chUS || ch == c_chGS) {
        vecValue.clear();
      } else {
        vecValue.push_back(ch);
      }
      return true;
    case EState::eDone:
      return true;
  }
  return true;
}

Reading ReadMessage(const Bytes& vecMessage) {
  Reading reading;
  EState eState = EState::ePrefix;
  std::string strId;
  Bytes vecValue;
  std::uint32_t nHeader = 0;
  for (unsigned char ch : vecMessage) {
    if (!Step(reading, eState, strId, vecValue, nHeader, ch)) {
      reading.bError = true;
      break;
    }
  }
  return reading;
}

// ---- What the parser makes of a field's value

struct Decoded {
  std::vector<Event> vecEvents;  // the value events
  std::string strLogPart;        // the value part of the protocol log line
  bool bUndecodable = false;     // leading data without a position
};

std::string UpToZero(const std::string& strText) { return strText.substr(0, strText.find('\0')); }

std::string UpToZero(const Bytes& vecBytes) {
  return UpToZero(std::string(vecBytes.begin(), vecBytes.end()));
}

Decoded DecodeValue(const CVellineParser& parser, const Bytes& vecRaw) {
  Decoded decoded;
  const bool bPartial =
      parser.IsPartialUpdate(vecRaw.data(), static_cast<std::uint32_t>(vecRaw.size()), false);
  Bytes vecExpanded(1, 0);
  if (!vecRaw.empty()) {
    parser.ExpandCompressedOctets(vecRaw.data(), static_cast<std::uint32_t>(vecRaw.size()),
                                  vecExpanded);
  }
  if (!bPartial) {
    decoded.vecEvents.push_back({EKind::eValue, "", vecExpanded, 0});
    decoded.strLogPart = "[" + UpToZero(vecExpanded) + "]";
    return decoded;
  }
  std::vector<CVellineParser::PartialUpdatePosition> vecPositions;
  parser.GetPartialUpdatePositions(vecExpanded.data(),
                                   static_cast<std::uint32_t>(vecExpanded.size()), vecPositions);
  decoded.strLogPart = "[]";
  if (vecPositions.empty()) {
    decoded.vecEvents.push_back({EKind::eEmpty, "", Bytes(), 0});
    return decoded;
  }
  if (vecPositions.front().nPositionLength == 0) {
    decoded.bUndecodable = true;
    return decoded;
  }
  decoded.strLogPart.clear();
  for (const auto& position : vecPositions) {
    std::uint32_t nPosition = 0;
    for (std::uint32_t k = 0; k < position.nPositionLength; ++k) {
      nPosition = nPosition * 10 + (vecExpanded[position.nPositionOffset + k] - '0');
    }
    const auto itData = vecExpanded.begin() + position.nDataOffset;
    const Bytes vecData(itData, itData + position.nDataLength);
    decoded.vecEvents.push_back({EKind::ePiece, "", vecData, nPosition});
    decoded.strLogPart += "[" + std::to_string(nPosition) + ",[" + UpToZero(vecData) + "]]";
  }
  return decoded;
}

// ---- Everything the decoder must do with one message

struct Expected {
  std::vector<Event> vecEvents;
  std::vector<LoggedLine> vecLines;  // the library's log lines, when nothing aborts
  std::string strProtocolLog;
  std::size_t nFields = 0;
  bool bError = false;
};

std::string LogName(const std::string& strId) { return "<" + strId + ">"; }

Expected Expect(const CVellineParser& parser, const Bytes& vecMessage) {
  const Reading reading = ReadMessage(vecMessage);
  Expected expected;
  expected.bError = reading.bError;
  expected.nFields = reading.vecFields.size();
  for (const Field& field : reading.vecFields) {
    expected.vecEvents.push_back({EKind::eId, field.strId, Bytes(), 0});
    expected.strProtocolLog += "\r\n    " + UpToZero(LogName(field.strId)) + " = ";
    if (!field.bEnded) {
      expected.strProtocolLog += "[]";
      continue;
    }
    const Decoded decoded = DecodeValue(parser, field.vecRaw);
    expected.vecEvents.insert(expected.vecEvents.end(), decoded.vecEvents.begin(),
                              decoded.vecEvents.end());
    expected.strProtocolLog += decoded.strLogPart;
    if (decoded.bUndecodable) {
      expected.vecLines.push_back(
          {norv::ELogLevel::eError, "Unable to decode partial update for field " +
                                        field.strId.substr(0, field.strId.find('\0'))});
    }
    if (!decoded.vecEvents.empty() && decoded.vecEvents.front().eKind == EKind::eEmpty) {
      expected.vecLines.push_back({norv::ELogLevel::eDebug, "Empty partial update ignored"});
    }
  }
  return expected;
}

// ---- The decoder under test

// What the decoder does from inside one of its events, besides aborting.
enum class EMeddle { eNothing, eSwitchLogging, eNestedDecode, eReadLog };

class FuzzDecoder : public CKestVellineDecoder {
 public:
  FuzzDecoder(std::uint32_t nAbortAt, std::uint8_t nMeddle)
      : m_nAbortAt(nAbortAt),
        m_nMeddleAt(nMeddle >> 2),
        m_eMeddle(static_cast<EMeddle>(nMeddle & 3)) {}

  bool Decode(const Bytes& vecMessage, const CVellineParser& parser) {
    m_pMessage = &vecMessage;
    m_pParser = &parser;
    m_vecEvents.clear();
    m_nLookups = 0;
    m_strLogRead.clear();
    return ParseInsert(vecMessage.empty() ? nullptr : vecMessage.data(),
                       static_cast<std::uint32_t>(vecMessage.size()), &parser);
  }

  void EnableLogging(bool bLogging) {
    m_bLogging = bLogging;
    EnableProtocolLogging(bLogging);
  }

  bool SwitchesLogging() const { return m_eMeddle == EMeddle::eSwitchLogging && m_nMeddleAt != 0; }

  std::vector<Event> m_vecEvents;
  std::size_t m_nLookups = 0;
  std::string m_strLogRead;  // the log as read from an event

 protected:
  void OnFieldId(const std::string& strFieldId) override {
    Record({EKind::eId, strFieldId, Bytes(), 0});
  }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    VELLINE_FUZZ_CHECK(pData != nullptr && nLength >= 1);
    Record({EKind::eValue, "", Bytes(pData, pData + nLength), 0});
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    VELLINE_FUZZ_CHECK(pData != nullptr && nLength >= 1 && nPosition <= 99);
    Record({EKind::ePiece, "", Bytes(pData, pData + nLength), nPosition});
  }
  void OnFieldEmptyPartialUpdate() override {
    CKestVellineDecoder::OnFieldEmptyPartialUpdate();
    Record({EKind::eEmpty, "", Bytes(), 0});
  }
  const std::string& LookupFieldName(const std::string& strFieldId) override {
    ++m_nLookups;
    m_strName = LogName(strFieldId);
    return m_strName;
  }

 private:
  void Record(const Event& event) {
    m_vecEvents.push_back(event);
    if (m_vecEvents.size() == m_nMeddleAt) Meddle();
    if (m_vecEvents.size() == m_nAbortAt) AbortParsing();
  }

  void Meddle() {
    if (m_eMeddle == EMeddle::eSwitchLogging) {
      m_bLogging = !m_bLogging;
      EnableProtocolLogging(m_bLogging);
    } else if (m_eMeddle == EMeddle::eNestedDecode) {
      const std::size_t nEvents = m_vecEvents.size();
      VELLINE_FUZZ_CHECK(!ParseInsert(m_pMessage->data(),
                                      static_cast<std::uint32_t>(m_pMessage->size()), m_pParser));
      VELLINE_FUZZ_CHECK(m_vecEvents.size() == nEvents);
    } else if (m_eMeddle == EMeddle::eReadLog) {
      m_strLogRead = GetProtocolLogs();
    }
  }

  std::uint32_t m_nAbortAt;
  std::uint32_t m_nMeddleAt;
  EMeddle m_eMeddle;
  bool m_bLogging = false;
  const Bytes* m_pMessage = nullptr;
  const CVellineParser* m_pParser = nullptr;
  std::string m_strName;
};

// Each value event follows its field's OnFieldId; pieces may follow pieces.
void CheckGrammar(const std::vector<Event>& vecEvents) {
  EKind ePrevious = EKind::eValue;  // as if a field had just ended
  bool bFirst = true;
  for (const Event& event : vecEvents) {
    if (event.eKind == EKind::eValue || event.eKind == EKind::eEmpty) {
      VELLINE_FUZZ_CHECK(!bFirst && ePrevious == EKind::eId);
    } else if (event.eKind == EKind::ePiece) {
      VELLINE_FUZZ_CHECK(!bFirst && (ePrevious == EKind::eId || ePrevious == EKind::ePiece));
    }
    ePrevious = event.eKind;
    bFirst = false;
  }
}

struct Outcome {
  bool bResult;
  std::vector<Event> vecEvents;
  std::vector<LoggedLine> vecLines;
  std::string strProtocolLog;
  std::size_t nLookups;
  std::string strLogRead;
  bool bSwitchedLogging;
};

Outcome Run(FuzzDecoder& decoder, const Bytes& vecMessage, const CVellineParser& parser) {
  const std::size_t nFrom = velline_fuzz::LoggedLines().size();
  Outcome outcome;
  outcome.bResult = decoder.Decode(vecMessage, parser);
  outcome.vecEvents = decoder.m_vecEvents;
  outcome.vecLines = velline_fuzz::LinesSince(nFrom);
  outcome.strProtocolLog = decoder.GetProtocolLogs();
  outcome.nLookups = decoder.m_nLookups;
  outcome.strLogRead = decoder.m_strLogRead;
  outcome.bSwitchedLogging = decoder.SwitchesLogging();
  return outcome;
}

void CheckOutcome(const Outcome& outcome, const Expected& expected, std::uint32_t nAbortAt,
                  bool bLogging) {
  CheckGrammar(outcome.vecEvents);
  const bool bAborted = nAbortAt != 0 && nAbortAt <= expected.vecEvents.size();
  const std::size_t nDelivered = bAborted ? nAbortAt : expected.vecEvents.size();
  VELLINE_FUZZ_CHECK(
      outcome.vecEvents ==
      std::vector<Event>(expected.vecEvents.begin(), expected.vecEvents.begin() + nDelivered));
  VELLINE_FUZZ_CHECK(outcome.bResult == (!bAborted && !expected.bError));
  if (!bAborted) VELLINE_FUZZ_CHECK(outcome.vecLines == expected.vecLines);
  if (outcome.bSwitchedLogging) return;  // the log then covers part of the message
  const std::string& strRead = outcome.strLogRead;
  VELLINE_FUZZ_CHECK(outcome.strProtocolLog.compare(0, strRead.size(), strRead) == 0 ||
                     strRead.compare(0, outcome.strProtocolLog.size(), outcome.strProtocolLog) ==
                         0);
  if (!bLogging) {
    VELLINE_FUZZ_CHECK(outcome.strProtocolLog.empty() && outcome.nLookups == 0);
    return;
  }
  // The log runs to the end of the message even after an abort. It is read
  // as a zero-terminated text, so no zero byte may cut it short: names,
  // values and pieces show up to their first zero byte.
  VELLINE_FUZZ_CHECK(outcome.nLookups == expected.nFields);
  VELLINE_FUZZ_CHECK_TEXT(outcome.strProtocolLog, expected.strProtocolLog);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  velline_fuzz::FuzzInput input(pData, nSize);
  const unsigned char chOneByteCSI = input.TakeByte();
  const unsigned char chCSI1 = input.TakeByte();
  const unsigned char chCSI2 = input.TakeByte();
  const unsigned char chP = input.TakeByte();
  const unsigned char chR = input.TakeByte();
  const std::uint8_t nFlags = input.TakeByte();
  const std::uint32_t nAbortAt = input.TakeByte();
  const std::uint8_t nMeddle = input.TakeByte();
  CVellineParser parser(chOneByteCSI, chCSI1, chCSI2, chP, chR);
  parser.SetUseTwoByteCSI((nFlags & 1) == 0);
  const bool bLogging = (nFlags & 2) != 0;
  const Bytes vecMessage(input.Rest(), input.Rest() + input.RestSize());

  const Expected expected = Expect(parser, vecMessage);
  FuzzDecoder decoder(nAbortAt, nMeddle);
  decoder.EnableLogging(bLogging);
  const Outcome first = Run(decoder, vecMessage, parser);
  CheckOutcome(first, expected, nAbortAt, bLogging);

  decoder.EnableLogging(bLogging);  // as it was before an event switched it
  FuzzDecoder copy(decoder);
  VELLINE_FUZZ_CHECK(std::string(copy.GetProtocolLogs()) == decoder.GetProtocolLogs());
  const Outcome second = Run(copy, vecMessage, parser);
  VELLINE_FUZZ_CHECK(second.bResult == first.bResult && second.vecEvents == first.vecEvents &&
                     second.vecLines == first.vecLines);
  // Logging switched on during a decode appends to the text of the last one.
  VELLINE_FUZZ_CHECK(first.bSwitchedLogging || second.strProtocolLog == first.strProtocolLog);
  VELLINE_FUZZ_CHECK(decoder.m_vecEvents == first.vecEvents);  // the copy kept its events
  velline_fuzz::LoggedLines().clear();
  return 0;
}
