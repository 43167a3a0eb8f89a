/*
 * Checks CAppendixP from outside by comparing its set, parse numbers, notifier calls and log lines
 * with exact expectations. One fixture feeds text to a list built without a directory; the other
 * writes files into a temporary directory that Setup names before the list is constructed. Both
 * attach strict mocks, so expectations have to be set before the reading or attachment that
 * triggers the calls. Hand-written notifiers act from inside a call, replacing themselves or
 * starting another reading. Parse numbers serve as evidence throughout: they show which reading
 * last saw a name and whether a failed attempt was counted.
 */
#include "vellineutils/partial/appendix_p.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::InSequence;
using testing::Invoke;
using testing::IsEmpty;
using testing::StrictMock;
using velline_testing::Dbg;
using velline_testing::Err;
using velline_testing::LogRecorder;
using velline_testing::TempDir;

// Both properties are checked at compile time, so breaking one stops the build instead of failing
// a test.
static_assert(!std::is_copy_constructible<CAppendixP>::value, "the list is not copyable");
static_assert(!std::is_copy_assignable<CAppendixP>::value, "the list is not assignable");

#if defined(_WIN32)
// Expected texts name the directory with its closing separator, which depends on the platform.
const char c_chSep = '\\';
#else
const char c_chSep = '/';
#endif

// Logged when a list is constructed before Setup has named a directory; the tests compare the
// whole line.
const char c_szNoDirectory[] = "No directory specified to read appendix_p from.";

// Used through StrictMock, which turns a call without a matching expectation into a failure. Many
// tests rely on this to show that nobody was told, without stating it.
class MockNotifier : public CAppendixPConfigurationNotifier {
 public:
  MOCK_METHOD(void, OnFieldAdded, (const std::string& strField), (override));
  MOCK_METHOD(void, OnFieldRemoved, (const std::string& strField), (override));
};

// Ordered, unlike the list's own map, so a comparison or a failure printout does not depend on
// hash order. The value is the parse number.
typedef std::map<std::string, std::uint32_t> Entries;

// Returns a copy, which stays valid while the list changes.
Entries EntriesOf(const CAppendixP& list) { return Entries(list.Begin(), list.End()); }

// Attaches `notifier`, expecting it to be told of every entry, and checks it.
void AttachExpectingEveryEntry(CAppendixP& list, MockNotifier& notifier) {
  // EXPECT_CALL without a count means exactly one call, and the names may come in any order
  // because the map's order is unspecified.
  for (const auto& entry : EntriesOf(list)) EXPECT_CALL(notifier, OnFieldAdded(entry.first));
  list.SetNotifier(&notifier);
  // Clearing here separates attachment from what follows: on a strict mock, each later call needs
  // an expectation of its own.
  testing::Mock::VerifyAndClearExpectations(&notifier);
}

// Goes through the stream form of ParseFile, so neither a directory nor a file is needed. The
// result is that of the reading: false when it failed or broke off.
bool ReadText(CAppendixP& list, const std::string& strText) {
  std::istringstream stream(strText);
  return list.ParseFile(stream);
}

// A list read from streams only: built without a directory, so its
// constructor reads nothing and its first reading has parse number 1.
class AppendixPStreamTest : public testing::Test {
 protected:
  // Has to stay declared before m_list: members are constructed in order, and SetUp expects the
  // error that the list's constructor logs.
  LogRecorder m_recorder;
  CAppendixP m_list;
  // Destroyed before m_list, often while still attached. That works because the list's destructor
  // calls no notifier.
  StrictMock<MockNotifier> m_notifier;

  // Proves that the constructor found no directory, then drops its message so that each test sees
  // only the lines it causes itself.
  void SetUp() override {
    ASSERT_THAT(m_recorder.Lines(), ElementsAre(Err(c_szNoDirectory)));
    m_recorder.Clear();
  }
  // Reads `strText` without a notifier, then attaches the mock, which is told
  // of every entry.
  void ReadThenAttach(const std::string& strText) {
    // A failing ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(ReadText(m_list, strText));
    AttachExpectingEveryEntry(m_list, m_notifier);
  }
};

