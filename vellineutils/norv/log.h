// Internal logging operations: one printf-style line per call, at error,
// warning or debug level, delivered to the sink of log_sink.h.
//
// The conversions understood are those of format.h. Never throws out of the
// call for a formatting reason and never ends the process.
#ifndef VELLINEUTILS_NORV_LOG_H_
#define VELLINEUTILS_NORV_LOG_H_

#include <cstdio>
#include <string>

#include "vellineutils/norv/log_sink.h"

namespace norv {

void LogErr(const char* szFormat, ...);
void LogWarn(const char* szFormat, ...);
void LogDbg(const char* szFormat, ...);

// What the default sink does with a line, written to `pStream` in place of
// standard error: "LEVEL: text" and a line end, when SetDefaultSinkLevel's
// level lets the line through, else nothing.
void WriteDefaultLine(std::FILE* pStream, ELogLevel eLevel, const std::string& strLine);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_LOG_H_
