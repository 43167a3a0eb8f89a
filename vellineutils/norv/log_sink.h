// Where the library's log lines go.
//
// Every message the library logs reaches one process-wide sink as its level
// and the formatted text (no prefix, no line end). By default the sink writes
// each line to standard error behind its level.
#ifndef VELLINEUTILS_NORV_LOG_SINK_H_
#define VELLINEUTILS_NORV_LOG_SINK_H_

#include <functional>
#include <string>

#include "vellineutils/export.h"

namespace norv {

enum class ELogLevel { eError, eWarning, eDebug };

typedef std::function<void(ELogLevel eLevel, const std::string& strLine)> LogSink;

// Routes every later log line to `fnSink`. An empty function restores the
// default sink (standard error). Not synchronised: set it before use.
VELLINEUTILS_API void SetLogSink(const LogSink& fnSink);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_LOG_SINK_H_
