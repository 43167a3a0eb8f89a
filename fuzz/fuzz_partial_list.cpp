// Fuzz target: the partial-update field list read twice in a row through
// ParseFile(stream), from two arbitrary texts (the input split at its first
// zero byte).
//
// Properties:
//  - after each reading the set holds exactly the names of that text, by the
//    rules of the file (comments, stripped names, lines with an inner space
//    ignored with one error line each), all with the reading's number;
//  - the notifier hears exactly the set difference: the first reading adds
//    every name, the second adds the new names and removes the vanished
//    ones, each once, while the name is in the set;
//  - a newly attached notifier hears every name once; attaching it again
//    hears nothing; a reading that cannot start changes nothing.
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/partial/appendix_p.h"

namespace {

using velline_fuzz::LoggedLine;

typedef std::set<std::string> NameSet;

// What a reading of `strText` must leave: the names and the lines ignored.
struct ExpectedReading {
  NameSet setNames;
  std::vector<LoggedLine> vecErrors;
};

std::string Stripped(const std::string& strLine) {
  const std::string::size_type nFirst = strLine.find_first_not_of(' ');
  if (nFirst == std::string::npos) return std::string();
  return strLine.substr(nFirst, strLine.find_last_not_of(' ') - nFirst + 1);
}

ExpectedReading Expect(const std::string& strText) {
  ExpectedReading expected;
  std::istringstream lines(strText);
  std::string strLine;
  while (std::getline(lines, strLine)) {
    if (strLine.empty() || strLine[0] == '#') continue;
    const std::string strName = Stripped(strLine);
    if (strName.find(' ') == std::string::npos) {
      expected.setNames.insert(strName);
    } else {
      // The log prints the line up to its first zero byte.
      expected.vecErrors.push_back({norv::ELogLevel::eError,
                                    "Line ignored in appendix_p file: " +
                                        strLine.substr(0, strLine.find('\0')) + " "});
    }
  }
  return expected;
}

// Counts every notification and checks that the list is in the state that
// each one promises.
class CountingNotifier : public CAppendixPConfigurationNotifier {
 public:
  explicit CountingNotifier(const CAppendixP& list) : m_list(list) {}

  void OnFieldAdded(const std::string& strField) override {
    VELLINE_FUZZ_CHECK(m_list.IsPartial(strField));
    ++m_mapAdded[strField];
  }
  void OnFieldRemoved(const std::string& strField) override {
    VELLINE_FUZZ_CHECK(m_list.IsPartial(strField));
    ++m_mapRemoved[strField];
  }

  // True when each name of `setNames` was reported once and nothing else.
  static bool Exactly(const std::map<std::string, int>& mapCalls, const NameSet& setNames) {
    if (mapCalls.size() != setNames.size()) return false;
    for (const auto& call : mapCalls) {
      if (call.second != 1 || setNames.count(call.first) == 0) return false;
    }
    return true;
  }

  void Clear() {
    m_mapAdded.clear();
    m_mapRemoved.clear();
  }

  std::map<std::string, int> m_mapAdded;
  std::map<std::string, int> m_mapRemoved;

 private:
  const CAppendixP& m_list;
};

NameSet Minus(const NameSet& a, const NameSet& b) {
  NameSet result;
  for (const std::string& strName : a) {
    if (b.count(strName) == 0) result.insert(strName);
  }
  return result;
}

void CheckSet(const CAppendixP& list, const NameSet& setNames, std::uint32_t nParse) {
  NameSet setHeld;
  for (auto it = list.Begin(); it != list.End(); ++it) {
    VELLINE_FUZZ_CHECK(it->second == nParse);
    VELLINE_FUZZ_CHECK(setHeld.insert(it->first).second);
  }
  VELLINE_FUZZ_CHECK(setHeld == setNames);
  for (const std::string& strName : setNames) VELLINE_FUZZ_CHECK(list.IsPartial(strName));
}

void Read(CAppendixP& list, const std::string& strText, const ExpectedReading& expected) {
  const std::size_t nFrom = velline_fuzz::LoggedLines().size();
  std::istringstream stream(strText);
  VELLINE_FUZZ_CHECK(list.ParseFile(stream));
  VELLINE_FUZZ_CHECK(velline_fuzz::LinesSince(nFrom) == expected.vecErrors);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
  const std::string::size_type nSplit = strInput.find('\0');
  const std::string strFirst = strInput.substr(0, nSplit);
  const std::string strSecond = nSplit == std::string::npos ? std::string()
                                                            : strInput.substr(nSplit + 1);
  const ExpectedReading first = Expect(strFirst);
  const ExpectedReading second = Expect(strSecond);

  CAppendixP list;  // no market data directory: starts empty, nothing read
  CountingNotifier notifier(list);
  list.SetNotifier(&notifier);
  VELLINE_FUZZ_CHECK(notifier.m_mapAdded.empty());

  Read(list, strFirst, first);
  CheckSet(list, first.setNames, 1);
  VELLINE_FUZZ_CHECK(CountingNotifier::Exactly(notifier.m_mapAdded, first.setNames));
  VELLINE_FUZZ_CHECK(notifier.m_mapRemoved.empty());

  notifier.Clear();
  Read(list, strSecond, second);
  CheckSet(list, second.setNames, 2);
  VELLINE_FUZZ_CHECK(
      CountingNotifier::Exactly(notifier.m_mapAdded, Minus(second.setNames, first.setNames)));
  VELLINE_FUZZ_CHECK(
      CountingNotifier::Exactly(notifier.m_mapRemoved, Minus(first.setNames, second.setNames)));

  // Without a directory the reading cannot start: nothing changes.
  notifier.Clear();
  VELLINE_FUZZ_CHECK(!list.ParseFile());
  CheckSet(list, second.setNames, 2);
  VELLINE_FUZZ_CHECK(notifier.m_mapAdded.empty() && notifier.m_mapRemoved.empty());

  CountingNotifier other(list);
  list.SetNotifier(&other);
  VELLINE_FUZZ_CHECK(CountingNotifier::Exactly(other.m_mapAdded, second.setNames));
  other.Clear();
  list.SetNotifier(&other);
  VELLINE_FUZZ_CHECK(other.m_mapAdded.empty());
  list.SetNotifier(nullptr);
  VELLINE_FUZZ_CHECK(list.GetNotifier() == nullptr);
  velline_fuzz::LoggedLines().clear();
  return 0;
}
