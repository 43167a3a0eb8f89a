/*
 * Tests the reader and the splitter by turning their results into text and comparing strings. For
 * random messages the expected text comes from a second, deliberately simple reading that handles
 * one byte at a time, so the two share no scanning code. Fixed messages pin down exact offsets and
 * fault texts. The splitter is fed the same stream in chunks of many sizes and must give the same
 * spans each time.
 */
#include "vellineutils/feed/insert_reader.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vellineutils/testing/random_messages.h"

namespace {

using insert_format::CInsertReader;
using insert_format::CMessageSplitter;
using insert_format::SInsertField;
using insert_format::SMessageSpan;

const unsigned char* Bytes(const std::string& str) {
  return reinterpret_cast<const unsigned char*>(str.data());
}

// What a reading found, as one text: each field, then how it ended.
std::string Describe(const std::string& strMessage) {
  CInsertReader reader(Bytes(strMessage), strMessage.size());
  std::string strOut =
      "header@" + std::to_string(reader.HeaderOffset()) + "[" + std::string(reader.Header()) + "]";
  // The reader pulls fields as the loop runs, so the fault and the end looked at below are known
  // only once the loop is done.
  for (const SInsertField& field : reader) {
    strOut += " " + std::to_string(field.nField) + ":" + std::to_string(field.nIdOffset) + "[" +
              std::string(field.id) + "]" + std::to_string(field.nValueOffset) + "[" +
              std::string(field.value) + "]" + (field.bHasValue ? "" : "?");
  }
  if (reader.Fault()) {
    strOut += " fault@" + std::to_string(reader.Fault()->nOffset) + " " + reader.Fault()->szReason;
  }
  return strOut + (reader.Complete() ? " end@" + std::to_string(reader.End()) : "");
}

// The grammar read one byte at a time, as the decoder's state table has it.
std::string DescribeByteByByte(const std::string& strMessage) {
  enum { ePrefix, eHeader, eId, eValue, eDone } eState = ePrefix;
  std::size_t nHeader = 0, nCount = 0, nStart = 0, nIdStart = 0, nField = 0, nHeaderStart = 0;
  std::string strId, strHeader, strFields;
  bool bOpen = false;  // a field whose identifier ended
  auto Fault = [&](std::size_t i, const std::string& strReason) {
    strFields += " fault@" + std::to_string(i) + " " + strReason;
  };
  auto Sep = [](char ch) {
    return std::string(ch == '\x1C' ? "FS" : ch == '\x1D' ? "GS" : ch == '\x1E' ? "RS" : "US");
  };
  std::size_t i = 0;
  for (; i < strMessage.size(); ++i) {
    const char ch = strMessage[i];
    // Bytes from 0x80 up fall outside this range whether char is signed (then they are negative)
    // or not.
    const bool bSep = ch >= '\x1C' && ch <= '\x1F';
    if (eState == ePrefix) {
      if (ch == '\x1D') eState = eHeader, nHeaderStart = i + 1;
    } else if (eState == eHeader) {
      // As in the reader, a full count is tested before the kind of byte, here and in the other
      // two sections. Moving a test below its separator checks would let a section one byte too
      // long pass when a separator follows.
      if (nHeader == 32) {
        Fault(i, "longer than 31 bytes (US not counted)");
        break;
      }
      if (ch == '\x1E') {
        eState = eId, nIdStart = i + 1, nCount = 0, ++nField;
        // Skips the lines below, so the RS does not become part of the header text. A US does, but
        // is not counted.
        continue;
      }
      if (ch == '\x1C' || ch == '\x1D') {
        Fault(i, Sep(ch) + " in the header");
        break;
      }
      strHeader += ch;
      if (ch != '\x1F') ++nHeader;
    } else if (eState == eId) {
      if (nCount == 112) {
        Fault(i, "longer than 111 bytes");
        break;
      }
      if (ch == '\x1F') {
        // The count doubles as the length, since the identifier's bytes stand together from
        // nIdStart on.
        strId = strMessage.substr(nIdStart, nCount);
        eState = eValue, nStart = i + 1, nCount = 0, bOpen = true;
      } else if (bSep) {
        Fault(i, Sep(ch) + " in the identifier");
        break;
      } else {
        ++nCount;
      }
    } else if (eState == eValue) {
      auto Field = [&](bool bHas) {
        strFields += " " + std::to_string(nField) + ":" + std::to_string(nIdStart) + "[" + strId +
                     "]" + std::to_string(nStart) + "[" + strMessage.substr(nStart, nCount) + "]" +
                     (bHas ? "" : "?");
        bOpen = false;
      };
      if (nCount == 480) {
        // The field is written before its fault, in the order in which Describe meets them.
        Field(false);
        Fault(i, "longer than 479 bytes");
        break;
      }
      if (ch == '\x1E' || ch == '\x1C') {
        Field(true);
        if (ch == '\x1C') {
          eState = eDone;
          strFields += " end@" + std::to_string(i + 1);
          break;
        }
        eState = eId, nIdStart = i + 1, nCount = 0, ++nField;
      } else if (ch == '\x1F' || ch == '\x1D') {
        nStart = i + 1, nCount = 0;
      } else {
        ++nCount;
      }
    }
  }
  // Only running out of bytes leaves `i` at the size; each break leaves it on the byte that
  // stopped the loop. A value cut off this way is still reported, marked "?", as the reader does
  // with bHasValue false.
  if (i == strMessage.size() && eState == eValue && bOpen) {
    strFields += " " + std::to_string(nField) + ":" + std::to_string(nIdStart) + "[" + strId + "]" +
                 std::to_string(nStart) + "[" + strMessage.substr(nStart, nCount) + "]?";
  }
  // Without a GS the reader's header offset keeps its initial 0 and the header is empty.
  if (eState == ePrefix) return "header@0[]";
  return "header@" + std::to_string(nHeaderStart) + "[" + strHeader + "]" + strFields;
}

TEST(InsertReaderTest, ReadsAsTheDecodersStateTable) {
  std::mt19937 random(20270103);
  for (int i = 0; i < 20000; ++i) {
    std::string strMessage = feed_testing::RandomSeparatorsAndRuns(random);
    // Every third message gets a prefix, which shifts all its offsets by three.
    if (i % 3 == 0) strMessage.insert(0, "pre");
    // Short runs, so that identifiers and values are told apart by content.
    for (std::size_t k = 0; k < strMessage.size(); ++k) {
      // The letter depends on the position, so a view that starts one byte off shows different
      // text.
      if (strMessage[k] == 'x') strMessage[k] = static_cast<char>('a' + k % 26);
    }
    ASSERT_EQ(Describe(strMessage), DescribeByteByByte(strMessage)) << "message " << i;
  }
}

TEST(InsertReaderTest, GivesViewsAndPlacesOfEachField) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x1F"
  // joined directly to "ab" would be one escape, not a US and two letters.
  const std::string strMessage =
      "p\x1DQU\x1FOTE\x1E"
      "22\x1F"
      "101\x1E"
      "25\x1F"
      "ab\x1F"
      "cd\x1E\x1F\x1C"
      "after";
  // GS is at 1, so the header starts at 2 and its RS is at 8. The second field's "ab" is discarded
  // by the US at 21, which leaves "cd" at 22. The third has an empty identifier at 25 and an empty
  // value at 26, where the FS stands, so the end is 27 and "after" is ignored.
  EXPECT_EQ(Describe(strMessage),
            "header@2[QU\x1FOTE] 1:9[22]12[101] 2:16[25]22[cd] 3:25[]26[] end@27");
}

