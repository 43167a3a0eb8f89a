/*
 * Checks a day, month and year against the Gregorian month lengths.
 */
#include "vellineutils/norv/date.h"

namespace norv {
namespace {

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nMonth, int nYear) {
  static const int c_anDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return nMonth == 2 && IsLeapYear(nYear) ? 29 : c_anDays[nMonth - 1];
}

}  // namespace

bool NorvDate::IsValid() const {
  // The month must be range-checked before DaysInMonth runs, which indexes a twelve-entry table
  // with nMonth - 1.
  if (m_nYear < 1 || m_nYear > 9999 || m_nMonth < 1 || m_nMonth > 12) return false;
  return m_nDay >= 1 && m_nDay <= DaysInMonth(m_nMonth, m_nYear);
}

}  // namespace norv
