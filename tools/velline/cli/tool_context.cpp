/*
 * Finds the market data directory, loads the two configuration files on first use and filters the
 * library's log lines. Each load goes through RequireFile, which resolves the directory and sets
 * it up in the library before the singleton is asked for, so a missing file gives the tool's own
 * message. Results are cached in the context only after success. The log filter combines the
 * context's options with a mode kept for each thread, which CDecodeLogScope sets and restores.
 */
#include "cli/tool_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "cli/config_lines.h"
#include "io/input_stream.h"
#include "io/output.h"

namespace {

const char* LevelName(norv::ELogLevel eLevel) {
  switch (eLevel) {
    case norv::ELogLevel::eError:
      return "ERROR";
    case norv::ELogLevel::eWarning:
      return "WARNING";
    case norv::ELogLevel::eDebug:
      return "DEBUG";
  }
  return "LOG";
}

void PrintLogLine(norv::ELogLevel eLevel, const std::string& strLine) {
  WriteErrorLine(std::string(LevelName(eLevel)) + ": " + strLine);
}

std::string PathIn(const std::string& strDirectory, const std::string& strFileName) {
  return (std::filesystem::path(strDirectory) / strFileName).string();
}

// One value per thread, so that a scope on one decoding thread does not hide the lines of another.
thread_local CDecodeLogScope::EMode t_eDecodeLog = CDecodeLogScope::eShown;

}  // namespace

CDecodeLogScope::CDecodeLogScope(EMode eMode) : m_ePrevious(t_eDecodeLog) {
  // A scope can only make the log quieter: eVerboseOnly inside eSilent stays silent. This relies
  // on the enumerators standing in order from shown to silent.
  if (eMode > t_eDecodeLog) t_eDecodeLog = eMode;
}

// Scopes must end in the reverse of the order they began, and on the same thread, for the right
// mode to return.
CDecodeLogScope::~CDecodeLogScope() { t_eDecodeLog = m_ePrevious; }

CDecodeLogScope::EMode CDecodeLogScope::Current() { return t_eDecodeLog; }

void CToolContext::RouteLibraryLog(norv::ELogLevel eShown) const {
  // The sink gets a copy, so it does not depend on this object's lifetime; a later change of
  // m_bVerbose takes effect only when the log is routed again.
  const bool bVerbose = m_bVerbose;
  norv::SetLogSink([bVerbose, eShown](norv::ELogLevel eLevel, const std::string& strLine) {
    const CDecodeLogScope::EMode eMode = CDecodeLogScope::Current();
    if (eMode == CDecodeLogScope::eSilent) return;
    // A higher level is less grave. With eWarning as `eShown`, debug lines count as detail while
    // warnings and errors are printed, unless the thread's mode is eVerboseOnly, which makes every
    // line detail.
    const bool bDetail = eLevel > eShown || eMode == CDecodeLogScope::eVerboseOnly;
    if (!bDetail || bVerbose) PrintLogLine(eLevel, strLine);
  });
}

const std::string& CToolContext::MarketDataDirectory() {
  // --dir comes before the environment variable, and an empty variable counts as none. Once
  // resolved, the directory stays the same even if m_strDirectory changes.
  if (!m_strResolvedDirectory.empty()) return m_strResolvedDirectory;
  std::string strDirectory = m_strDirectory;
  if (strDirectory.empty()) {
    const char* szFromEnvironment = std::getenv("VELLINE_MARKET_DATA");
    if (szFromEnvironment) strDirectory = szFromEnvironment;
  }
  if (strDirectory.empty()) {
    throw CToolError(
        "no market data directory: give one with --dir DIR or in the environment variable "
        "VELLINE_MARKET_DATA");
  }
  std::error_code error;
  if (!std::filesystem::is_directory(strDirectory, error)) {
    throw CToolError(
        "market data directory " + strDirectory +
        (std::filesystem::exists(strDirectory, error) ? " is not a directory" : " does not exist"));
  }
  // The directory is remembered only after Setup returns, so if Setup throws, the next call tries
  // again.
  CMarketDataConfigurationFile::Setup(strDirectory);
  m_strResolvedDirectory = strDirectory;
  return m_strResolvedDirectory;
}

std::string CToolContext::PathOf(const std::string& strFileName) {
  return PathIn(MarketDataDirectory(), strFileName);
}

void CToolContext::RequireFile(const std::string& strFileName, const char* szWhat) {
  const std::string strPath = PathOf(strFileName);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(strPath, error);
  // Lack of memory is passed on as bad_alloc here and below, so that it is not told as a fault of
  // the file.
  if (error == std::errc::not_enough_memory) throw std::bad_alloc();
  const std::string strCannot = strPath + ": cannot open " + szWhat + ": ";
  if (std::filesystem::is_directory(status)) throw CToolError(strCannot + "is a directory");
  // Opening a FIFO would wait for a writer, reading a device might never end.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw CToolError(strCannot + "not a regular file");
  }
  // Cleared so that a value left by an earlier call cannot pass for the reason fopen failed.
  errno = 0;
  std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
  if (!pFile && errno == ENOMEM) throw std::bad_alloc();
  if (!pFile) {
    throw CToolError(strCannot +
                     (std::filesystem::exists(status) ? std::strerror(errno) : "does not exist"));
  }
  // The file was opened only to prove that it can be.
  std::fclose(pFile);
}

const CAppendixA& CToolContext::Dictionary() {
  if (m_pDictionary) return *m_pDictionary;
  RequireFile("appendix_a", "the field dictionary");
  try {
    m_pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler must come first, or the next would
    // blame the dictionary's text.
    throw;
  } catch (const std::exception& error) {
    throw CToolError(UnreadableDictionaryText(error));
  }
  return *m_pDictionary;
}

const CAppendixA* CToolContext::DictionaryIfGiven() {
  // Null means that no directory was named at all; with one named, a missing or unreadable
  // dictionary throws.
  if (m_strDirectory.empty() && !std::getenv("VELLINE_MARKET_DATA")) return nullptr;
  return &Dictionary();
}

std::string CToolContext::UnreadableDictionaryText(const std::exception& error) {
  const std::string strPath = PathOf("appendix_a");
  std::string strText;
  ForEachDictionaryLine(*this, strPath, [&](const CDictionaryLine& line) {
    // The walk covers the whole file, and the empty check keeps the first unreadable line. If none
    // is found, the general text below carries the library's own message.
    if (strText.empty() && line.m_eKind == CDictionaryLine::eUnreadable) {
      strText = strPath + ":" + std::to_string(line.m_nLine) + ": " + UnreadableLineProblem(line);
    }
  });
  if (!strText.empty()) return strText;
  return strPath +
         ": a field definition has no number in its FID or its length, or one "
         "beyond 32 bits (" +
         error.what() + ")";
}

const CAppendixP& CToolContext::PartialList() {
  if (m_pPartialList) return *m_pPartialList;
  RequireFile("appendix_p", "the partial-update field list");
  // Exceptions from this load pass through as they are, with no search for a bad line as in
  // Dictionary().
  m_pPartialList = norv::NorvSingleton<CAppendixP>::Instance();
  return *m_pPartialList;
}

void CToolContext::ReportInputError(const std::string& strText) {
  WriteErrorLine("velline: " + strText);
  m_bInputError = true;
}

void CToolContext::ReportMessageFault(const std::string& strText) {
  WriteErrorLine("velline: " + strText);
  m_bMessageFault = true;
}
