#include "vellineutils/norv/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "vellineutils/norv/format.h"

namespace norv {
namespace {

const char* LevelName(ELogLevel eLevel) {
  switch (eLevel) {
    case ELogLevel::eError:
      return "ERROR";
    case ELogLevel::eWarning:
      return "WARNING";
    case ELogLevel::eDebug:
      return "DEBUG";
  }
  return "LOG";
}

// The least severe level that standard error gets, as an ELogLevel's value
// (the levels run from eError, the most severe, to eDebug).
std::atomic<int> g_nDefaultSinkLevel{static_cast<int>(ELogLevel::eWarning)};

void WriteToStandardError(ELogLevel eLevel, const std::string& strLine) {
  WriteDefaultLine(stderr, eLevel, strLine);
}

// The sink, and the lock under which it is called. A recursive lock, so that
// a sink may call SetLogSink. Constructed on first use, so that logging works
// during the static set-up of other objects too.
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

// The lines that a thread logs while it runs the sink: kept until the sink
// returns and then delivered, so that a sink that logs (or calls into the
// library, which logs) never recurses. What the sink logs while it is handed
// those lines goes to standard error, so that the delivery ends.
struct SLinesFromTheSink {
  std::vector<std::pair<ELogLevel, std::string>> vecLines;
  bool bDelivering = false;
};

// The lines of the delivery that runs on this thread; null while none does.
// A plain pointer to the delivery's own frame: nothing to destroy per thread.
thread_local SLinesFromTheSink* t_pLinesFromTheSink = nullptr;

// Hands one line to the sink; an error of the sink drops the line.
void Deliver(const SLogState& state, ELogLevel eLevel, const std::string& strLine) {
  try {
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

// Delivers the line, then the lines that the sink logged meanwhile, under
// the lock: they follow their line with no line of another thread between.
void DeliverWithLinesFromTheSink(ELogLevel eLevel, const std::string& strLine) {
  SLogState& state = LogState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  SLinesFromTheSink lines;
  struct SReset {
    ~SReset() { t_pLinesFromTheSink = nullptr; }
  } reset;
  t_pLinesFromTheSink = &lines;
  Deliver(state, eLevel, strLine);
  lines.bDelivering = true;
  for (const auto& line : lines.vecLines) Deliver(state, line.first, line.second);
}

// A log call never raises: a line that cannot be formatted or delivered
// (no memory, a sink that throws) is dropped. The line is formatted before
// the lock is taken, so that threads wait only for each other's deliveries.
void Emit(ELogLevel eLevel, const char* szFormat, va_list args) {
  try {
    std::string strLine;
    AppendFormatV(strLine, szFormat, args);
    SLinesFromTheSink* const pLines = t_pLinesFromTheSink;
    if (!pLines) {
      DeliverWithLinesFromTheSink(eLevel, strLine);
    } else if (!pLines->bDelivering) {
      pLines->vecLines.emplace_back(eLevel, std::move(strLine));
    } else {
      WriteToStandardError(eLevel, strLine);
    }
  } catch (...) {
  }
}

}  // namespace

void WriteDefaultLine(std::FILE* pStream, ELogLevel eLevel, const std::string& strLine) {
  if (static_cast<int>(eLevel) > g_nDefaultSinkLevel.load(std::memory_order_relaxed)) return;
  std::fprintf(pStream, "%s: %s\n", LevelName(eLevel), strLine.c_str());
}

void SetDefaultSinkLevel(ELogLevel eLevel) {
  g_nDefaultSinkLevel.store(static_cast<int>(eLevel), std::memory_order_relaxed);
}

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

#define VELLINEUTILS_DEFINE_LOG(name, level) \
  void name(const char* szFormat, ...) {     \
    va_list args;                            \
    va_start(args, szFormat);                \
    Emit(level, szFormat, args);             \
    va_end(args);                            \
  }

VELLINEUTILS_DEFINE_LOG(LogErr, ELogLevel::eError)
VELLINEUTILS_DEFINE_LOG(LogWarn, ELogLevel::eWarning)
VELLINEUTILS_DEFINE_LOG(LogDbg, ELogLevel::eDebug)

#undef VELLINEUTILS_DEFINE_LOG

}  // namespace norv
