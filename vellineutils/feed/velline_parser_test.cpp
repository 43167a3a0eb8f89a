#include "vellineutils/feed/velline_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Found by argument-dependent lookup, so they live beside the record.
bool operator==(const CVellineParser::PartialUpdatePosition& a,
                const CVellineParser::PartialUpdatePosition& b) {
  return a.nPositionOffset == b.nPositionOffset && a.nPositionLength == b.nPositionLength &&
         a.nDataOffset == b.nDataOffset && a.nDataLength == b.nDataLength;
}

std::ostream& operator<<(std::ostream& os, const CVellineParser::PartialUpdatePosition& p) {
  return os << "(" << p.nPositionOffset << "," << p.nPositionLength << "," << p.nDataOffset << ","
            << p.nDataLength << ")";
}

namespace {

typedef CVellineParser::PartialUpdatePosition Position;
typedef std::vector<unsigned char> Bytes;

// One-byte CSI 9B, two-byte CSI 1B 5B, P 60, R 62.
CVellineParser MakeParser(bool bTwoByte) {
  CVellineParser parser(0x9B, 0x1B, 0x5B, 0x60, 0x62);
  parser.SetUseTwoByteCSI(bTwoByte);
  return parser;
}

// The bytes live on the heap with nothing after them, so that a read past
// the end is caught by the address sanitizer.
Bytes B(const std::string& str) { return Bytes(str.begin(), str.end()); }

std::vector<Position> Scan(const CVellineParser& parser, const Bytes& bytes) {
  std::vector<Position> vec;
  parser.GetPartialUpdatePositions(bytes.data(), static_cast<std::uint32_t>(bytes.size()), vec);
  return vec;
}

Bytes Expand(const CVellineParser& parser, const Bytes& bytes) {
  Bytes out;
  parser.ExpandCompressedOctets(bytes.data(), static_cast<std::uint32_t>(bytes.size()), out);
  return out;
}

bool IsPartial(const CVellineParser& parser, const Bytes& bytes, bool bAtStartOnly) {
  return parser.IsPartialUpdate(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                bAtStartOnly);
}

// ---- IsPartialUpdate

struct DetectCase {
  bool bTwoByte;
  std::string strBytes;
  bool bAnywhere;
  bool bAtStart;
};

TEST(IsPartialUpdate, RecognisesPositionSequences) {
  const DetectCase c_aCases[] = {
      // The example table of the format.
      {false,
       "\x9b"
       "12`ABC\x9b"
       "4`XY",
       true, true},
      {false,
       "\x9b"
       "5`",
       true, true},
      {false,
       "\x9b"
       "1`AB\x9b"
       "5`",
       true, true},
      {false,
       "ab\x9b"
       "5`d",
       true, false},
      {false,
       "\x9b"
       "123`A",
       false, false},
      // Shortest forms and near misses.
      {false,
       "\x9b"
       "5",
       false, false},
      {false,
       "\x9b"
       "`A",
       false, false},
      {false,
       "\x9b"
       "07`",
       true, true},
      {false,
       "\x9b"
       "5a",
       false, false},
      {false,
       "xx\x9b"
       "12",
       false, false},
      {false, "\x1b[5`", false, false},
      {true, "\x1b[5`", true, true},
      {true, "\x1b[5", false, false},
      {true,
       "\x9b"
       "5`x",
       false, false},
      {true,
       "\x1b"
       "5`x",
       false, false},
      {true, "\x1b[123`", false, false},
      {true, "\x1b[`55", false, false},
      {true, "ab\x1b[99`", true, false},
      {true, "ab\x1b[x\x1b[9`", true, false},
  };
  for (const DetectCase& c : c_aCases) {
    const CVellineParser parser = MakeParser(c.bTwoByte);
    EXPECT_EQ(IsPartial(parser, B(c.strBytes), false), c.bAnywhere) << c.strBytes;
    EXPECT_EQ(IsPartial(parser, B(c.strBytes), true), c.bAtStart) << c.strBytes;
  }
}

TEST(IsPartialUpdate, NeverLooksPastTheGivenLength) {
  const CVellineParser parser = MakeParser(false);
  const Bytes bytes =
      B("\x9b"
        "12`");
  for (bool bAtStartOnly : {false, true}) {
    for (std::uint32_t n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(parser.IsPartialUpdate(bytes.data(), n, bAtStartOnly)) << n;
    }
    EXPECT_TRUE(parser.IsPartialUpdate(bytes.data(), 4, bAtStartOnly));
    EXPECT_FALSE(parser.IsPartialUpdate(nullptr, 4, bAtStartOnly));
  }
}

TEST(IsPartialUpdate, TwoByteCSIThatStartsNothingIsSkippedWhole) {
  // With the pair 1B 1B, the second and third bytes would form a CSI that
  // starts a sequence; they are not looked at as one, since the second byte
  // belongs to the CSI at offset 0.
  CVellineParser parser(0x9B, 0x1B, 0x1B, 0x60, 0x62);
  EXPECT_FALSE(IsPartial(parser,
                         B("\x1b\x1b\x1b"
                           "5`x"),
                         false));
  EXPECT_TRUE(IsPartial(parser,
                        B("a\x1b\x1b"
                          "5`x"),
                        false));
}

// ---- GetPartialUpdatePositions

struct ScanCase {
  bool bTwoByte;
  std::string strBytes;
  std::vector<Position> vecExpected;
};

TEST(GetPartialUpdatePositions, FindsThePieces) {
  const ScanCase c_aCases[] = {
      // The example table of the format.
      {false,
       "\x9b"
       "12`ABC\x9b"
       "4`XY",
       {{1, 2, 4, 3}, {8, 1, 10, 2}}},
      {false,
       "\x9b"
       "5`",
       {}},
      {false,
       "\x9b"
       "1`AB\x9b"
       "5`",
       {{1, 1, 3, 5}}},
      {false,
       "ab\x9b"
       "5`d",
       {{0, 0, 0, 2}, {3, 1, 5, 1}}},
      {false,
       "\x9b"
       "123`A",
       {}},
      // Data may hold digits, P and a CSI that starts no complete sequence;
      // CSI d d P ends the data even at the very end.
      {false,
       "\x9b"
       "1`9`\x9b"
       "x",
       {{1, 1, 3, 4}}},
      {false,
       "\x9b"
       "1`A\x9b"
       "22`",
       {{1, 1, 3, 1}}},
      {false,
       "\x9b"
       "1`A\x9b"
       "22`B",
       {{1, 1, 3, 1}, {5, 2, 8, 1}}},
      // A sequence directly followed by another gives nothing for itself.
      {false,
       "\x9b"
       "1`\x9b"
       "2`Z",
       {{4, 1, 6, 1}}},
      // Dropped sequences and what follows them up to the next CSI.
      {false,
       "\x9b"
       "`A\x9b"
       "3`B",
       {{4, 1, 6, 1}}},
      {false,
       "\x9b"
       "123`A\x9b"
       "3`B",
       {{7, 1, 9, 1}}},
      {false,
       "\x9b"
       "1xA\x9b"
       "3`B",
       {{5, 1, 7, 1}}},
      // Plain data throughout gives nothing.
      {false, "plain", {}},
      {false, "p", {}},
      // Two-byte form: every CSI inside data ends the piece.
      {true, "\x1b[10`XY\x1b[4`Z", {{2, 2, 5, 2}, {9, 1, 11, 1}}},
      {true, "\x1b[1`A\x1b[xB\x1b[2`C", {{2, 1, 4, 1}, {11, 1, 13, 1}}},
      {true, "\x1b[1`AB\x1b[", {{2, 1, 4, 2}}},
      {true, "ab\x1b[5`d", {{0, 0, 0, 2}, {4, 1, 6, 1}}},
      {true, "\x1b[5`", {}},
      {true, "\x1b", {}},
  };
  for (const ScanCase& c : c_aCases) {
    EXPECT_EQ(Scan(MakeParser(c.bTwoByte), B(c.strBytes)), c.vecExpected) << c.strBytes;
  }
}

TEST(GetPartialUpdatePositions, AppendsToWhatTheVectorHolds) {
  const CVellineParser parser = MakeParser(false);
  const Bytes bytes =
      B("\x9b"
        "7`Q");
  std::vector<Position> vec = {{9, 9, 9, 9}};
  parser.GetPartialUpdatePositions(bytes.data(), 3, vec);  // ends in the data state
  parser.GetPartialUpdatePositions(bytes.data(), 4, vec);
  parser.GetPartialUpdatePositions(nullptr, 4, vec);
  parser.GetPartialUpdatePositions(bytes.data(), 0, vec);
  EXPECT_EQ(vec, (std::vector<Position>{{9, 9, 9, 9}, {1, 1, 3, 1}}));
}

// ---- ExpandCompressedOctets

struct ExpandCase {
  bool bTwoByte;
  std::string strInput;
  std::string strOutput;
};

TEST(ExpandCompressedOctets, ExpandsRepeatSequences) {
  const ExpandCase c_aCases[] = {
      // The example table of the format.
      {false, "X", "X"},
      {false,
       "X\x9b"
       "3b",
       "XXX"},
      {false,
       "X\x9b"
       "1b",
       "X"},
      {false,
       "X\x9b"
       "12by",
       "XXXXXXXXXXXXy"},
      {false,
       "X\x9b"
       "123b",
       "X\x9b"
       "123b"},
      {false,
       "X\x9b"
       "3",
       "X\x9b"
       "3"},
      {false,
       "X\x9b"
       "3`y",
       "X\x9b"
       "3`y"},
      {false,
       "X\x9b"
       "b5b",
       "X\x9b"
       "b5b"},
      {false,
       "\x9b"
       "3bX",
       "\x9b"
       "3bX"},
      {false,
       "X\x9b"
       "3b\x9b"
       "2b",
       "XXXb"},
      {true, "X\x1b[3b", "XXX"},
      {true,
       "X\x1b"
       "3b",
       "X\x1b"
       "3b"},
      // A count of 0 is no repeat sequence.
      {false,
       "X\x9b"
       "0b",
       "X\x9b"
       "0b"},
      {false,
       "X\x9b"
       "00b",
       "X\x9b"
       "00b"},
      {true, "X\x1b[0b", "X\x1b[0b"},
      // A failed sequence's bytes may start the next one.
      {false,
       "X\x9b\x9b"
       "2b",
       "X\x9b\x9b"},
      {true, "X\x1b[\x1b[2b", "X\x1b[["},
      // Leading zeros, and a CSI cut off by the end.
      {false,
       "X\x9b"
       "05b",
       "XXXXX"},
      {false, "X\x9b", "X\x9b"},
      {true, "X\x1b", "X\x1b"},
      {true, "X\x1b[", "X\x1b["},
      {false, "no csi at all", "no csi at all"},
  };
  for (const ExpandCase& c : c_aCases) {
    EXPECT_EQ(Expand(MakeParser(c.bTwoByte), B(c.strInput)), B(c.strOutput)) << c.strInput;
  }
}

TEST(ExpandCompressedOctets, LongRunsAndSplitRuns) {
  const CVellineParser parser = MakeParser(false);
  EXPECT_EQ(Expand(parser, B("X\x9b"
                             "99b")),
            Bytes(99, 'X'));
  EXPECT_EQ(Expand(parser, B("X\x9b"
                             "99bX\x9b"
                             "51b")),
            Bytes(150, 'X'));
  EXPECT_EQ(Expand(parser, B("X\x9b"
                             "99bY\x9b"
                             "99b"))
                .size(),
            198u);
}

TEST(ExpandCompressedOctets, EmptiesTheVectorUnlessGivenNull) {
  const CVellineParser parser = MakeParser(false);
  const Bytes bytes =
      B("X\x9b"
        "4b");
  Bytes out = B("old");
  parser.ExpandCompressedOctets(nullptr, 4, out);
  EXPECT_EQ(out, B("old"));
  parser.ExpandCompressedOctets(bytes.data(), 0, out);
  EXPECT_TRUE(out.empty());
  parser.ExpandCompressedOctets(bytes.data(), 4, out);
  EXPECT_EQ(out, B("XXXX"));
  // The length given, not the bytes beyond it, decides.
  parser.ExpandCompressedOctets(bytes.data(), 3, out);
  EXPECT_EQ(out, B("X\x9b"
                   "4"));
}

TEST(ExpandCompressedOctets, KeepsTheCapacityOfAReusedVector) {
  const CVellineParser parser = MakeParser(false);
  const Bytes bytes =
      B("X\x9b"
        "4b");
  Bytes out;
  out.reserve(1000);
  const unsigned char* pBefore = out.data();
  parser.ExpandCompressedOctets(bytes.data(), 4, out);
  EXPECT_EQ(out.data(), pBefore);
  EXPECT_GE(out.capacity(), 1000u);
}

TEST(CVellineParser, CopiesCarryTheCSIForm) {
  CVellineParser parser = MakeParser(true);
  parser.SetUseTwoByteCSI(false);
  const CVellineParser copy = parser;
  EXPECT_TRUE(IsPartial(copy,
                        B("\x9b"
                          "5`"),
                        true));
  parser.SetUseTwoByteCSI(true);
  EXPECT_FALSE(IsPartial(parser,
                         B("\x9b"
                           "5`"),
                         true));
  EXPECT_TRUE(IsPartial(copy,
                        B("\x9b"
                          "5`"),
                        true));
}

// A terminator that is a digit ends "d d T" as a sequence of two digits,
// though a third digit ends a sequence with no match otherwise; a one-digit
// sequence "d T" is never found then.
TEST(CVellineParser, ReadsADigitTerminatorAfterTwoDigits) {
  CVellineParser repeat(0x9B, 0x1B, 0x5B, 0x60, '0');
  repeat.SetUseTwoByteCSI(false);
  EXPECT_EQ(Expand(repeat, B("x\x9b"
                             "990")),
            Bytes(99, 'x'));
  EXPECT_EQ(Expand(repeat, B("x\x9b"
                             "50")),
            B("x\x9b"
              "50"));
  CVellineParser position(0x9B, 0x1B, 0x5B, '0', 0x62);
  position.SetUseTwoByteCSI(false);
  EXPECT_TRUE(IsPartial(position,
                        B("\x9b"
                          "120x"),
                        true));
  EXPECT_FALSE(IsPartial(position,
                         B("\x9b"
                           "50x"),
                         true));
}

// The usual dialect reads as the five bytes spelled out, in both CSI forms,
// and the overloads over a text view read as those over its bytes. Each
// value turns on one control byte; "" is an empty view with a null pointer.
TEST(CVellineParser, DefaultIsTheUsualDialectAndViewsReadAsBytes) {
  const std::string c_values[] = {
      "\x1b[5`ab",
      "\x1b[12`x\x1b[3`y",
      "\x9b"
      "5`ab",
      "x\x1b[3b",
      "x\x9b"
      "3b",
      "x\x1b]3b",
      "\x1b[5ax",
      "",
      "plain",
  };
  for (bool bTwoByte : {true, false}) {
    const CVellineParser spelled = MakeParser(bTwoByte);
    CVellineParser usual;
    usual.SetUseTwoByteCSI(bTwoByte);
    for (const std::string& strValue : c_values) {
      SCOPED_TRACE(testing::PrintToString(strValue) + (bTwoByte ? " two-byte" : " one-byte"));
      const std::string_view svValue = strValue.empty() ? std::string_view() : strValue;
      const Bytes bytes = B(strValue);
      for (bool bAtStartOnly : {true, false}) {
        EXPECT_EQ(usual.IsPartialUpdate(svValue, bAtStartOnly),
                  IsPartial(spelled, bytes, bAtStartOnly));
      }
      std::vector<Position> vecPositions;
      usual.GetPartialUpdatePositions(svValue, vecPositions);
      EXPECT_EQ(vecPositions, Scan(spelled, bytes));
      Bytes expanded{'o', 'l', 'd'};
      usual.ExpandCompressedOctets(svValue, expanded);
      EXPECT_EQ(expanded, Expand(spelled, bytes));
    }
  }
}

}  // namespace
