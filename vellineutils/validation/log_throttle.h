// Internal: the throttle that every validation message passes before it is
// logged, so that a flood of rejected values cannot flood the log.
//
// It lets messages through in bursts of 10; the message that finds a burst
// complete is refused, logs one suppression warning and silences messages for
// 60 seconds of calendar time (norv::SetCalendarClock's clock). The first
// message at or after the end of the period is let through and starts the
// next burst.
//
// Threads: ShouldLog may run on any number of threads at once and keeps the
// rule across them all: of the messages asked for together, at most 10 get
// through, then exactly one warning, then none until the period ends. A
// refusal while suppressing takes no lock and writes nothing (one load and a
// clock reading); the other answers take a lock, which is never held while
// logging. A throttle is copied only while no other thread uses either.
#ifndef VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_
#define VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CLogThrottle {
 public:
  explicit CLogThrottle(const std::string& strName)
      : m_strName(strName), m_tSuppressUntil(0), m_nCount(0) {}
  // Copies the name and the state, not the lock.
  CLogThrottle(const CLogThrottle& other);
  CLogThrottle& operator=(const CLogThrottle& other);

  // True when the next message may be logged. Called once per message.
  bool ShouldLog();

 private:
  static const std::int32_t c_nBurst = 10;
  static const std::int64_t c_tSuppressSeconds = 60;

  // ShouldLog's answer under the lock; sets `bWarn` when it starts a
  // suppression.
  bool ShouldLogLocked(bool& bWarn);

  std::string m_strName;
  // 0 while counting. Written only under m_mutex; read without it by refusals.
  std::atomic<std::int64_t> m_tSuppressUntil;
  std::int32_t m_nCount;  // messages let through in this burst; under m_mutex
  std::mutex m_mutex;
};

// The one throttle of field validation messages ("field validation errors").
extern CLogThrottle s_FieldValidationThrottle;

#endif  // VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_
