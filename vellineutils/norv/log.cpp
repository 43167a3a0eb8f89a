#include "vellineutils/norv/log.h"

#include <cstdarg>
#include <cstdio>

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

// Constructed on first use, so that logging works during the static set-up of
// other objects too.
LogSink& Sink() {
  static LogSink s_fnSink(WriteToStandardError);
  return s_fnSink;
}

// A log call never raises: a line that cannot be formatted or delivered
// (no memory, a sink that throws) is dropped.
void Emit(ELogLevel eLevel, const char* szFormat, va_list args) {
  try {
    std::string strLine;
    AppendFormatV(strLine, szFormat, args);
    Sink()(eLevel, strLine);
  } catch (...) {
  }
}

}  // namespace

void SetLogSink(const LogSink& fnSink) {
  Sink() = fnSink ? fnSink : LogSink(WriteToStandardError);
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
