// Where the library's log lines go.
//
// Every message the library logs reaches one process-wide sink as its level
// and the formatted text (no prefix, no line end). By default the sink writes
// each error and warning line to standard error behind its level; debug lines
// only when SetDefaultSinkLevel asks for them.
//
// Threads: the library calls the sink one line at a time, under one lock for
// the whole process, so an ordinary sink needs no locking of its own however
// many threads use the library. Lines of different threads arrive in the
// order in which they reach that lock; each arrives whole and exactly once.
#ifndef VELLINEUTILS_NORV_LOG_SINK_H_
#define VELLINEUTILS_NORV_LOG_SINK_H_

#include <functional>
#include <string>

#include "vellineutils/export.h"

namespace norv {

enum class ELogLevel { eError, eWarning, eDebug };

typedef std::function<void(ELogLevel eLevel, const std::string& strLine)> LogSink;

// Routes every later log line to a copy of `fnSink`. An empty function
// restores the default sink (standard error).
//
// May be called at any time, from any thread, also while other threads log:
// every line delivered after the call goes to the new sink, and no line is
// lost or torn. When the call returns, the previous sink runs on no other
// thread and its copy has been destroyed; called from inside the sink, that
// copy is destroyed when the sink returns.
//
// A sink may call into the library, SetLogSink included. The sink is never
// called from inside itself: a line that the library logs on the sink's own
// thread while the sink runs is kept and delivered when the sink returns,
// right behind the line being delivered (no other thread's line between). A
// line logged on that thread while those kept lines are delivered goes to
// standard error, so that a sink that logs on every line still ends. A sink
// must not wait for another thread that logs, since that thread waits for the
// sink to return.
//
// The library destroys the sink it holds when it is unloaded. A client whose
// sink's code lives in a module that is unloaded before the library calls
// SetLogSink(LogSink()) before unloading it; from then on the library holds
// and calls nothing of that module.
VELLINEUTILS_API void SetLogSink(const LogSink& fnSink);

// The least severe level that the default sink writes: eWarning (errors and
// warnings) until changed; eDebug writes every line, eError errors only. A
// sink set by SetLogSink is handed every line whatever this level. Any thread
// may call it at any time; lines logged after it returns follow the new level.
VELLINEUTILS_API void SetDefaultSinkLevel(ELogLevel eLevel);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_LOG_SINK_H_
