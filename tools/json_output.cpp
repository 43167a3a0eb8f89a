/*
 * Builds the members of the tool's JSON objects and prints each object as one line.
 */
#include "json_output.h"


#include "output.h"

void PrintJsonLine(const nlohmann::json& object) {
  // Without the replace handler dump throws on text that is not UTF-8; the indent of -1 keeps the
  // object on one line.
  StandardOutput() << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string HexOf(const std::string& strBytes) {
  static const char c_achHex[] = "0123456789ABCDEF";
  std::string strHex;
  strHex.reserve(strBytes.size() * 2);
  for (const char ch : strBytes) {
    // A negative char would shift to a negative index; unsigned, 0xAF gives 10 and 15, hence "AF".
    const unsigned char uch = static_cast<unsigned char>(ch);
    strHex += c_achHex[uch >> 4];
    strHex += c_achHex[uch & 0x0F];
  }
  return strHex;
}

nlohmann::json MessageJson(const CInsertMessage& message) {
  return {{"source", message.m_strSource},
          {"message", message.m_nNumber},
          {"offset", message.m_nOffset},
          {"complete", message.m_bEndsWithFS}};
}

void AddBytes(nlohmann::json& object, const std::string& strBytes) {
  object["text"] = strBytes;
  object["hex"] = HexOf(strBytes);
}
