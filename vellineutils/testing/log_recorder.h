// Test helper: captures every log line of the library while it exists.
#ifndef VELLINEUTILS_TESTING_LOG_RECORDER_H_
#define VELLINEUTILS_TESTING_LOG_RECORDER_H_

#include <ostream>
#include <string>
#include <vector>

#include "vellineutils/norv/log_sink.h"

namespace velline_testing {

struct LogLine {
  norv::ELogLevel eLevel;
  std::string strText;

  bool operator==(const LogLine& other) const {
    return eLevel == other.eLevel && strText == other.strText;
  }
};

inline LogLine Err(const std::string& strText) { return {norv::ELogLevel::eError, strText}; }
inline LogLine Warn(const std::string& strText) { return {norv::ELogLevel::eWarning, strText}; }
inline LogLine Dbg(const std::string& strText) { return {norv::ELogLevel::eDebug, strText}; }

// Prints a line the way the helpers above build it, such as Warn("text"), with quotes inside the
// text left unescaped.
inline std::ostream& operator<<(std::ostream& os, const LogLine& line) {
  // Indexed by the level's numeric value, so the order here must follow that of the enumerators.
  static const char* const c_aszLevels[] = {"Err", "Warn", "Dbg"};
  return os << c_aszLevels[static_cast<int>(line.eLevel)] << "(\"" << line.strText << "\")";
}

class LogRecorder {
 public:
  LogRecorder() {
    norv::SetLogSink([this](norv::ELogLevel eLevel, const std::string& strLine) {
      m_lines.push_back({eLevel, strLine});
    });
  }
  // Runs before m_lines is destroyed, so the sink's pointer to this object is dropped first. It
  // sets an empty sink, not the one in place before the recorder.
  ~LogRecorder() { norv::SetLogSink(norv::LogSink()); }
  // The sink holds this object's address, so a copy would not be the one receiving lines.
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  // Refers to the live list: later lines show up in it, and Clear empties it.
  const std::vector<LogLine>& Lines() const { return m_lines; }
  void Clear() { m_lines.clear(); }

 private:
  std::vector<LogLine> m_lines;
};

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_LOG_RECORDER_H_
