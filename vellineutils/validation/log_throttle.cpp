#include "vellineutils/validation/log_throttle.h"

#include "vellineutils/norv/calendar_time.h"
#include "vellineutils/norv/log.h"

bool CLogThrottle::ShouldLog() {
  if (m_tSuppressUntil != 0) {
    if (norv::CalendarTimeNow() < m_tSuppressUntil) return false;
    m_nCount = 1;
    m_tSuppressUntil = 0;
    return true;
  }
  if (m_nCount < c_nBurst) {
    ++m_nCount;
    return true;
  }
  const std::int64_t tNow = norv::CalendarTimeNow();
  // Saturate rather than overflow for a clock at the end of its range.
  m_tSuppressUntil = tNow > INT64_MAX - c_tSuppressSeconds ? INT64_MAX : tNow + c_tSuppressSeconds;
  norv::LogWarn(
      "Suppressing logging of %s for %d minute%s in order to reduce possible performance impact "
      "of excessive logging",
      m_strName.c_str(), 1, "");
  return false;
}
