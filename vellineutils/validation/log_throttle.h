// Internal: the throttle that every validation message passes before it is
// logged, so that a flood of rejected values cannot flood the log.
//
// It lets messages through in bursts of 10; the message that finds a burst
// complete is refused, logs one suppression warning and silences messages for
// 60 seconds of calendar time (norv::SetCalendarClock's clock). The first
// message at or after the end of the period is let through and starts the
// next burst.
#ifndef VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_
#define VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_

#include <cstdint>
#include <string>

class CLogThrottle {
 public:
  explicit CLogThrottle(const std::string& strName)
      : m_strName(strName), m_tSuppressUntil(0), m_nCount(0) {}

  // True when the next message may be logged. Called once per message.
  bool ShouldLog();

 private:
  static const std::int32_t c_nBurst = 10;
  static const std::int64_t c_tSuppressSeconds = 60;

  std::string m_strName;
  std::int64_t m_tSuppressUntil;  // 0 while counting
  std::int32_t m_nCount;          // messages let through in this burst
};

// The one throttle of field validation messages ("field validation errors").
extern CLogThrottle s_FieldValidationThrottle;

#endif  // VELLINEUTILS_VALIDATION_LOG_THROTTLE_H_