// Takes five lines through ParseLine: the comment is skipped, ALPHA is added, BRAVO is added
// without its outer spaces, "ALPHA BRAVO" is refused for its inner space, and the second ALPHA
// merely refreshes the parse number. InSequence ties the additions to file order.
TEST_F(AppendixPStreamTest, WorkedExample) {
  m_list.SetNotifier(&m_notifier);
  {
    InSequence order;
    EXPECT_CALL(m_notifier, OnFieldAdded("ALPHA")).WillOnce(Invoke([this](const std::string& s) {
      EXPECT_TRUE(m_list.IsPartial(s));  // already in the set during the call
    }));
    EXPECT_CALL(m_notifier, OnFieldAdded("BRAVO"));
  }
  EXPECT_TRUE(ReadText(m_list, "# a comment line\nALPHA\n  BRAVO \nALPHA BRAVO\nALPHA\n"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 1}, {"BRAVO", 1}}));
  // The closing space comes from the log format, which puts one after the quoted line.
  EXPECT_THAT(m_recorder.Lines(),
              ElementsAre(Err("Line ignored in appendix_p file: ALPHA BRAVO ")));
}

// Each case gets a list of its own, so an accepted name has parse number 1 whatever the earlier
// cases read.
TEST_F(AppendixPStreamTest, LineKinds) {
  struct SCase {
    const char* szCase;
    std::string strLine;
    Entries expected;
    std::string strError;  // the logged error, empty for none
  };
  // Long, yet below the 1048576-byte limit that the file test further down runs into.
  const std::string strLong(100000, 'L');
  // The '#' test looks at the first byte before stripping, so "  #ALPHA" is a name, while "  #
  // ALPHA" strips to "# ALPHA" and fails on its inner space. Three spaces strip to the empty name,
  // which is a valid entry. The binary case passes its length, 4, because a plain literal would
  // end at the NUL. Refused lines are logged as read, so "  ALPHA  BRAVO " appears with two spaces
  // at its end: its own and the one from the format.
  const SCase aCases[] = {
      {"comment", "#ALPHA", {}, ""},
      {"comment with spaces", "# ALPHA BRAVO", {}, ""},
      {"spaces before '#' make a name", "  #ALPHA", {{"#ALPHA", 1}}, ""},
      {"spaces before '#' and inside",
       "  # ALPHA",
       {},
       "Line ignored in appendix_p file:   # ALPHA "},
      {"spaces only give the empty name", "   ", {{"", 1}}, ""},
      {"tab belongs to the name", "ALPHA\tBRAVO", {{"ALPHA\tBRAVO", 1}}, ""},
      {"only spaces are stripped", " \tALPHA\t ", {{"\tALPHA\t", 1}}, ""},
      {"CR from a stream stays", "ALPHA\r", {{"ALPHA\r", 1}}, ""},
      {"case is kept", "alpha", {{"alpha", 1}}, ""},
      {"binary bytes", std::string("\x01\xff\0Z", 4), {{std::string("\x01\xff\0Z", 4), 1}}, ""},
      {"long line", strLong, {{strLong, 1}}, ""},
      {"logged unstripped",
       "  ALPHA  BRAVO ",
       {},
       "Line ignored in appendix_p file:   ALPHA  BRAVO  "},
  };
  for (const SCase& c : aCases) {
    SCOPED_TRACE(c.szCase);
    CAppendixP list;
    // Has to follow the construction of `list`, which logs the missing directory once more.
    m_recorder.Clear();
    EXPECT_TRUE(ReadText(list, c.strLine + "\n"));
    EXPECT_EQ(EntriesOf(list), c.expected);
    if (c.strError.empty()) {
      EXPECT_THAT(m_recorder.Lines(), IsEmpty());
    } else {
      EXPECT_THAT(m_recorder.Lines(), ElementsAre(Err(c.strError)));
    }
  }
}

// Stripping applies to lines being read, not to lookups: "ALPHA " is not found although such a
// line would add ALPHA, and " " is not found although the empty name is in the set.
TEST_F(AppendixPStreamTest, NamesAreComparedByteForByte) {
  ASSERT_TRUE(ReadText(m_list, "ALPHA\n   \n"));
  EXPECT_TRUE(m_list.IsPartial("ALPHA"));
  EXPECT_TRUE(m_list.IsPartial(""));
  for (const char* szOther : {"alpha", "ALPHA ", " ALPHA", "ALPH", " "}) {
    EXPECT_FALSE(m_list.IsPartial(szOther)) << '"' << szOther << '"';
  }
}

