// Internal: reading the calendar clock chosen with SetCalendarClock.
#ifndef VELLINEUTILS_NORV_CALENDAR_TIME_H_
#define VELLINEUTILS_NORV_CALENDAR_TIME_H_

#include <cstdint>

namespace norv {

// The current calendar time in whole seconds from the source in force.
std::int64_t CalendarTimeNow();

}  // namespace norv

#endif  // VELLINEUTILS_NORV_CALENDAR_TIME_H_
