/*
 * Draws a single status line over itself by starting each text with a carriage return. Update
 * passes every 256th call to Show, which applies the time limits and remembers how many columns
 * are in use, so that later texts and Clear can blank them.
 */
#include "io/progress.h"

#include <chrono>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr double c_dQuietSeconds = 1.0;    // nothing before this
constexpr double c_dUpdateSeconds = 0.25;  // between two updates

bool IsStandardErrorTerminal() {
#if defined(_WIN32)
  return _isatty(2) != 0;
#else
  return isatty(2) != 0;
#endif
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteToStandardError(const std::string& strText) {
  std::fwrite(strText.data(), 1, strText.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

CProgress::CProgress(bool bWanted) {
  // Returning here leaves the sink empty, which makes Update do nothing, and the shown length 0,
  // which stops Clear before it calls the sink.
  if (!bWanted || !IsStandardErrorTerminal()) return;
  m_fnClock = SteadySeconds;
  m_fnSink = WriteToStandardError;
  m_dStart = m_fnClock();
}

// m_dStart is declared after m_fnClock, so it reads the member already set, not the moved-from
// parameter.
CProgress::CProgress(Clock fnClock, Sink fnSink)
    : m_fnClock(std::move(fnClock)), m_fnSink(std::move(fnSink)), m_dStart(m_fnClock()) {}

CProgress::~CProgress() { Clear(); }

void CProgress::Clear() {
  if (m_nShownLength == 0) return;
  m_fnSink("\r" + std::string(m_nShownLength, ' ') + "\r");
  m_nShownLength = 0;
}

// A megabyte is 1e6 bytes: 12500000 bytes in 0.3 seconds give "12.5 MB" and "41.7 MB/s". Zero
// seconds give a rate of 0.0 instead of a division by zero.
std::string CProgress::Text(unsigned long long nBytes, std::size_t nMessages, double dSeconds) {
  const double dMegabytes = static_cast<double>(nBytes) / 1e6;
  char achMegabytes[32];
  char achRate[32];
  std::snprintf(achMegabytes, sizeof achMegabytes, "%.1f", dMegabytes);
  std::snprintf(achRate, sizeof achRate, "%.1f", dSeconds > 0 ? dMegabytes / dSeconds : 0.0);
  return std::string(achMegabytes) + " MB, " + std::to_string(nMessages) + " message" +
         (nMessages == 1 ? "" : "s") + ", " + achRate + " MB/s";
}

void CProgress::Show(unsigned long long nBytes, std::size_t nMessages) {
  const double dNow = m_fnClock();
  const double dSeconds = dNow - m_dStart;
  if (dSeconds < c_dQuietSeconds || dNow - m_dLastShown < c_dUpdateSeconds) return;
  m_dLastShown = dNow;
  std::string strText = Text(nBytes, nMessages, dSeconds);
  // Pads over the rest of a longer line shown before.
  const std::size_t nLength = strText.size();
  // A rate falling from 10.0 to 9.9 shortens the text by one, so one space covers the old last
  // character. The larger length is kept for Clear.
  if (nLength < m_nShownLength) strText.append(m_nShownLength - nLength, ' ');
  m_fnSink("\r" + strText);
  m_nShownLength = nLength > m_nShownLength ? nLength : m_nShownLength;
}