// Five lines give two names: three strip to ALPHA and two to the empty name. The first of each is
// inserted and reported; the others find the entry and only set its parse number again.
TEST_F(AppendixPStreamTest, ANameTwiceIsOneEntryAndOneNotification) {
  m_list.SetNotifier(&m_notifier);
  EXPECT_CALL(m_notifier, OnFieldAdded("ALPHA"));
  EXPECT_CALL(m_notifier, OnFieldAdded(""));
  EXPECT_TRUE(ReadText(m_list, "ALPHA\n ALPHA\nALPHA \n \n  \n"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 1}, {"", 1}}));
}

// In reading 2 BRAVO is refreshed to 2 and CHARLIE enters with 2, while ALPHA keeps 1 and is
// therefore removed once the last line has been read. InSequence would fail if the removal came
// first.
TEST_F(AppendixPStreamTest, ARereadingReportsAdditionsDuringItAndRemovalsAfterIt) {
  ReadThenAttach("ALPHA\nBRAVO\n");
  {
    InSequence order;
    EXPECT_CALL(m_notifier, OnFieldAdded("CHARLIE"));
    // The callback runs before the entry is erased, so the leaving name and the new one are both
    // in the set.
    EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA")).WillOnce(Invoke([this](const std::string& s) {
      EXPECT_TRUE(m_list.IsPartial(s));  // still in the set during the call
      EXPECT_TRUE(m_list.IsPartial("CHARLIE"));
    }));
  }
  EXPECT_TRUE(ReadText(m_list, "BRAVO\nCHARLIE\n"));
  EXPECT_FALSE(m_list.IsPartial("ALPHA"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"BRAVO", 2}, {"CHARLIE", 2}}));
}

// No expectation is set after attaching, so a single notifier call in readings 2 and 3 would fail
// the test. The last text has no final newline, and its last line still counts.
TEST_F(AppendixPStreamTest, AnUnchangedRereadingOnlyRaisesTheParseNumbers) {
  ReadThenAttach("ALPHA\nBRAVO\n");
  EXPECT_TRUE(ReadText(m_list, "BRAVO\n# now a comment\nALPHA\n"));
  EXPECT_TRUE(ReadText(m_list, "ALPHA\nBRAVO"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 3}, {"BRAVO", 3}}));
}

// A stream that delivers no names is a complete reading, so all entries become stale and leave; a
// stream that has already failed is treated differently. Blank lines add nothing here, whereas a
// line of spaces would add the empty name.
TEST_F(AppendixPStreamTest, ARereadingWithoutNamesRemovesEveryEntry) {
  for (const char* szText : {"", "\n\n", "# only\n#comments\n"}) {
    SCOPED_TRACE(testing::PrintToString(szText));
    ReadThenAttach("ALPHA\nBRAVO\nCHARLIE\n");
    EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA"));
    EXPECT_CALL(m_notifier, OnFieldRemoved("BRAVO"));
    EXPECT_CALL(m_notifier, OnFieldRemoved("CHARLIE"));
    EXPECT_TRUE(ReadText(m_list, szText));
    EXPECT_TRUE(m_list.Begin() == m_list.End());
    testing::Mock::VerifyAndClearExpectations(&m_notifier);
    // Needed for the next round: attaching the notifier that is already attached does nothing, so
    // the expected OnFieldAdded calls would not come.
    m_list.SetNotifier(nullptr);
  }
}

TEST_F(AppendixPStreamTest, SetNotifier) {
  ASSERT_TRUE(ReadText(m_list, "ALPHA\nBRAVO\n"));
  EXPECT_EQ(m_list.GetNotifier(), nullptr);
  EXPECT_CALL(m_notifier, OnFieldAdded("ALPHA"));
  EXPECT_CALL(m_notifier, OnFieldAdded("BRAVO"));
  m_list.SetNotifier(&m_notifier);
  m_list.SetNotifier(&m_notifier);  // already attached: nobody is called
  EXPECT_EQ(m_list.GetNotifier(), &m_notifier);
  testing::Mock::VerifyAndClearExpectations(&m_notifier);

  // A new notifier learns the whole set; the old one hears nothing more.
  StrictMock<MockNotifier> other;
  EXPECT_CALL(other, OnFieldAdded("ALPHA"));
  EXPECT_CALL(other, OnFieldAdded("BRAVO"));
  m_list.SetNotifier(&other);
  // Reading 2 omits BRAVO. Only `other` may hear of it: m_notifier has no expectations left and
  // would fail on a call.
  EXPECT_CALL(other, OnFieldRemoved("BRAVO"));
  EXPECT_TRUE(ReadText(m_list, "ALPHA\n"));

  // With nobody attached a reading still counts and still replaces the set: reading 3 drops ALPHA
  // and leaves CHARLIE with number 3.
  m_list.SetNotifier(nullptr);
  EXPECT_EQ(m_list.GetNotifier(), nullptr);
  EXPECT_TRUE(ReadText(m_list, "CHARLIE\n"));  // nobody to tell
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"CHARLIE", 3}}));
  EXPECT_THAT(m_recorder.Lines(), IsEmpty());
}

