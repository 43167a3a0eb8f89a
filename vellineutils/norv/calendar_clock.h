// The source of calendar time used by the library (the validation message
// throttle reads it). Tests and hosts with their own time source inject one.
//
// Threads: SetCalendarClock runs while no other thread uses the library. The
// clock may be called from any thread that validates, so it must be safe to
// call concurrently; it must not call into the library.
#ifndef VELLINEUTILS_NORV_CALENDAR_CLOCK_H_
#define VELLINEUTILS_NORV_CALENDAR_CLOCK_H_

#include <cstdint>
#include <functional>

#include "vellineutils/export.h"

namespace norv {

// Makes `fnNow` the source of calendar time in whole seconds. An empty
// function restores the system clock. Not synchronised: set it before use.
VELLINEUTILS_API void SetCalendarClock(const std::function<std::int64_t()>& fnNow);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_CALENDAR_CLOCK_H_
