// Writing --json output: one object per line.
#ifndef VELLINE_TOOLS_JSON_OUTPUT_H_
#define VELLINE_TOOLS_JSON_OUTPUT_H_

#include <string>

#include <nlohmann/json.hpp>

#include "insert_input.h"

// Writes `object` on one line of standard output. Bytes that are no UTF-8
// become U+FFFD; the "hex" members carry them exactly.
void PrintJsonLine(const nlohmann::json& object);

// The bytes as hexadecimal text, two upper-case digits a byte.
std::string HexOf(const std::string& strBytes);

// The members that say which message an object is about: source, message,
// offset and complete (false when the input ended before its FS).
nlohmann::json MessageJson(const CInsertMessage& message);

// A text member and its exact bytes: {"text": ..., "hex": ...} merged into
// `object`.
void AddBytes(nlohmann::json& object, const std::string& strBytes);

#endif  // VELLINE_TOOLS_JSON_OUTPUT_H_