// Shows the state left behind when a notifier throws in the middle of a reading, and that the next
// reading recovers from it.
TEST_F(AppendixPStreamTest, ANotifierErrorPassesOnAndNothingIsReportedTwice) {
  m_list.SetNotifier(&m_notifier);
  EXPECT_CALL(m_notifier, OnFieldAdded("ALPHA"));
  EXPECT_CALL(m_notifier, OnFieldAdded("BRAVO")).WillOnce(Invoke([](const std::string&) {
    throw std::runtime_error("client failure");
  }));
  // The exception leaves the reading at BRAVO, so CHARLIE is not reached and the removal step does
  // not run.
  EXPECT_THROW(ReadText(m_list, "ALPHA\nBRAVO\nCHARLIE\n"), std::runtime_error);
  EXPECT_TRUE(m_list.IsPartial("BRAVO"));  // inserted before the call
  EXPECT_FALSE(m_list.IsPartial("CHARLIE"));
  testing::Mock::VerifyAndClearExpectations(&m_notifier);

  // The next reading reports only what is still new.
  EXPECT_CALL(m_notifier, OnFieldAdded("CHARLIE"));
  // BRAVO is not reported again although its call threw, because the insertion had already
  // happened. That this reading is accepted also shows that the refusal of readings ended with the
  // throwing call.
  EXPECT_TRUE(ReadText(m_list, "ALPHA\nBRAVO\nCHARLIE\n"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 2}, {"BRAVO", 2}, {"CHARLIE", 2}}));
}

// Delivers its text, then fails as a broken device would.
class CFailingBuf : public std::streambuf {
 public:
  // `strText` must not be empty: underflow returns its first character as the next one available.
  explicit CFailingBuf(const std::string& strText) : m_strText(strText) {}

 protected:
  // The first call hands out the whole text and the second throws. Standard stream extraction
  // catches the exception and sets badbit, which is what the list tests after reading its lines.
  int_type underflow() override {
    if (m_bDelivered) throw std::runtime_error("read error");
    m_bDelivered = true;
    // The get area points into the member string, so the text has to live as long as the buffer.
    setg(&m_strText[0], &m_strText[0], &m_strText[0] + m_strText.size());
    return traits_type::to_int_type(m_strText[0]);
  }

 private:
  std::string m_strText;
  bool m_bDelivered = false;
};

// Reading 2 refreshes BRAVO and adds DELTA, then breaks off inside "CHAR". The fragment does not
// become a name, and ALPHA and CHARLIE keep number 1 because the removal step is skipped.
TEST_F(AppendixPStreamTest, AStreamErrorRemovesNothing) {
  ReadThenAttach("ALPHA\nBRAVO\nCHARLIE\n");
  CFailingBuf buffer("BRAVO\nDELTA\nCHAR");
  std::istream stream(&buffer);
  EXPECT_CALL(m_notifier, OnFieldAdded("DELTA"));
  EXPECT_FALSE(m_list.ParseFile(stream));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 1}, {"DELTA", 2}}));
  testing::Mock::VerifyAndClearExpectations(&m_notifier);

  // The next complete reading sets everything right.
  EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA"));
  EXPECT_CALL(m_notifier, OnFieldRemoved("DELTA"));
  // Reading 3 leaves ALPHA at 1 and DELTA at 2, and both are removed since neither number is 3.
  // CHARLIE, missed by the broken reading, was never reported as removed and needs no new report.
  EXPECT_TRUE(ReadText(m_list, "BRAVO\nCHARLIE\n"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"BRAVO", 3}, {"CHARLIE", 3}}));
}

// The stream holds a readable BRAVO, but failbit is set beforehand. Nothing is reported, and the
// next reading gets number 2, not 3.
TEST_F(AppendixPStreamTest, AFailedStreamIsNoReading) {
  ReadThenAttach("ALPHA\n");
  std::istringstream stream("BRAVO\n");
  stream.setstate(std::ios::failbit);
  EXPECT_FALSE(m_list.ParseFile(stream));
  EXPECT_TRUE(ReadText(m_list, "ALPHA\n"));
  EXPECT_EQ(EntriesOf(m_list), (Entries{{"ALPHA", 2}}));  // the failed one did not count
}