TEST(InsertReaderTest, NamesEveryFault) {
  const struct {
    std::string m_strMessage;
    std::string m_strExpected;
  } aCases[] = {
      {"\x1D" + std::string(32, 'H') + "\x1E", " fault@33 longer than 31 bytes (US not counted)"},
      {"\x1D"
       "A\x1D",
       " fault@2 GS in the header"},
      {"\x1D"
       "A\x1E" +
           std::string(112, '9') + "\x1F",
       " fault@115 longer than 111 bytes"},
      {"\x1D"
       "A\x1E"
       "1\x1F"
       "x\x1E\x1E",
       " fault@7 RS in the identifier"},
      {"\x1D"
       "A\x1E"
       "1\x1D",
       " fault@4 GS in the identifier"},
      {"\x1D"
       "A\x1E"
       "1\x1F" +
           std::string(480, 'v') + "\x1C",
       " fault@485 longer than 479 bytes"},
  };
  for (const auto& test : aCases) {
    const std::string strOut = Describe(test.m_strMessage);
    // Compares from the fault on, so the cases need not spell out the header and fields read
    // before it.
    EXPECT_EQ(strOut.substr(strOut.rfind(" fault@")), test.m_strExpected) << strOut;
  }
  // A section at its limit when the bytes end is no fault.
  EXPECT_EQ(Describe("\x1D"
                     "A\x1E"
                     "1\x1F" +
                     std::string(480, 'v'))
                .find("fault"),
            std::string::npos);
}

