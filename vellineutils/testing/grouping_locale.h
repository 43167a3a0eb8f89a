// Test helper: makes the process's global C++ locale one that groups the
// digits of numbers in threes with ',' (narrow and wide), as a client's
// start-up may do, for as long as the object exists. Needs no locale of the
// system.
#ifndef VELLINEUTILS_TESTING_GROUPING_LOCALE_H_
#define VELLINEUTILS_TESTING_GROUPING_LOCALE_H_

#include <locale>
#include <string>

namespace velline_testing {

template <typename Char>
class CGroupingNumpunct : public std::numpunct<Char> {
 protected:
  Char do_thousands_sep() const override { return Char(','); }
  std::string do_grouping() const override { return "\3"; }
};

class CGlobalGroupingLocale {
 public:
  CGlobalGroupingLocale()
      : m_previous(std::locale::global(
            std::locale(std::locale(std::locale::classic(), new CGroupingNumpunct<char>),
                        new CGroupingNumpunct<wchar_t>))) {}
  ~CGlobalGroupingLocale() { std::locale::global(m_previous); }

  CGlobalGroupingLocale(const CGlobalGroupingLocale&) = delete;
  CGlobalGroupingLocale& operator=(const CGlobalGroupingLocale&) = delete;

 private:
  std::locale m_previous;
};

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_GROUPING_LOCALE_H_