// A notifier that keeps what it was told as a set of names, and on its call
// number `nActOn` from now on (counting from 1) calls SetNotifier with
// `pAttach`.
class CViewNotifier : public CAppendixPConfigurationNotifier {
 public:
  // With `nActOn` 0 the notifier only records: the count is raised before it is compared, so it
  // starts at 1 and does not match.
  CViewNotifier(CAppendixP& list, int nActOn, CAppendixPConfigurationNotifier* pAttach)
      : m_list(list), m_nActOn(nActOn), m_pAttach(pAttach) {}

  // Restarts the count, so calls received while attaching are left out. The recorded names stay,
  // since they are what later removals are checked against.
  void Arm(int nActOn, CAppendixPConfigurationNotifier* pAttach) {
    m_nCalls = 0;
    m_nActOn = nActOn;
    m_pAttach = pAttach;
  }

  // Records the name before acting, so the view is up to date when SetNotifier is called from
  // inside this call. A failed insert means the same name was reported twice.
  void OnFieldAdded(const std::string& strField) override {
    EXPECT_TRUE(m_setView.insert(strField).second) << "told twice: " << strField;
    Act();
  }
  // Erasing must remove exactly one name; zero means a removal was reported for a name this
  // notifier had not been told of.
  void OnFieldRemoved(const std::string& strField) override {
    EXPECT_EQ(m_setView.erase(strField), 1u) << "never told: " << strField;
    Act();
  }

  std::set<std::string> m_setView;
  int m_nCalls = 0;

 private:
  void Act() {
    // Acts on one call only, then keeps counting, so a call arriving after detachment shows up in
    // m_nCalls.
    if (++m_nCalls == m_nActOn) m_list.SetNotifier(m_pAttach);
  }

  CAppendixP& m_list;
  int m_nActOn;
  CAppendixPConfigurationNotifier* m_pAttach;
};

// Drops the parse numbers, for tests that compare membership alone.
std::set<std::string> NamesOf(const CAppendixP& list) {
  std::set<std::string> setNames;
  for (const auto& entry : EntriesOf(list)) setNames.insert(entry.first);
  return setNames;
}

// `first` acts on its first call, with two names still to come. SetNotifier goes on telling the
// notifier it was handed, not the one attached at that moment, so `first` still hears all three.
// `other` gets its full set from the nested SetNotifier call.
TEST_F(AppendixPStreamTest, TheNotifierHandedToSetNotifierHearsEveryNameWhateverItAttaches) {
  ASSERT_TRUE(ReadText(m_list, "ALPHA\nBRAVO\nCHARLIE\n"));
  const std::set<std::string> setAll = NamesOf(m_list);
  CViewNotifier other(m_list, 0, nullptr);
  CAppendixPConfigurationNotifier* const apAttach[] = {nullptr, &other};
  for (CAppendixPConfigurationNotifier* pAttach : apAttach) {
    SCOPED_TRACE(pAttach ? "replaces itself" : "detaches itself");
    CViewNotifier first(m_list, 1, pAttach);
    other.m_setView.clear();
    m_list.SetNotifier(&first);
    EXPECT_EQ(first.m_setView, setAll);
    EXPECT_EQ(m_list.GetNotifier(), pAttach);
    EXPECT_EQ(other.m_setView, pAttach ? setAll : std::set<std::string>());
    // `first` ends with this pass and `other` with the test, so the list is left without a
    // notifier before either is gone.
    m_list.SetNotifier(nullptr);
  }
}

