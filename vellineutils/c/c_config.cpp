// The C interface: logging, the clock and the configuration files' names.
#include <cstdint>
#include <functional>
#include <string>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/norv/log_sink.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/version.h"

namespace {

int LevelOf(norv::ELogLevel eLevel) {
  switch (eLevel) {
    case norv::ELogLevel::eError: return VU_LOG_ERROR;
    case norv::ELogLevel::eWarning: return VU_LOG_WARNING;
    case norv::ELogLevel::eDebug: return VU_LOG_DEBUG;
  }
  return VU_LOG_ERROR;
}

template <typename Fn>
vu_status WithText(const char* pText, std::size_t nLength, vu_error* pError, Fn&& fn) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strText;
    if (!vu::ToString(pText, nLength, strText, pError)) return VU_ERROR_ARGUMENT;
    fn(strText);
    return vu::Succeed(pError);
  });
}

}  // namespace

extern "C" {

const char* vu_version(void) { return VELLINEUTILS_VERSION_STRING; }

vu_status vu_set_log_sink(vu_log_sink fnSink, void* pUserData, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    norv::LogSink fnCppSink;
    if (fnSink) {
      fnCppSink = [fnSink, pUserData](norv::ELogLevel eLevel, const std::string& strLine) {
        fnSink(pUserData, LevelOf(eLevel), strLine.c_str(), strLine.size());
      };
    }
    norv::SetLogSink(fnCppSink);
    return vu::Succeed(pError);
  });
}

vu_status vu_set_default_log_level(int nLevel, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    static_assert(static_cast<int>(norv::ELogLevel::eError) == VU_LOG_ERROR &&
                      static_cast<int>(norv::ELogLevel::eDebug) == VU_LOG_DEBUG,
                  "the C levels are the C++ ones");
    if (nLevel < VU_LOG_ERROR || nLevel > VU_LOG_DEBUG) {
      return vu::Fail(pError, VU_ERROR_ARGUMENT,
                      "level must be VU_LOG_ERROR, VU_LOG_WARNING or VU_LOG_DEBUG");
    }
    norv::SetDefaultSinkLevel(static_cast<norv::ELogLevel>(nLevel));
    return vu::Succeed(pError);
  });
}

vu_status vu_set_calendar_clock(vu_calendar_clock fnClock, void* pUserData, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::function<std::int64_t()> fnNow;
    if (fnClock) fnNow = [fnClock, pUserData] { return fnClock(pUserData); };
    norv::SetCalendarClock(fnNow);
    return vu::Succeed(pError);
  });
}

vu_status vu_setup(const char* pDirectory, size_t nLength, vu_error* pError) {
  return WithText(pDirectory, nLength, pError, [](const std::string& strDirectory) {
    CMarketDataConfigurationFile::Setup(strDirectory);
  });
}

vu_status vu_dictionary_use_custom_file_name(const char* pName, size_t nLength, vu_error* pError) {
  return WithText(pName, nLength, pError,
                  [](const std::string& strName) { CAppendixA::UseCustomFileName(strName); });
}

vu_status vu_partial_list_use_custom_file_name(const char* pName, size_t nLength,
                                               vu_error* pError) {
  return WithText(pName, nLength, pError,
                  [](const std::string& strName) { CAppendixP::UseCustomFileName(strName); });
}

}  // extern "C"
