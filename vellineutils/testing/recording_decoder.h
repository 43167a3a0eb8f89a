// Test helper: a decoder that writes down its events as short texts, and the
// pieces that messages are built from.
#ifndef VELLINEUTILS_TESTING_RECORDING_DECODER_H_
#define VELLINEUTILS_TESTING_RECORDING_DECODER_H_

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/velline_parser.h"

namespace feed_testing {

const std::string c_strFS = "\x1c";
const std::string c_strGS = "\x1d";
const std::string c_strRS = "\x1e";
const std::string c_strUS = "\x1f";

// A message of every kind of field, and its protocol log.
const std::string c_strExample = c_strFS + "A" + c_strGS + "ITEM" + c_strRS + "25" + c_strUS +
                                 "ABC" + c_strRS + "30" + c_strUS + "-\x1b[5b" + c_strRS + "6" +
                                 c_strUS + "\x1b[10`XY\x1b[4`Z" + c_strRS + "7" + c_strUS + c_strFS;
const std::string c_strExampleLog =
    "\r\n    25 = [ABC]\r\n    30 = [-----]\r\n    6 = [10,[XY]][4,[Z]]\r\n    7 = []";

// Two-byte CSI 1B 5B (one-byte CSI 9B), P 60 '`', R 62 'b'.
inline CVellineParser MakeFeedParser() { return CVellineParser(0x9B, 0x1B, 0x5B, 0x60, 0x62); }

// GS, a header, then "id US value" for each field after an RS, then FS.
inline std::string Message(const std::vector<std::pair<std::string, std::string>>& vecFields) {
  std::string strMessage = c_strGS + "HDR";
  for (const auto& field : vecFields) strMessage += c_strRS + field.first + c_strUS + field.second;
  return strMessage + c_strFS;
}

// Printable bytes as they are, others as \xNN.
inline std::string Printable(const unsigned char* pData, std::uint32_t nLength) {
  std::string strText;
  for (std::uint32_t i = 0; i < nLength; ++i) {
    if (pData[i] >= 0x20 && pData[i] < 0x7F) {
      strText += static_cast<char>(pData[i]);
    } else {
      char achHex[8];
      std::snprintf(achHex, sizeof achHex, "\\x%02x", pData[i]);
      strText += achHex;
    }
  }
  return strText;
}

// Events: "id:<id>", "value:<bytes>", "piece:<position>:<bytes>", "empty".
class RecordingDecoder : public CKestVellineDecoder {
 public:
  std::vector<std::string> m_vecEvents;
  // Runs after each event has been written down.
  std::function<void(RecordingDecoder&)> m_fnAfterEvent;
  // When set, names the field in the protocol log.
  std::function<std::string(const std::string&)> m_fnName;
  int m_nLookups = 0;

  bool Decode(const std::string& strMessage, const CVellineParser& parser) {
    const std::vector<unsigned char> vecBytes(strMessage.begin(), strMessage.end());
    return ParseInsert(vecBytes.data(), static_cast<std::uint32_t>(vecBytes.size()), &parser);
  }
  bool DecodeBytes(const unsigned char* pData, std::uint32_t nLength,
                   const CVellineParser& parser) {
    return ParseInsert(pData, nLength, &parser);
  }
  using CKestVellineDecoder::AbortParsing;

 protected:
  void OnFieldId(const std::string& strFieldId) override { Record("id:" + strFieldId); }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    Record("value:" + Printable(pData, nLength));
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    Record("piece:" + std::to_string(nPosition) + ":" + Printable(pData, nLength));
  }
  void OnFieldEmptyPartialUpdate() override {
    CKestVellineDecoder::OnFieldEmptyPartialUpdate();
    Record("empty");
  }
  const std::string& LookupFieldName(const std::string& strFieldId) override {
    ++m_nLookups;
    if (!m_fnName) return CKestVellineDecoder::LookupFieldName(strFieldId);
    m_strName = m_fnName(strFieldId);
    return m_strName;
  }

 private:
  void Record(const std::string& strEvent) {
    m_vecEvents.push_back(strEvent);
    if (m_fnAfterEvent) m_fnAfterEvent(*this);
  }

  std::string m_strName;
};

}  // namespace feed_testing

#endif  // VELLINEUTILS_TESTING_RECORDING_DECODER_H_
