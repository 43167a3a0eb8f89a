#include "vellineutils/norv/log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "vellineutils/norv/format.h"

namespace norv {
namespace {

const char* LevelName(ELogLevel eLevel) {
  switch (eLevel) {
    case ELogLevel::eError: return "ERROR";
    case ELogLevel::eWarning: return "WARNING";
    case ELogLevel::eDebug: return "DEBUG";
  }
  return "LOG";
}

void WriteToStandardError(ELogLevel eLevel, const std::string& strLine) {
  std::fprintf(stderr, "%s: %s\n", LevelName(eLevel), strLine.c_str());
}

// The sink, and the lock under which it is called. A recursive lock, so that
// a sink that calls into the library (and so logs) on its own thread goes on.
// Constructed on first use, so that logging works during the static set-up of
// other objects too.
struct SLogState {
  std::recursive_mutex mutex;
  // Null for standard error. A call of the sink holds a copy of the pointer,
  // made and dropped under the lock; while none does, this is the only one.
  std::shared_ptr<LogSink> spSink;
};

SLogState& LogState() {
  static SLogState s_state;
  return s_state;
}

// A log call never raises: a line that cannot be formatted or delivered
// (no memory, a sink that throws) is dropped. The line is formatted before
// the lock is taken, so that threads wait only for each other's deliveries.
void Emit(ELogLevel eLevel, const char* szFormat, va_list args) {
  try {
    std::string strLine;
    AppendFormatV(strLine, szFormat, args);
    SLogState& state = LogState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // A reference of this call's own keeps the sink alive should it replace
    // itself while it runs.
    const std::shared_ptr<LogSink> spSink = state.spSink;
    if (spSink) {
      (*spSink)(eLevel, strLine);
    } else {
      WriteToStandardError(eLevel, strLine);
    }
  } catch (...) {
  }
}

}  // namespace

void SetLogSink(const LogSink& fnSink) {
  // The new sink, and after the swap the previous one. The previous sink is
  // destroyed when this call returns, outside the lock, unless a call running
  // it on this thread still holds it.
  LogSink fnCopy(fnSink);
  std::shared_ptr<LogSink> spPrevious;
  SLogState& state = LogState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (fnCopy && state.spSink.use_count() == 1) {
    // No call runs the sink: the new one takes its storage, so that a client
    // that swaps sinks often (around each value it checks) allocates nothing.
    state.spSink->swap(fnCopy);
    return;
  }
  std::shared_ptr<LogSink> spNew;
  if (fnCopy) spNew = std::make_shared<LogSink>(std::move(fnCopy));
  spPrevious = std::exchange(state.spSink, std::move(spNew));
}

#define VELLINEUTILS_DEFINE_LOG(name, level)   \
  void name(const char* szFormat, ...) {       \
    va_list args;                              \
    va_start(args, szFormat);                  \
    Emit(level, szFormat, args);               \
    va_end(args);                              \
  }

VELLINEUTILS_DEFINE_LOG(LogErr, ELogLevel::eError)
VELLINEUTILS_DEFINE_LOG(LogWarn, ELogLevel::eWarning)
VELLINEUTILS_DEFINE_LOG(LogDbg, ELogLevel::eDebug)

#undef VELLINEUTILS_DEFINE_LOG

}  // namespace norv