// A rereading adds CHARLIE and DELTA, then removes ALPHA and BRAVO: four
// calls. Whichever of them detaches or replaces the notifier, no call goes
// to a detached one and the notifier attached at the end knows the set.
TEST_F(AppendixPStreamTest, ANotifierMayDetachOrReplaceItselfDuringARereading) {
  // Calls 1 and 2 are the additions, in file order; calls 3 and 4 are the removals, in the map's
  // order.
  for (int nActOn = 1; nActOn <= 4; ++nActOn) {
    for (bool bReplace : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "call " << nActOn << (bReplace ? " replaces" : " detaches"));
      CAppendixP list;
      std::istringstream first("ALPHA\nBRAVO\nECHO\n");
      ASSERT_TRUE(list.ParseFile(first));
      CViewNotifier other(list, 0, nullptr);
      CViewNotifier notifier(list, 0, nullptr);
      list.SetNotifier(&notifier);
      // Armed only now, because attaching has already made three calls, for ALPHA, BRAVO and ECHO.
      notifier.Arm(nActOn, bReplace ? &other : nullptr);
      std::istringstream second("CHARLIE\nECHO\nDELTA\n");
      ASSERT_TRUE(list.ParseFile(second));
      EXPECT_EQ(NamesOf(list), (std::set<std::string>{"CHARLIE", "DELTA", "ECHO"}));
      // A higher count would mean a call reached the notifier after it was detached.
      EXPECT_EQ(notifier.m_nCalls, nActOn);
      EXPECT_EQ(list.GetNotifier(), bReplace ? &other : nullptr);
      if (bReplace) {
        // With `nActOn` 3, `other` is attached during the first removal and hears all five names,
        // the leaving one included. It is then told of that removal as well as the next, which
        // leaves CHARLIE, DELTA and ECHO. Without the repeated report it would keep a name the
        // list no longer has.
        EXPECT_EQ(other.m_setView, NamesOf(list));
      }
    }
  }
}

// Lists read from files in a market data directory of their own.
class AppendixPFileTest : public testing::Test {
 protected:
  TempDir m_dir;
  LogRecorder m_recorder;
  StrictMock<MockNotifier> m_notifier;

  // Runs before the test body, so lists constructed there find the directory and read their file
  // at once.
  void SetUp() override { CMarketDataConfigurationFile::Setup(m_dir.Path()); }
  std::string Directory() const { return m_dir.Path() + c_chSep; }
  // The debug line logged for each search, which makes it a count of how often the file was looked
  // for.
  std::string Searching() const { return "Searching for appendix_p in directory " + Directory(); }
};

// A notifier that starts a reading of the list (a stream, and the file) in
// each of its calls: every one is refused with std::logic_error and changes
// nothing, so the reading under way ends as if nobody had tried.
class CRereadingNotifier : public CAppendixPConfigurationNotifier {
 public:
  explicit CRereadingNotifier(CAppendixP& list) : m_list(list) {}

  void OnFieldAdded(const std::string&) override { TryReadings(); }
  void OnFieldRemoved(const std::string&) override { TryReadings(); }

  // Counts attempts: it rises even when EXPECT_THROW has just recorded a failure, so the refusal
  // itself is checked there and this number shows how many calls were made.
  int m_nRefused = 0;

 private:
  void TryReadings() {
    // RZ is in no file, so finding it in the set would reveal a reading that was let through.
    std::istringstream stream("RZ\n");
    const std::function<bool()> afnReadings[] = {[&] { return m_list.ParseFile(stream); },
                                                 [&] { return m_list.ParseFile(); }};
    for (const auto& fnRead : afnReadings) {
      EXPECT_THROW(fnRead(), std::logic_error);
      ++m_nRefused;
    }
  }

  CAppendixP& m_list;
};

// The final set holds RD alone, so the refused attempts disturbed neither the lines being read nor
// the removals after them.
TEST_F(AppendixPFileTest, AReadingFromInsideANotifierCallIsRefused) {
  m_dir.Write("appendix_p", "RA\nRB\nRC\n");
  CAppendixP list;
  CRereadingNotifier notifier(list);
  list.SetNotifier(&notifier);  // three names told
  m_dir.Write("appendix_p", "RD\n");
  EXPECT_TRUE(list.ParseFile());  // one added, three removed
  EXPECT_EQ(NamesOf(list), (std::set<std::string>{"RD"}));
  // Seven calls, three on attaching, one addition and three removals, with two attempts in each.
  EXPECT_EQ(notifier.m_nRefused, 14);
  list.SetNotifier(nullptr);
  EXPECT_TRUE(ReadText(list, "RE\n"));  // outside any call: read
  EXPECT_EQ(NamesOf(list), (std::set<std::string>{"RE"}));
}

// The refusal comes before the file is looked for: with the file gone, the
// reading still raises, and logs nothing.
TEST_F(AppendixPFileTest, AReadingFromInsideANotifierCallIsRefusedWithoutTheFile) {
  // The file has to exist while the list is constructed; with an empty set the notifier would not
  // be called and nothing would be tried.
  m_dir.Write("appendix_p", "RA\n");
  CAppendixP list;
  m_dir.Remove("appendix_p");
  m_recorder.Clear();
  CRereadingNotifier notifier(list);
  list.SetNotifier(&notifier);  // RA told
  // One name told, two attempts.
  EXPECT_EQ(notifier.m_nRefused, 2);
  EXPECT_THAT(m_recorder.Lines(), IsEmpty());
  EXPECT_EQ(NamesOf(list), (std::set<std::string>{"RA"}));
  list.SetNotifier(nullptr);
}

