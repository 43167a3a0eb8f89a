// Internal logging operations: one printf-style line per call, at error,
// warning or debug level, delivered to the sink of log_sink.h.
//
// The conversions understood are those of format.h. Never throws out of the
// call for a formatting reason and never ends the process.
#ifndef VELLINEUTILS_NORV_LOG_H_
#define VELLINEUTILS_NORV_LOG_H_

#include "vellineutils/norv/log_sink.h"

namespace norv {

void LogErr(const char* szFormat, ...);
void LogWarn(const char* szFormat, ...);
void LogDbg(const char* szFormat, ...);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_LOG_H_
