// The C interface: logging, the clock and the configuration files' names.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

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
    case norv::ELogLevel::eError:
      return VU_LOG_ERROR;
    case norv::ELogLevel::eWarning:
      return VU_LOG_WARNING;
    case norv::ELogLevel::eDebug:
      return VU_LOG_DEBUG;
  }
  return VU_LOG_ERROR;
}

template <typename Fn>
vu_status WithText(const char* pText, std::size_t nLength, vu_error* pError, Fn&& fn) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strText;
    // A refused text returns before `fn`, so the setting stays as it was.
    if (!vu::ToString(pText, nLength, strText, pError)) return VU_ERROR_ARGUMENT;
    fn(strText);
    return vu::Succeed(pError);
  });
}

// vu_last_reading hands the outcome on as its number.
constexpr bool SameOutcome(CConfigurationReading::EOutcome eOutcome, int nValue) {
  return static_cast<int>(eOutcome) == nValue;
}
static_assert(SameOutcome(CConfigurationReading::eNotRead, VU_READING_NONE) &&
                  SameOutcome(CConfigurationReading::eRead, VU_READING_READ) &&
                  SameOutcome(CConfigurationReading::eNoDirectory, VU_READING_NO_DIRECTORY) &&
                  SameOutcome(CConfigurationReading::eMissing, VU_READING_MISSING) &&
                  SameOutcome(CConfigurationReading::eNotRegular, VU_READING_NOT_REGULAR) &&
                  SameOutcome(CConfigurationReading::eUnreadable, VU_READING_UNREADABLE) &&
                  SameOutcome(CConfigurationReading::eLineError, VU_READING_LINE_ERROR),
              "the outcomes of a reading and their C values");

// What the calls that read or find the dictionary and the partial-update
// list last reported, for vu_last_reading.
class CReportedReadings {
 public:
  void Keep(int nFile, const CConfigurationReading& reading) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_aReadings[nFile] = reading;
  }
  CConfigurationReading Find(int nFile) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_aReadings[nFile];
  }

 private:
  mutable std::mutex m_mutex;
  CConfigurationReading m_aReadings[2];
};

CReportedReadings& Reported() {
  static CReportedReadings s_reported;
  return s_reported;
}

// Why `strDirectory` cannot serve as the market data directory; the empty
// string when it names a directory.
std::string DirectoryProblem(const std::string& strDirectory) {
  std::error_code ec;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(strDirectory), ec);
  if (ec == std::errc::not_enough_memory) throw std::bad_alloc();
  const std::string strWhat = "the market data directory " + strDirectory;
  if (std::filesystem::is_directory(status)) return std::string();
  if (std::filesystem::exists(status)) return strWhat + " is not a directory";
  if (ec && ec != std::errc::no_such_file_or_directory) return strWhat + ": " + ec.message();
  return strWhat + " does not exist";
}

}  // namespace

namespace vu {

vu_status ReportReading(int nFile, const CConfigurationReading& reading, vu_error* pError) {
  Reported().Keep(nFile, reading);
  const CConfigurationReading::EOutcome eOutcome = reading.GetOutcome();
  if (eOutcome == CConfigurationReading::eNotRead || reading.IsComplete()) return Succeed(pError);
  return Fail(pError, VU_ERROR_FILE, reading.GetErrorText().c_str());
}

bool ReportLineError(int nFile, const std::logic_error& error, vu_error* pError,
                     vu_status& nStatus) {
  const bool bConversion = dynamic_cast<const std::invalid_argument*>(&error) != nullptr ||
                           dynamic_cast<const std::out_of_range*>(&error) != nullptr;
  const CConfigurationReading reading = CMarketDataConfigurationFile::GetLastReadingOnThisThread();
  if (!bConversion || reading.GetOutcome() != CConfigurationReading::eLineError) return false;
  Reported().Keep(nFile, reading);
  nStatus = Fail(pError, VU_ERROR_CONVERSION, reading.GetErrorText().c_str());
  return true;
}

vu_status ReadProcessFiles(vu_error* pError) {
  const vu_dictionary* pDictionary = nullptr;
  const vu_status nStatus =
      InstanceWithReading<CAppendixA>(VU_FILE_DICTIONARY, &pDictionary, pError);
  if (nStatus != VU_OK) return nStatus;
  vu_partial_list* pList = nullptr;
  return InstanceWithReading<CAppendixP>(VU_FILE_PARTIAL_LIST, &pList, pError);
}

}  // namespace vu

extern "C" {

const char* vu_version(void) { return VELLINEUTILS_VERSION_STRING; }

uint32_t vu_version_number(void) { return VELLINEUTILS_VERSION_NUMBER; }

vu_status vu_set_log_sink(vu_log_sink fnSink, void* pUserData, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    norv::LogSink fnCppSink;
    // Without a function the sink stays empty and is installed that way, instead of a lambda that
    // would call a null pointer.
    if (fnSink) {
      fnCppSink = [fnSink, pUserData](norv::ELogLevel eLevel, const std::string& strLine) {
        // The characters belong to strLine, so a sink that keeps the line must copy it.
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
    // As with the sink, a null function passes on an empty clock.
    if (fnClock) fnNow = [fnClock, pUserData] { return fnClock(pUserData); };
    norv::SetCalendarClock(fnNow);
    return vu::Succeed(pError);
  });
}

vu_status vu_setup(const char* pDirectory, size_t nLength, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strDirectory;
    if (!vu::ToString(pDirectory, nLength, strDirectory, pError)) return VU_ERROR_ARGUMENT;
    const std::string strProblem =
        strDirectory.empty() ? std::string() : DirectoryProblem(strDirectory);
    if (!strProblem.empty()) return vu::Fail(pError, VU_ERROR_FILE, strProblem.c_str());
    CMarketDataConfigurationFile::Setup(strDirectory);
    return vu::Succeed(pError);
  });
}

vu_status vu_last_reading(int nFile, vu_reading* pReading, char* pPath, size_t nSize,
                          size_t* pPathLength, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(nFile == VU_FILE_DICTIONARY || nFile == VU_FILE_PARTIAL_LIST, pError,
                     "file is neither VU_FILE_DICTIONARY nor VU_FILE_PARTIAL_LIST") ||
        !vu::Require(pReading, pError, "reading pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    const CConfigurationReading reading = Reported().Find(nFile);
    pReading->outcome = static_cast<int>(reading.GetOutcome());
    pReading->line = reading.GetLine();
    pReading->lines_left_out = reading.GetLinesLeftOut();
    return vu::CopyText(reading.GetPathName(), pPath, nSize, pPathLength, pError);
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