// Spans of a stream cut into chunks of `nChunk` bytes, fed as they come.
std::vector<std::string> Split(const std::string& strStream, std::size_t nChunk) {
  std::vector<std::string> vecOut;
  CMessageSplitter splitter;
  std::string strBuffer;
  for (std::size_t nFed = 0;;) {
    // True only after all chunks are in. The first call sees an empty buffer, and is already final
    // when the stream is empty.
    const bool bFinal = nFed >= strStream.size();
    SMessageSpan span;
    const CMessageSplitter::EStep eStep =
        splitter.Next(Bytes(strBuffer), strBuffer.size(), bFinal, span);
    if (eStep == CMessageSplitter::eNeedMore) {
      // Drop what is done, as a reader of a stream would.
      const std::size_t nDone = splitter.Consumed() - splitter.Base();
      strBuffer.erase(0, nDone);
      // Has to match the erase exactly, or the splitter's offsets no longer point at the right
      // bytes of the buffer.
      splitter.Drop(nDone);
      // substr shortens the last chunk by itself. nFed may then pass the stream's size, but the
      // next call is final and never answers eNeedMore, so this line is not reached again.
      strBuffer += strStream.substr(nFed, nChunk);
      nFed += nChunk;
      continue;
    }
    const auto At = [&](std::size_t n) {
      return n == insert_format::c_nNoOffset ? std::string("-") : std::to_string(n);
    };
    vecOut.push_back(At(span.nStart) + " " + At(span.nGS) + " " + At(span.nEnd) + " " +
                     At(span.nInnerGS) + (span.bComplete ? " FS" : " open"));
    // The closing span is recorded before this return, so each expected list ends with the stray
    // bytes, even if there are none.
    if (eStep == CMessageSplitter::eEnd) return vecOut;
  }
}

TEST(MessageSplitterTest, CutsAStreamTheSameWayHoweverItArrives) {
  const std::string strStream =
      "ab\x1D"
      "H\x1E"
      "1\x1F"
      "x\x1C"
      "\x1D"
      "H\x1E"
      "1\x1F"
      "x\x1D"
      "J\x1E"
      "2\x1F"
      "y\x1C"
      "zz\x1D"
      "K\x1E"
      "3";
  // Each text is start, GS, end and inner GS. The second message runs from 9 to its FS at 21; the
  // GS at 15 does not split it but is reported. The third takes "zz" at 22 as its prefix and has
  // no FS, so it is open up to 28.
  const std::vector<std::string> vecExpected = {"0 2 9 - FS", "9 9 22 15 FS", "22 24 28 - open",
                                                "28 - 28 - open"};
  EXPECT_EQ(Split(strStream, strStream.size()), vecExpected);
  for (std::size_t nChunk = 1; nChunk < strStream.size(); ++nChunk) {
    EXPECT_EQ(Split(strStream, nChunk), vecExpected) << nChunk;
  }
  // An FS before any GS ends nothing: the ten characters and the FS come out as 11 stray bytes.
  EXPECT_EQ(Split("no message\x1C", 4), std::vector<std::string>{"0 - 11 - open"});
  EXPECT_EQ(Split("", 4), std::vector<std::string>{"0 - 0 - open"});
}

TEST(MessageSplitterTest, HoldsAnOpenMessageUntilTheInputIsFinal) {
  const std::string strStream =
      "\x1D"
      "H\x1E"
      "1\x1F"
      "x";
  CMessageSplitter splitter;
  SMessageSpan span;
  // The same buffer is passed each time with nothing dropped. This call already looks at all of
  // it, so the final one finds no new bytes and hands out the message it remembers.
  EXPECT_EQ(splitter.Next(Bytes(strStream), strStream.size(), false, span),
            CMessageSplitter::eNeedMore);
  EXPECT_EQ(splitter.OpenGS(), 0u);
  // Still 0, as a caller that dropped bytes now would lose the start of the open message.
  EXPECT_EQ(splitter.Consumed(), 0u);
  EXPECT_EQ(splitter.Next(Bytes(strStream), strStream.size(), true, span),
            CMessageSplitter::eMessage);
  EXPECT_FALSE(span.bComplete);
  EXPECT_EQ(span.nEnd, strStream.size());
  EXPECT_EQ(splitter.Next(Bytes(strStream), strStream.size(), true, span), CMessageSplitter::eEnd);
  EXPECT_EQ(span.Length(), 0u);
}

}  // namespace
