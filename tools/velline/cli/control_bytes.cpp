/*
 * Turns the text of --control-bytes into five stored bytes and builds parsers from them. The two
 * options write into the caller's CControlBytes while the command line is parsed, so that object
 * must outlive the parsing, and MakeParser gives the chosen bytes only when it is called
 * afterwards.
 */
#include "cli/control_bytes.h"

#include <charconv>
#include <vector>

namespace {

// The prefix goes only when something follows it: "0x9B" becomes "9B" and yields 155, while a bare
// "0x" keeps its x and fails. The limit of two digits keeps the value within 255, so the cast
// loses nothing.
bool ParseHexByte(std::string strText, unsigned char& chByte) {
  if (strText.size() > 2 && strText[0] == '0' && (strText[1] == 'x' || strText[1] == 'X')) {
    strText.erase(0, 2);
  }
  if (strText.empty() || strText.size() > 2) return false;
  const char* pEnd = strText.data() + strText.size();
  unsigned int nValue = 0;
  const std::from_chars_result result = std::from_chars(strText.data(), pEnd, nValue, 16);
  chByte = static_cast<unsigned char>(nValue);
  // from_chars stops at the first character that is no hex digit without an error, so only the
  // pointer check rejects "9G".
  return result.ec == std::errc() && result.ptr == pEnd;
}

}  // namespace

CVellineParser CControlBytes::MakeParser() const {
  CVellineParser parser(m_chOneByteCSI, m_chTwoByteCSI1, m_chTwoByteCSI2, m_chPositionTerminator,
                        m_chRepeatTerminator);
  parser.SetUseTwoByteCSI(!m_bOneByteCSI);
  return parser;
}

std::string ParseControlBytes(const std::string& strText, CControlBytes& bytes) {
  unsigned char* const apchTargets[] = {&bytes.m_chOneByteCSI, &bytes.m_chTwoByteCSI1,
                                        &bytes.m_chTwoByteCSI2, &bytes.m_chPositionTerminator,
                                        &bytes.m_chRepeatTerminator};
  // Starting with one empty part lets each comma open the next, so "9B,1B,5B,60," has five parts
  // and fails on the empty last one.
  std::vector<std::string> vecParts(1);
  for (const char ch : strText) {
    if (ch == ',') {
      vecParts.emplace_back();
    } else {
      vecParts.back() += ch;
    }
  }
  const std::string strError =
      "control bytes must be five hexadecimal bytes CSI,CSI1,CSI2,P,R such as 9B,1B,5B,60,62";
  if (vecParts.size() != 5) return strError;
  for (std::size_t i = 0; i < vecParts.size(); ++i) {
    if (!ParseHexByte(vecParts[i], *apchTargets[i])) return strError;
  }
  return std::string();
}

void AddControlByteOptions(CLI::App& command, CControlBytes& bytes) {
  command.add_flag("--one-byte-csi", bytes.m_bOneByteCSI,
                   "Use the one-byte CSI instead of the two-byte form");
  command.add_option_function<std::string>(
      "--control-bytes",
      [&bytes](const std::string& strText) {
        const std::string strError = ParseControlBytes(strText, bytes);
        if (!strError.empty()) throw CLI::ValidationError("--control-bytes", strError);
      },
      "The feed's five control bytes in hexadecimal, CSI,CSI1,CSI2,P,R: the one-byte CSI, the "
      "two bytes of the two-byte CSI, the position and the repeat terminator (default "
      "9B,1B,5B,60,62)");
}
