// Internal calendar check of the proleptic Gregorian calendar.
#ifndef VELLINEUTILS_NORV_DATE_H_
#define VELLINEUTILS_NORV_DATE_H_

namespace norv {

class NorvDate {
 public:
  NorvDate(int nDay, int nMonth, int nYear) : m_nDay(nDay), m_nMonth(nMonth), m_nYear(nYear) {}

  // True when the day exists in that month of that year: month 1 to 12,
  // year 1 to 9999, day 1 to the month's length (29 February only in leap
  // years).
  bool IsValid() const;

 private:
  int m_nDay;
  int m_nMonth;
  int m_nYear;
};

}  // namespace norv

#endif  // VELLINEUTILS_NORV_DATE_H_