// Two Instance calls give the same pointer and a single search line, so the file was read once.
TEST_F(AppendixPFileTest, TheHolderReadsTheFileOnFirstUse) {
  m_dir.Write("appendix_p", "# partial fields\nALPHA\nBRAVO\n");
  CAppendixP* pList = norv::NorvSingleton<CAppendixP>::Instance();
  EXPECT_EQ(norv::NorvSingleton<CAppendixP>::Instance(), pList);
  EXPECT_EQ(EntriesOf(*pList), (Entries{{"ALPHA", 1}, {"BRAVO", 1}}));
  EXPECT_THAT(m_recorder.Lines(), ElementsAre(Dbg(Searching())));

  // A new object reads the file anew.
  m_dir.Write("appendix_p", "CHARLIE\n");
  // Ends the object behind pList, which must not be used afterwards. The new list starts counting
  // again, hence number 1 for CHARLIE.
  norv::NorvSingleton<CAppendixP>::DestroyInstance();
  EXPECT_EQ(EntriesOf(*norv::NorvSingleton<CAppendixP>::Instance()), (Entries{{"CHARLIE", 1}}));
  // The holder is process-wide: a list left in it would be handed to later users with CHARLIE
  // still inside.
  norv::NorvSingleton<CAppendixP>::DestroyInstance();
}

// A list takes its file name when constructed. `standard` therefore rereads appendix_p, raising
// ALPHA to 2, while `custom` reads the other file.
TEST_F(AppendixPFileTest, ACustomFileNameAppliesToListsCreatedLater) {
  m_dir.Write("appendix_p", "ALPHA\n");
  m_dir.Write("custom_p", "BRAVO\n");
  CAppendixP standard;
  CAppendixP::UseCustomFileName("custom_p");
  EXPECT_EQ(standard.GetFileName(), "appendix_p");
  EXPECT_TRUE(standard.ParseFile());
  EXPECT_EQ(EntriesOf(standard), (Entries{{"ALPHA", 2}}));
  CAppendixP custom;
  EXPECT_EQ(EntriesOf(custom), (Entries{{"BRAVO", 1}}));
}

TEST_F(AppendixPFileTest, ARereadingOfTheChangedFile) {
  m_dir.Write("appendix_p", "ALPHA\nBRAVO\n");
  CAppendixP list;
  AttachExpectingEveryEntry(list, m_notifier);

  m_dir.Write("appendix_p", "BRAVO\nCHARLIE\n");
  {
    InSequence order;
    EXPECT_CALL(m_notifier, OnFieldAdded("CHARLIE"));
    EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA"));
  }
  EXPECT_TRUE(list.ParseFile());
  EXPECT_EQ(EntriesOf(list), (Entries{{"BRAVO", 2}, {"CHARLIE", 2}}));
}

TEST_F(AppendixPFileTest, AFileThatDisappearsChangesNothing) {
  m_dir.Write("appendix_p", "ALPHA\nBRAVO\n");
  CAppendixP list;
  AttachExpectingEveryEntry(list, m_notifier);

  m_dir.Remove("appendix_p");
  m_recorder.Clear();
  // With no file to open there is no reading: names and numbers stay, and the strict mock would
  // fail on any call.
  EXPECT_FALSE(list.ParseFile());
  EXPECT_EQ(EntriesOf(list), (Entries{{"ALPHA", 1}, {"BRAVO", 1}}));
  EXPECT_THAT(m_recorder.Lines(),
              ElementsAre(Dbg(Searching()),
                          Err("Failed to open appendix_p file, which contains a list of Ostrella "
                              "fields allowed to be partially updated. The process cannot "
                              "operate without this file. Please install it in the " +
                              Directory() + " directory.")));

  // Back again: the failed attempt did not count as a reading.
  m_dir.Write("appendix_p", "BRAVO\n");
  EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA"));
  EXPECT_TRUE(list.ParseFile());
  EXPECT_EQ(EntriesOf(list), (Entries{{"BRAVO", 2}}));
}

