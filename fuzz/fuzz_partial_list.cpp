// Fuzz target: the partial-update field list read three times in a row
// through ParseFile(stream), from arbitrary texts: the input after its first
// two bytes, split at its first two zero bytes. The first byte names the
// reading whose stream fails (0 to 2; any other value: none), the second
// the offset in its text at which the stream raises a read error.
//
// Properties:
//  - after each reading the set holds exactly the names of that text, by the
//    rules of the file (comments, stripped names, lines with an inner space
//    ignored with one error line each), all with the reading's number;
//  - the notifier hears exactly the set difference: each reading adds the
//    new names and removes the vanished ones, each once, while the name is
//    in the set;
//  - a reading whose stream fails returns false, keeps every name it had
//    and adds those of the lines read in full before the error;
//  - a newly attached notifier hears every name once; attaching it again
//    hears nothing; a reading that cannot start changes nothing.
#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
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

// A stream error at `nFailAt` leaves out the line it cuts and all after it.
ExpectedReading Expect(const std::string& strText, std::size_t nFailAt) {
  ExpectedReading expected;
  std::string strRead = strText;
  if (nFailAt < strText.size()) {
    const std::string::size_type nLastEnd =
        nFailAt == 0 ? std::string::npos : strText.rfind('\n', nFailAt - 1);
    strRead = nLastEnd == std::string::npos ? std::string() : strText.substr(0, nLastEnd + 1);
  }
  std::istringstream lines(strRead);
  std::string strLine;
  while (std::getline(lines, strLine)) {
    if (strLine.empty() || strLine[0] == '#') continue;
    const std::string strName = Stripped(strLine);
    if (strName.find(' ') == std::string::npos) {
      expected.setNames.insert(strName);
    } else {
      // The log prints the line up to its first zero byte.
      expected.vecErrors.push_back(
          {norv::ELogLevel::eError,
           "Line ignored in appendix_p file: " + strLine.substr(0, strLine.find('\0')) + " "});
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

// Delivers the text up to `nFailAt`, then raises a read error.
class FailingBuffer : public std::streambuf {
 public:
  FailingBuffer(std::string& strText, std::size_t nFailAt) : m_bFails(nFailAt < strText.size()) {
    char* pBegin = &strText[0];
    setg(pBegin, pBegin, pBegin + (m_bFails ? nFailAt : strText.size()));
  }

 protected:
  int_type underflow() override {
    if (m_bFails) throw std::runtime_error("read error");
    return traits_type::eof();
  }

 private:
  bool m_bFails;
};

NameSet Minus(const NameSet& a, const NameSet& b) {
  NameSet result;
  for (const std::string& strName : a) {
    if (b.count(strName) == 0) result.insert(strName);
  }
  return result;
}

NameSet Union(const NameSet& a, const NameSet& b) {
  NameSet result = a;
  result.insert(b.begin(), b.end());
  return result;
}

// The held names; those of `setRead` carry the number `nParse`, the others
// an earlier one.
NameSet CheckSet(const CAppendixP& list, const NameSet& setRead, std::uint32_t nParse) {
  NameSet setHeld;
  for (auto it = list.Begin(); it != list.End(); ++it) {
    VELLINE_FUZZ_CHECK(setRead.count(it->first) ? it->second == nParse : it->second < nParse);
    VELLINE_FUZZ_CHECK(setHeld.insert(it->first).second);
  }
  for (const std::string& strName : setHeld) VELLINE_FUZZ_CHECK(list.IsPartial(strName));
  return setHeld;
}

// One reading, from a stream that may fail; checks what it reports and
// leaves, and returns the set it leaves.
NameSet Read(CAppendixP& list, CountingNotifier& notifier, const NameSet& setBefore,
             std::string strText, std::size_t nFailAt, std::uint32_t nParse) {
  const ExpectedReading expected = Expect(strText, nFailAt);
  const bool bFails = nFailAt < strText.size();
  const std::size_t nFrom = velline_fuzz::LoggedLines().size();
  notifier.Clear();
  FailingBuffer buffer(strText, nFailAt);
  std::istream stream(&buffer);
  VELLINE_FUZZ_CHECK(list.ParseFile(stream) == !bFails);
  VELLINE_FUZZ_CHECK(velline_fuzz::LinesSince(nFrom) == expected.vecErrors);
  const NameSet setAfter = bFails ? Union(setBefore, expected.setNames) : expected.setNames;
  VELLINE_FUZZ_CHECK(CheckSet(list, expected.setNames, nParse) == setAfter);
  VELLINE_FUZZ_CHECK(CountingNotifier::Exactly(notifier.m_mapAdded, Minus(setAfter, setBefore)));
  VELLINE_FUZZ_CHECK(CountingNotifier::Exactly(notifier.m_mapRemoved, Minus(setBefore, setAfter)));
  return setAfter;
}

// The input's texts: split at the first two zero bytes.
std::vector<std::string> SplitTexts(const std::string& strInput) {
  std::vector<std::string> vecTexts(1);
  for (char ch : strInput) {
    if (ch == '\0' && vecTexts.size() < 3) {
      vecTexts.emplace_back();
    } else {
      vecTexts.back() += ch;
    }
  }
  vecTexts.resize(3);
  return vecTexts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  velline_fuzz::FuzzInput input(pData, nSize);
  const std::size_t nFailingReading = input.TakeByte();
  const std::size_t nFailAt = input.TakeByte();
  const std::vector<std::string> vecTexts = SplitTexts(input.RestAsString());

  CAppendixP list;  // no market data directory: starts empty, nothing read
  CountingNotifier notifier(list);
  list.SetNotifier(&notifier);
  VELLINE_FUZZ_CHECK(notifier.m_mapAdded.empty());

  NameSet setHeld;
  for (std::size_t r = 0; r < vecTexts.size(); ++r) {
    const std::size_t nFail = r == nFailingReading ? nFailAt : std::string::npos;
    setHeld = Read(list, notifier, setHeld, vecTexts[r], nFail, static_cast<std::uint32_t>(r + 1));
  }

  // Without a directory the reading cannot start: nothing changes.
  notifier.Clear();
  VELLINE_FUZZ_CHECK(!list.ParseFile());
  VELLINE_FUZZ_CHECK(CheckSet(list, NameSet(), 4) == setHeld);
  VELLINE_FUZZ_CHECK(notifier.m_mapAdded.empty() && notifier.m_mapRemoved.empty());

  CountingNotifier other(list);
  list.SetNotifier(&other);
  VELLINE_FUZZ_CHECK(CountingNotifier::Exactly(other.m_mapAdded, setHeld));
  other.Clear();
  list.SetNotifier(&other);
  VELLINE_FUZZ_CHECK(other.m_mapAdded.empty());
  list.SetNotifier(nullptr);
  VELLINE_FUZZ_CHECK(list.GetNotifier() == nullptr);
  velline_fuzz::LoggedLines().clear();
  return 0;
}
