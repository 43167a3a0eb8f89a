// The text of the protocol log, built in one place: the decoder writes its
// log with these functions, step by step as its events come, and a reader
// that holds a message's fields writes the same text with them.
//
// The text of one field is CR LF, four spaces, its name, " = " and its
// value part: "[value]" for a full value, "[position,[data]]" for each
// piece of a partial update, one after the other, or "[]" for a field
// without a value part (a partial update without pieces, or a field whose
// value the decode never reached). Names, values and data show up to their
// first zero byte, so the decoder's empty value, the single byte 0, shows
// as "[]", and the text holds no zero byte.
//
// Threads: plain functions; any number of threads may call them at once,
// each on a text of its own.
#ifndef VELLINEUTILS_FEED_PROTOCOL_LOG_H_
#define VELLINEUTILS_FEED_PROTOCOL_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vellineutils/export.h"

namespace protocol_log {

// Starts a field's text: CR LF, four spaces, `name` and " = ".
VELLINEUTILS_API void AppendFieldName(std::string& strLog, std::string_view name);

// A full value's part: "[", the value, "]".
VELLINEUTILS_API void AppendValue(std::string& strLog, std::string_view value);

// One piece's part: "[", the position in decimal, ",[", the data, "]]".
VELLINEUTILS_API void AppendPiece(std::string& strLog, std::uint32_t nPosition,
                                  std::string_view data);

// The part of a field without one: "[]".
VELLINEUTILS_API void AppendNoValue(std::string& strLog);

}  // namespace protocol_log

#endif  // VELLINEUTILS_FEED_PROTOCOL_LOG_H_
