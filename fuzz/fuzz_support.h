// Shared pieces of the fuzz targets: property checks that stop the run with
// a message, a reader that takes settings from the front of the input, and a
// log sink that keeps the library's lines for the properties to inspect.
#ifndef VELLINEUTILS_FUZZ_FUZZ_SUPPORT_H_
#define VELLINEUTILS_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vellineutils/norv/log_sink.h"

namespace velline_fuzz {

// Stops the run (libFuzzer then saves the input) when a property fails.
[[noreturn]] inline void Fail(const char* szFile, int nLine, const char* szWhat) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", szFile, nLine, szWhat);
  std::abort();
}

#define VELLINE_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::velline_fuzz::Fail(__FILE__, __LINE__, #condition))

// Printable bytes as they are, the others as \xNN.
inline std::string Escaped(const std::string& strText) {
  std::string strOut;
  for (unsigned char ch : strText) {
    if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
      strOut += static_cast<char>(ch);
    } else {
      char achHex[8];
      std::snprintf(achHex, sizeof achHex, "\\x%02x", ch);
      strOut += achHex;
    }
  }
  return strOut;
}

// Stops the run when two texts differ, showing both.
inline void CheckSameText(const char* szFile, int nLine, const std::string& strActual,
                          const std::string& strExpected) {
  if (strActual == strExpected) return;
  std::fprintf(stderr, "actual:   %s\nexpected: %s\n", Escaped(strActual).c_str(),
               Escaped(strExpected).c_str());
  Fail(szFile, nLine, "texts differ");
}

#define VELLINE_FUZZ_CHECK_TEXT(actual, expected) \
  ::velline_fuzz::CheckSameText(__FILE__, __LINE__, (actual), (expected))

// Takes fixed settings from the front of the input; the rest is the payload.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t TakeByte() {
    if (m_nSize == 0) return 0;
    --m_nSize;
    return *m_pData++;
  }

  const std::uint8_t* Rest() const { return m_pData; }
  std::size_t RestSize() const { return m_nSize; }
  std::string RestAsString() const {
    return std::string(reinterpret_cast<const char*>(m_pData), m_nSize);
  }

 private:
  const std::uint8_t* m_pData;
  std::size_t m_nSize;
};

struct LoggedLine {
  norv::ELogLevel eLevel;
  std::string strText;

  bool operator==(const LoggedLine& other) const {
    return eLevel == other.eLevel && strText == other.strText;
  }
  bool operator!=(const LoggedLine& other) const { return !(*this == other); }
};

// Every line the library logs while a target runs, in order.
inline std::vector<LoggedLine>& LoggedLines() {
  static std::vector<LoggedLine> s_vecLines;
  return s_vecLines;
}

// Routes the library's log into LoggedLines(); call once per process.
inline void CaptureLog() {
  norv::SetLogSink([](norv::ELogLevel eLevel, const std::string& strLine) {
    LoggedLines().push_back({eLevel, strLine});
  });
}

// The lines logged since `nFrom`.
inline std::vector<LoggedLine> LinesSince(std::size_t nFrom) {
  const std::vector<LoggedLine>& vecLines = LoggedLines();
  return std::vector<LoggedLine>(vecLines.begin() + static_cast<std::ptrdiff_t>(nFrom),
                                 vecLines.end());
}

}  // namespace velline_fuzz

#endif  // VELLINEUTILS_FUZZ_FUZZ_SUPPORT_H_