// A 10 MB line at the end of the file costs its own line only: the names
// before it are read, and those the file no longer has are removed.
TEST_F(AppendixPFileTest, ALineTooLongIsLeftOutAndTheReadingCompletes) {
  m_dir.Write("appendix_p", "ALPHA\nBRAVO\n");
  CAppendixP list;
  AttachExpectingEveryEntry(list, m_notifier);
  // Ten times the limit of 1048576 bytes, and without a newline at its end.
  m_dir.Write("appendix_p", "BRAVO\n" + std::string(10 << 20, 'x'));
  m_recorder.Clear();
  EXPECT_CALL(m_notifier, OnFieldRemoved("ALPHA"));
  // True, unlike after a stream error: an overlong line does not stop the reading, so the removal
  // step runs and ALPHA leaves.
  EXPECT_TRUE(list.ParseFile());
  EXPECT_EQ(EntriesOf(list), (Entries{{"BRAVO", 2}}));
  EXPECT_THAT(m_recorder.Lines(),
              ElementsAre(Dbg(Searching()),
                          Err("Line 2 of appendix_p file is longer than 1048576 bytes.")));
  // The left-out line stays on record here even though ParseFile returned true.
  const CConfigurationReading reading = list.GetLastReading();
  EXPECT_EQ(reading.GetErrorText(), Directory() +
                                        "appendix_p:2: the line is longer than 1048576 "
                                        "bytes and is left out");
  list.SetNotifier(nullptr);
}

// The CR has to go before the spaces are stripped: left in place, "  BRAVO \r" would keep a space
// before it and be refused. A CR inside a line stays, and a line holding only CR LF adds no name.
TEST_F(AppendixPFileTest, CrLfLineEndsOfAFileAreDropped) {
  m_dir.Write("appendix_p", "ALPHA\r\n  BRAVO \r\nAL\rPHA\r\n\r\n");
  CAppendixP list;
  EXPECT_EQ(EntriesOf(list), (Entries{{"ALPHA", 1}, {"BRAVO", 1}, {"AL\rPHA", 1}}));
  // A stream hands the CR on, so the same text gives other names.
  EXPECT_TRUE(ReadText(list, "ALPHA\r\n"));
  EXPECT_EQ(EntriesOf(list), (Entries{{"ALPHA\r", 2}}));
}

// The directory is looked up at each ParseFile, so the same object can read once Setup has run.
// ALPHA gets number 1 because neither earlier attempt counted.
TEST(AppendixPNoDirectoryTest, AListCreatedBeforeSetupIsEmptyUntilReadAgain) {
  LogRecorder recorder;
  TempDir dir;
  dir.Write("appendix_p", "ALPHA\n");
  CAppendixP list;
  EXPECT_TRUE(list.Begin() == list.End());
  EXPECT_FALSE(list.ParseFile());  // silently: the constructor has told
  EXPECT_THAT(recorder.Lines(), ElementsAre(Err(c_szNoDirectory)));
  CMarketDataConfigurationFile::Setup(dir.Path());
  EXPECT_TRUE(list.ParseFile());
  EXPECT_EQ(EntriesOf(list), (Entries{{"ALPHA", 1}}));
}

// Writes to standard error when called: nothing may call it at unload.
class CUnloadNotifier : public CAppendixPConfigurationNotifier {
 public:
  void OnFieldAdded(const std::string& strField) override { Report("added", strField); }
  void OnFieldRemoved(const std::string& strField) override { Report("removed", strField); }

 private:
  // Standard error is what EXPECT_EXIT captures from the child process and compares.
  static void Report(const char* szWhat, const std::string& strField) {
    std::fprintf(stderr, "notifier %s %s\n", szWhat, strField.c_str());
  }
};

// std::exit destroys static objects, among them the holder with its list, while the notifier is
// still attached.
TEST(AppendixPUnloadTest, AHeldListIsDestroyedAtExitWithoutNotifications) {
  TempDir dir;
  dir.Write("appendix_p", "ALPHA\n");
  CMarketDataConfigurationFile::Setup(dir.Path());
  // Runs in a child process, so the list created there does not stay in this one. The pattern is
  // anchored at both ends, so one more notifier line after "attached" would fail it; the log sink
  // is replaced by an empty one to keep log lines out of the compared output.
  EXPECT_EXIT(
      {
        // Never destroyed, so that a call at exit would still be heard.
        static CUnloadNotifier* s_pNotifier = new CUnloadNotifier;
        norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
        norv::NorvSingleton<CAppendixP>::Instance()->SetNotifier(s_pNotifier);
        std::fprintf(stderr, "attached\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^notifier added ALPHA\nattached\n$");
}

}  // namespace
