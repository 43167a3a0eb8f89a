/*
 * Holds one replaceable time source and reads seconds from it, falling back to std::time while it
 * is empty.
 */
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/norv/calendar_time.h"

#include <ctime>

namespace norv {
namespace {

std::function<std::int64_t()>& Clock() {
  // Built on the first call, so a clock can be set even during static initialisation.
  static std::function<std::int64_t()> s_fnNow;
  return s_fnNow;
}

}  // namespace

void SetCalendarClock(const std::function<std::int64_t()>& fnNow) { Clock() = fnNow; }

std::int64_t CalendarTimeNow() {
  const std::function<std::int64_t()>& fnNow = Clock();
  return fnNow ? fnNow() : static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace norv
