// The library's static data, defined together in this one file so that it is
// set up at load in exactly this order and destroyed at unload in reverse:
// a held CAppendixP is destroyed before a held CAppendixA, then the file
// names, and the accounts of the readings after every file. Nothing is read
// at load.

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/config/reading_accounts.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/validation/log_throttle.h"
#include "vellineutils/validation/month_names.h"

#if defined(_WIN32)
#include <windows.h>
#endif

// 0: the accounts of the readings, which the files' destructors update.
vu_config::CReadingAccounts vu_config::s_ReadingAccounts;

// 1, 2: the field dictionary's file name and holder.
std::string CAppendixA::s_strFileName("appendix_a");
template <>
boost::scoped_ptr<CAppendixA> norv::NorvSingleton<CAppendixA>::s_spInst{};

// 3, 4: the partial-update list's file name and holder.
std::string CAppendixP::s_strFileName("appendix_p");
template <>
boost::scoped_ptr<CAppendixP> norv::NorvSingleton<CAppendixP>::s_spInst{};

// 5, 6: the month names of date texts.
const std::string s_astrMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const std::wstring s_awstrMonthNames[12] = {L"JAN", L"FEB", L"MAR", L"APR", L"MAY", L"JUN",
                                            L"JUL", L"AUG", L"SEP", L"OCT", L"NOV", L"DEC"};

// 7: the validation message throttle.
CLogThrottle s_FieldValidationThrottle("field validation errors");

// 8: the market data directory.
std::string CMarketDataConfigurationFile::s_strMarketDataDir;

// The two holders of the exported interface.
template class norv::NorvSingleton<CAppendixA>;
template class norv::NorvSingleton<CAppendixP>;

#if defined(_WIN32)
// The library has no per-thread work: thread notifications are switched off.
BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(hModule);
  return TRUE;
}
#endif
