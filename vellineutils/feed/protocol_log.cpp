#include "vellineutils/feed/protocol_log.h"

#include <charconv>

namespace protocol_log {
namespace {

// The bytes up to the first zero byte, so that the zero-terminated log
// holds all of its text.
std::string_view Shown(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

void AppendFieldName(std::string& strLog, std::string_view name) {
  strLog += "\r\n    ";
  strLog += Shown(name);
  strLog += " = ";
}

void AppendValue(std::string& strLog, std::string_view value) {
  strLog += '[';
  strLog += Shown(value);
  strLog += ']';
}

void AppendPiece(std::string& strLog, std::uint32_t nPosition, std::string_view data) {
  char achPosition[10];
  const std::to_chars_result result =
      std::to_chars(achPosition, achPosition + sizeof achPosition, nPosition);
  strLog += '[';
  strLog.append(achPosition, result.ptr);
  strLog += ",[";
  strLog += Shown(data);
  strLog += "]]";
}

void AppendNoValue(std::string& strLog) { strLog += "[]"; }

}  // namespace protocol_log
