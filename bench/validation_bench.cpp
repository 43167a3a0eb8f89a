// Every validator, narrow and wide, on a valid value and on an invalid one
// while the message throttle withholds its message: time and heap
// allocations per call; and two of them rejecting on eight threads at once.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "registration.h"
#include "summary_table.h"
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/validation/validation.h"

namespace velline_bench {
namespace {

using velline_testing::AllocationCount;

struct SValidator {
  const char* szSlug;  // in the benchmark's name
  const char* szName;
  bool (*pfnNarrow)(const std::string&);
  bool (*pfnWide)(const std::wstring&);
  const char* szValid;
  const char* szInvalid;
};

// The entry point is measured on dates, the check it dispatches to last.
const SValidator c_aValidators[] = {
    {"integer", "IsValidInteger",
     [](const std::string& s) {
       int n = 0;
       return IsValidInteger(s, n);
     },
     [](const std::wstring& s) {
       int n = 0;
       return IsValidInteger(s, n);
     },
     "-34359738368", "12.5"},
    {"enumerated", "IsValidEnumerated", [](const std::string& s) { return IsValidEnumerated(s); },
     [](const std::wstring& s) { return IsValidEnumerated(s); }, "826", "GBP"},
    {"price_whole", "IsValidPrice (whole)",
     [](const std::string& s) {
       int n = 0;
       return IsValidPrice(s, n);
     },
     [](const std::wstring& s) {
       int n = 0;
       return IsValidPrice(s, n);
     },
     "8589934592", "8589934593"},
    {"price_fraction", "IsValidPrice (fraction)",
     [](const std::string& s) {
       int n = 0;
       return IsValidPrice(s, n);
     },
     [](const std::wstring& s) {
       int n = 0;
       return IsValidPrice(s, n);
     },
     "102 3/4", "102 5/4"},
    {"date", "IsValidDate", [](const std::string& s) { return IsValidDate(s); },
     [](const std::wstring& s) { return IsValidDate(s); }, "29 FEB 2024", "31 APR 2025"},
    {"time", "IsValidTime", [](const std::string& s) { return IsValidTime(s); },
     [](const std::wstring& s) { return IsValidTime(s); }, "23:59", "24:00"},
    {"time_seconds", "IsValidTimeWithSeconds",
     [](const std::string& s) { return IsValidTimeWithSeconds(s); },
     [](const std::wstring& s) { return IsValidTimeWithSeconds(s); }, "23:59:59", "23:59:60"},
    {"value_date", "IsValidValue (date)",
     [](const std::string& s) {
       int n = 0;
       return IsValidValue(s, eDate, n);
     },
     [](const std::wstring& s) {
       int n = 0;
       return IsValidValue(s, eDate, n);
     },
     "05 MAR 2027", "05-MAR-2027"},
};

// Stops the clock and sends enough rejected values through the throttle
// that it withholds every further message: with the clock stopped, its
// minute of silence never ends.
void SuppressValidationMessages() {
  static const bool s_bSuppressing = [] {
    norv::SetCalendarClock([] { return std::int64_t(1000000); });
    for (int i = 0; i < 11; ++i) IsValidEnumerated(std::string("not a number"));
    return true;
  }();
  benchmark::DoNotOptimize(s_bSuppressing);
}

template <typename String, typename Validate>
void RunValidator(benchmark::State& state, Validate pfnValidate, const String& strValue,
                  bool bExpected) {
  if (!bExpected) SuppressValidationMessages();
  bool bAsExpected = true;
  // Allocations are counted between the barriers at which all threads start
  // and stop their loops (end(), and the last comparison with it), by the
  // first thread for all of them: what the benchmark itself allocates for
  // its threads falls outside.
  const benchmark::State::StateIterator itEnd = state.end();
  const std::uint64_t nAllocationsBefore = AllocationCount();
  for (benchmark::State::StateIterator it = state.begin(); it != itEnd; ++it) {
    const bool bValid = pfnValidate(strValue);
    benchmark::DoNotOptimize(bValid);
    bAsExpected = bAsExpected && bValid == bExpected;
  }
  const std::uint64_t nAllocations = AllocationCount() - nAllocationsBefore;
  if (!bAsExpected) state.SkipWithError("the validator gave the wrong verdict");
  if (state.thread_index() == 0) ReportAllocations(state, nAllocations);
}

void RunNarrow(benchmark::State& state, const SValidator* pValidator, bool bValid) {
  const std::string strValue = bValid ? pValidator->szValid : pValidator->szInvalid;
  RunValidator(state, pValidator->pfnNarrow, strValue, bValid);
}

void RunWide(benchmark::State& state, const SValidator* pValidator, bool bValid) {
  const std::string strNarrow = bValid ? pValidator->szValid : pValidator->szInvalid;
  const std::wstring strValue(strNarrow.begin(), strNarrow.end());
  RunValidator(state, pValidator->pfnWide, strValue, bValid);
}

// Eight threads rejecting at once while the throttle withholds every
// message: each call may cost at most twice what it costs on one thread,
// since a withheld message only reads the throttle and writes nothing. The
// time is CPU time per call; allocations are those of all threads.
void RegisterThreadedRejections() {
  const int c_nThreads = 8;
  for (const SValidator& validator : c_aValidators) {
    const bool bWide = validator.szSlug == std::string("value_date");
    if (!bWide && validator.szSlug != std::string("integer")) continue;
    const std::string strBaseline =
        std::string("validation/") + validator.szSlug + (bWide ? "/wide" : "/narrow") + "/invalid";
    const std::string strName = strBaseline + "/8threads";
    Register(strName, bWide ? RunWide : RunNarrow, &validator, false)->Threads(c_nThreads);
    AddRow({std::string(validator.szName) + (bWide ? " wide" : " narrow") + ", invalid \"" +
                validator.szInvalid + "\" (suppressed), 8 threads at once",
            strName, "call", strBaseline, 2, 0});
  }
}

}  // namespace

void RegisterValidationBenchmarks() {
  for (const SValidator& validator : c_aValidators) {
    for (bool bWide : {false, true}) {
      for (bool bValid : {true, false}) {
        const std::string strName = std::string("validation/") + validator.szSlug +
                                    (bWide ? "/wide" : "/narrow") +
                                    (bValid ? "/valid" : "/invalid");
        const std::string strLabel = std::string(validator.szName) + (bWide ? " wide" : " narrow") +
                                     (bValid ? ", valid \"" + std::string(validator.szValid)
                                             : ", invalid \"" + std::string(validator.szInvalid)) +
                                     "\"" + (bValid ? "" : " (suppressed)");
        Register(strName, bWide ? RunWide : RunNarrow, &validator, bValid);
        AddRow({strLabel, strName, "call", "", -1, 0});
      }
    }
  }
  RegisterThreadedRejections();
}

}  // namespace velline_bench
