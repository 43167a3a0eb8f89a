#include "vellineutils/validation/log_throttle.h"

#include "vellineutils/norv/calendar_time.h"
#include "vellineutils/norv/log.h"

CLogThrottle::CLogThrottle(const CLogThrottle& other)
    : m_strName(other.m_strName),
      m_tSuppressUntil(other.m_tSuppressUntil.load()),
      m_nCount(other.m_nCount) {}

CLogThrottle& CLogThrottle::operator=(const CLogThrottle& other) {
  m_strName = other.m_strName;
  m_tSuppressUntil.store(other.m_tSuppressUntil.load());
  m_nCount = other.m_nCount;
  return *this;
}

bool CLogThrottle::ShouldLog() {
  // A flood of rejected values ends up here: while the period lasts, refuse
  // without a lock or a write, so that threads do not contend.
  const std::int64_t tSuppressUntil = m_tSuppressUntil.load(std::memory_order_acquire);
  if (tSuppressUntil != 0 && norv::CalendarTimeNow() < tSuppressUntil) return false;
  bool bWarn = false;
  bool bLog = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    bLog = ShouldLogLocked(bWarn);
  }
  // Logged outside the lock, so that a sink that validates cannot deadlock.
  if (bWarn) {
    norv::LogWarn(
        "Suppressing logging of %s for %d minute%s in order to reduce possible performance "
        "impact of excessive logging",
        m_strName.c_str(), 1, "");
  }
  return bLog;
}

bool CLogThrottle::ShouldLogLocked(bool& bWarn) {
  const std::int64_t tSuppressUntil = m_tSuppressUntil.load(std::memory_order_relaxed);
  if (tSuppressUntil != 0) {
    if (norv::CalendarTimeNow() < tSuppressUntil) return false;
    m_nCount = 1;
    m_tSuppressUntil.store(0, std::memory_order_release);
    return true;
  }
  if (m_nCount < c_nBurst) {
    ++m_nCount;
    return true;
  }
  const std::int64_t tNow = norv::CalendarTimeNow();
  // Saturate rather than overflow for a clock at the end of its range.
  m_tSuppressUntil.store(
      tNow > INT64_MAX - c_tSuppressSeconds ? INT64_MAX : tNow + c_tSuppressSeconds,
      std::memory_order_release);
  bWarn = true;
  return false;
}
