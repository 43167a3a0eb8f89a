// Test helper: random messages that try the format's limits, for tests that
// compare a reading of the format with the decoder's.
#ifndef VELLINEUTILS_TESTING_RANDOM_MESSAGES_H_
#define VELLINEUTILS_TESTING_RANDOM_MESSAGES_H_

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace feed_testing {

// A message of separators and runs of ordinary bytes, the runs often just
// at or past a section's limit, most often after a GS.
inline std::string RandomSeparatorsAndRuns(std::mt19937& random) {
  static const std::size_t c_anRuns[] = {0, 1, 30, 31, 32, 110, 111, 112, 478, 479, 480};
  static const char c_achSeparators[] = {'\x1C', '\x1D', '\x1E', '\x1F'};
  std::string strMessage = std::uniform_int_distribution<int>(0, 4)(random) ? "\x1D" : "";
  const int nParts = std::uniform_int_distribution<int>(1, 12)(random);
  for (int i = 0; i < nParts; ++i) {
    strMessage += c_achSeparators[std::uniform_int_distribution<int>(0, 3)(random)];
    const std::size_t nRun =
        c_anRuns[std::uniform_int_distribution<std::size_t>(0, std::size(c_anRuns) - 1)(random)];
    strMessage.append(nRun, 'x');
  }
  return strMessage;
}

}  // namespace feed_testing

#endif  // VELLINEUTILS_TESTING_RANDOM_MESSAGES_H_
