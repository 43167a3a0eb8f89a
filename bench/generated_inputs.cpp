/*
 * Builds the inputs that the benchmarks run on: a dictionary text, a list of names with lookups,
 * framed messages and rows of page text. Each maker draws from a CRandom of its own with a fixed
 * seed, so a change to one leaves the others as they were, except that the partial list also
 * depends on the dictionary's shuffled names. The accessors that return references keep their
 * results in function-local statics, so the first call pays for the building and later calls
 * return the same object.
 */
#include "generated_inputs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace velline_bench {
namespace {

const unsigned char c_chFS = 0x1C;
const unsigned char c_chGS = 0x1D;
const unsigned char c_chRS = 0x1E;
const unsigned char c_chUS = 0x1F;
const char c_szCSI[] = "\x1b[";
const char c_chPosition = '`';
const char c_chRepeat = 'b';
const std::size_t c_nRowWidth = 64;
const int c_nPageRows = 14;

// A small fixed-seed generator: the same numbers on every platform, unlike
// the standard distributions.
class CRandom {
 public:
  explicit CRandom(std::uint64_t nSeed) : m_nState(nSeed) {}
  std::uint32_t Next() {
    m_nState = m_nState * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 31 bits, because the low bits of such a generator repeat after short periods
    // and the modulo in Below would expose them.
    return static_cast<std::uint32_t>(m_nState >> 33);
  }
  std::uint32_t Below(std::uint32_t nBound) { return Next() % nBound; }
  // Both ends are included: Between(1, 5) is 1 + Below(5), so 1 to 5. nHigh must not be below
  // nLow, since Below divides by its bound.
  int Between(int nLow, int nHigh) { return nLow + static_cast<int>(Below(nHigh - nLow + 1)); }

 private:
  std::uint64_t m_nState;
};

template <typename T>
void Shuffle(std::vector<T>& vec, CRandom& random) {
  // Works from the back and swaps each place with one at or before it; an empty or one-element
  // vector makes no draw.
  for (std::size_t i = vec.size(); i > 1; --i) std::swap(vec[i - 1], vec[random.Below(i)]);
}

// ---- the field dictionary

struct SFieldKind {
  const char* szAcronym;
  const char* szDDEName;
  const char* szType;
  int nLength;
  const char* szRest;  // columns after the length, ignored by the reader
};

const SFieldKind c_aKinds[] = {
    {"BIDPX", "BID", "PRICE", 17, "REAL     8"},
    {"ASKPX", "ASK", "PRICE", 17, "REAL     8"},
    {"LASTPX", "LAST", "PRICE", 17, "REAL     8"},
    {"HIGHPX", "HIGH", "PRICE", 17, "REAL     8"},
    {"CLOSEPX", "CLOSE", "PRICE", 17, "REAL     8"},
    {"VOLUME", "VOLUME", "INTEGER", 15, "UINT     8"},
    {"SEQNO", "SEQ NO", "INTEGER", 10, "UINT     4"},
    {"MATDATE", "MATURITY", "DATE", 11, "DATE     4"},
    {"QUOTETIME", "QUOTE TIME", "TIME", 5, "TIME     3"},
    {"TRADETIME", "TRADE TIME", "TIME_SECONDS", 8, "TIME     5"},
    {"CCY", "CURRENCY", "ENUMERATED", 3, "ENUM     2"},
    {"VENUE", "VENUE", "ENUMERATED", 3, "ENUM     2"},
    {"LONGNAME", "NAME", "ALPHANUMERIC", 32, "ASCII   32"},
    {"HEADLINE", "HEADLINE", "ALPHANUMERIC", 80, "ASCII   80"},
    {"BLOB", "OPAQUE DATA", "BUFFER", 255, "BUFFER 255"},  // an unknown keyword
};

struct SDictionary {
  std::string strText;
  std::vector<std::string> vecNames;
  std::vector<std::int32_t> vecFids;
};

void AddDefinition(SDictionary& dictionary, const std::string& strName,
                   const std::string& strDDEName, std::int32_t nFid, const std::string& strRipple,
                   const char* szType, int nLength, const char* szRest) {
  const std::string strQuoted = "\"" + strDDEName + "\"";
  char achLine[256];
  // The widths are minimums, so a longer name pushes the later columns to the right and is not
  // cut. Beyond 255 characters snprintf would drop the end of the line with its newline.
  std::snprintf(achLine, sizeof achLine, "%-16s %-26s %6d  %-16s %-13s %4d    %s\n",
                strName.c_str(), strQuoted.c_str(), nFid, strRipple.c_str(), szType, nLength,
                szRest);
  dictionary.strText += achLine;
  dictionary.vecNames.push_back(strName);
  dictionary.vecFids.push_back(nFid);
}

void AddHeader(std::string& strText) {
  strText +=
      "!\n"
      "! Field definitions of the network, one line per field.\n"
      "!\n"
      "! ACRONYM          DDE ACRONYM                   FID  RIPPLES TO       FIELD TYPE     "
      "LENGTH\n"
      "! -------          -----------                   ---  ----------       ----------     "
      "------\n"
      "!\n";
}

// Leaves nFid at the next free identifier. Starting from 1, the rows of width 64 get 1 to 14 and
// those of width 80 get 15 to 39. MakePageMix uses row numbers as identifiers, so 64 must stay
// first in the list.
void AddPageFields(SDictionary& dictionary, std::int32_t& nFid) {
  for (int nWidth : {64, 80}) {
    const int nRows = nWidth == 64 ? c_nPageRows : 25;
    for (int nRow = 1; nRow <= nRows; ++nRow) {
      const std::string strName = "ROW" + std::to_string(nWidth) + "_" + std::to_string(nRow);
      AddDefinition(dictionary, strName, "PAGE ROW " + std::to_string(nRow), nFid++, "NULL",
                    "ALPHANUMERIC", nWidth, "ASCII   64");
    }
  }
}

// Groups of fields of one kind; each group is a ripple chain X, X_1, X_2 ...
// in which every field ripples to the next and the last to NULL.
SDictionary MakeDictionary() {
  CRandom random(20261222);
  SDictionary dictionary;
  AddHeader(dictionary.strText);
  std::int32_t nFid = 1;
  AddPageFields(dictionary, nFid);
  const int nNegative = 50;
  int nGroup = 0;
  while (static_cast<int>(dictionary.vecNames.size()) < c_nDictionaryFields) {
    if (nGroup % 12 == 0) {
      dictionary.strText += "!\n! Group " + std::to_string(nGroup / 12 + 1) + "\n!\n";
    }
    const SFieldKind& kind = c_aKinds[random.Below(sizeof c_aKinds / sizeof c_aKinds[0])];
    const std::string strBase = kind.szAcronym + std::to_string(nGroup);
    const std::string strDDEBase = std::string(kind.szDDEName) + " " + std::to_string(nGroup);
    const int nChain = random.Between(1, 5);
    for (int k = 0;
         k < nChain && static_cast<int>(dictionary.vecNames.size()) < c_nDictionaryFields; ++k) {
      const std::string strSuffix = k == 0 ? "" : "_" + std::to_string(k);
      // With a chain of 3 in group 7, BIDPX7 ripples to BIDPX7_1, that to BIDPX7_2, and that to
      // NULL.
      const std::string strRipple = k + 1 < nChain ? strBase + "_" + std::to_string(k + 1) : "NULL";
      const bool bNegative =
          static_cast<int>(dictionary.vecNames.size()) >= c_nDictionaryFields - nNegative;
      // The last nNegative fields are numbered by the places left: -50 with 50 left, -1 with one
      // left. nFid stands still meanwhile, so no identifier is given twice.
      const std::int32_t nThisFid =
          bNegative ? static_cast<std::int32_t>(dictionary.vecNames.size()) - c_nDictionaryFields
                    : nFid++;
      AddDefinition(dictionary, strBase + strSuffix, strDDEBase + strSuffix, nThisFid, strRipple,
                    kind.szType, kind.nLength, kind.szRest);
    }
    ++nGroup;
  }
  // The two are shuffled separately, so equal indexes no longer mean the same field, while the
  // text keeps the order of definition.
  Shuffle(dictionary.vecNames, random);
  Shuffle(dictionary.vecFids, random);
  return dictionary;
}

const SDictionary& Dictionary() {
  static const SDictionary s_dictionary = MakeDictionary();
  return s_dictionary;
}

// ---- the partial-update list

struct SPartialList {
  std::string strText;
  std::vector<std::string> vecLookups;
};

SPartialList MakePartialList() {
  CRandom random(3);
  SPartialList list;
  list.strText = "# Fields that may be updated partially\n";
  const std::vector<std::string>& vecNames = Dictionary().vecNames;
  // Spreads the 1000 listed names over the dictionary. The step must be at least 2, or the
  // neighbour taken below would itself be listed: with a step of 4, places 0, 4, 8 are listed and
  // 1, 5, 9 are misses.
  const std::size_t nStep = vecNames.size() / 1000;
  for (std::size_t i = 0; i < 1000; ++i) {
    if (i % 100 == 0) list.strText += "#\n# Block " + std::to_string(i / 100 + 1) + "\n";
    const std::string& strName = vecNames[i * nStep];
    list.strText += strName + "\n";
    list.vecLookups.push_back(strName);
    list.vecLookups.push_back(vecNames[i * nStep + 1]);  // not on the list
  }
  Shuffle(list.vecLookups, random);
  return list;
}

const SPartialList& PartialList() {
  static const SPartialList s_list = MakePartialList();
  return s_list;
}

// ---- page rows

const char* const c_apszWords[] = {"MARKET", "CLOSE", "OPEN", "BID",   "OFFER", "YIELD", "SPOT",
                                   "FWD",    "1M",    "3M",   "6M",    "12M",   "INDEX", "RATE",
                                   "SWAP",   "BOND",  "NOTE", "+0.25", "-1.50", "N/A",   "LDN"};

std::string PriceText(CRandom& random) {
  char achPrice[32];
  std::snprintf(achPrice, sizeof achPrice, "%u.%04u", random.Between(1, 9999), random.Below(10000));
  return achPrice;
}

// One row of 64 characters of a 64x14 page: a rule, a line of prices or a
// line of words, padded with spaces.
std::string RowText(CRandom& random) {
  std::string strRow;
  switch (random.Below(4)) {
    case 0:
      strRow.assign(c_nRowWidth, random.Below(2) ? '-' : '=');
      break;
    case 1:
      // 21 is the number of entries in c_apszWords, written out at each draw of a word, so a
      // change to the array must reach them all.
      strRow = c_apszWords[random.Below(21)];
      strRow.resize(10, ' ');
      for (int n = 0; n < 4; ++n) {
        const std::string strPrice = PriceText(random);
        // PriceText gives at most 9 characters (9999.9999), so the subtraction cannot wrap. The
        // word column of 10 and four columns of 12 make 58 characters, and the last resize adds 6
        // spaces.
        strRow += std::string(12 - strPrice.size(), ' ') + strPrice;
      }
      break;
    // Takes two of the four draws, so about half of the rows are words. The loop ends at 39 + 7 =
    // 46 characters at most, which leaves at least 18 spaces of padding as a run to compress.
    default:
      while (strRow.size() < 40) {
        strRow += c_apszWords[random.Below(21)];
        strRow += ' ';
      }
      break;
  }
  strRow.resize(c_nRowWidth, ' ');
  return strRow;
}

void Append(std::vector<unsigned char>& vec, const std::string& str) {
  vec.insert(vec.end(), str.begin(), str.end());
}

// Runs of four bytes or more become "c CSI n R".
void AppendCompressed(std::vector<unsigned char>& vec, const std::string& strText) {
  for (std::size_t i = 0; i < strText.size();) {
    std::size_t nRun = 1;
    while (i + nRun < strText.size() && strText[i + nRun] == strText[i] && nRun < 99) ++nRun;
    if (nRun >= 4) {
      vec.push_back(static_cast<unsigned char>(strText[i]));
      // The number is the length of the whole run, with the byte just written included: 64 dashes
      // become one dash, the CSI, 64 and the repeat letter, 6 bytes in all.
      Append(vec, c_szCSI + std::to_string(nRun) + c_chRepeat);
    } else {
      Append(vec, strText.substr(i, nRun));
    }
    i += nRun;
  }
}

std::vector<unsigned char> CompressedRow(CRandom& random) {
  std::vector<unsigned char> vecRow;
  AppendCompressed(vecRow, RowText(random));
  return vecRow;
}

// Two to four pieces at rising positions, each with its data compressed.
std::vector<unsigned char> PartialRow(CRandom& random) {
  const std::string strText = RowText(random);
  const int nPieces = random.Between(2, 4);
  std::vector<unsigned char> vecRow;
  std::size_t nPosition = random.Below(8);
  // A piece starts at 59 at the latest, so it has at least 5 columns. The second always fits, as
  // it starts at 7 + 16 + 11 = 34 at most, and FindPositions counts on two pieces per row. The
  // third may come to 61 and is then dropped.
  for (int n = 0; n < nPieces && nPosition < c_nRowWidth - 4; ++n) {
    const std::size_t nLength =
        std::min<std::size_t>(random.Between(4, 16), c_nRowWidth - nPosition);
    Append(vecRow, c_szCSI + std::to_string(nPosition) + c_chPosition);
    AppendCompressed(vecRow, strText.substr(nPosition, nLength));
    nPosition += nLength + random.Below(12);
  }
  return vecRow;
}

// ---- messages

std::string QuoteValue(CRandom& random) {
  char achValue[32];
  switch (random.Below(6)) {
    case 0:
      return PriceText(random);
    case 1:
      return std::to_string(random.Between(100, 999999999));
    case 2:
      std::snprintf(achValue, sizeof achValue, "%02u:%02u:%02u", random.Below(24), random.Below(60),
                    random.Below(60));
      return achValue;
    case 3:
      return std::to_string(random.Between(100, 999));
    case 4:
      return "05 MAR 2027";
    default:
      return std::string(c_apszWords[random.Below(21)]) + " " + PriceText(random);
  }
}

// A message is FS, 340, GS and the header, then RS, identifier, US and value for each field, and a
// closing FS. So StartMessage comes first, AddField once per field, and AddMessage last.
void StartMessage(std::vector<unsigned char>& vecMessage, const std::string& strHeader) {
  vecMessage.push_back(c_chFS);
  Append(vecMessage, "340");
  vecMessage.push_back(c_chGS);
  Append(vecMessage, strHeader);
}

void AddField(std::vector<unsigned char>& vecMessage, const std::string& strId,
              const std::vector<unsigned char>& vecValue) {
  vecMessage.push_back(c_chRS);
  Append(vecMessage, strId);
  vecMessage.push_back(c_chUS);
  vecMessage.insert(vecMessage.end(), vecValue.begin(), vecValue.end());
}

// Closes the message and moves it into the mix, so the caller must start a new vector for the next
// one. The size is added after the closing FS and before the move, which takes the bytes away.
// nFields must equal the number of AddField calls.
void AddMessage(SMessageMix& mix, std::vector<unsigned char>& vecMessage, int nFields) {
  vecMessage.push_back(c_chFS);
  mix.nBytes += vecMessage.size();
  mix.nFields += static_cast<std::uint64_t>(nFields);
  mix.vecMessages.push_back(std::move(vecMessage));
}

SMessageMix MakeQuoteMix() {
  CRandom random(12);
  SMessageMix mix;
  for (int nMessage = 0; nMessage < 64; ++nMessage) {
    std::vector<unsigned char> vecMessage;
    StartMessage(vecMessage, "QX" + std::to_string(1000 + nMessage) + ".EX");
    const int nFields = random.Between(10, 14);
    for (int n = 0; n < nFields; ++n) {
      // Cuts the longest values: MARKET 9999.9999 has 16 characters and loses its last digit.
      const std::string strValue = QuoteValue(random).substr(0, 15);
      // The range starts after the 39 page rows; an identifier may occur twice in a message.
      AddField(vecMessage, std::to_string(random.Between(40, 3999)),
               std::vector<unsigned char>(strValue.begin(), strValue.end()));
    }
    AddMessage(mix, vecMessage, nFields);
  }
  return mix;
}

SMessageMix MakePageMix() {
  CRandom random(64);
  SMessageMix mix;
  for (int nMessage = 0; nMessage < 32; ++nMessage) {
    std::vector<unsigned char> vecMessage;
    StartMessage(vecMessage, "PAGE" + std::to_string(1000 + nMessage));
    for (int nRow = 1; nRow <= c_nPageRows; ++nRow) {
      // The row number is the identifier, matching the ROW64 fields that AddPageFields numbers
      // from 1.
      AddField(vecMessage, std::to_string(nRow),
               random.Below(2) ? CompressedRow(random) : PartialRow(random));
    }
    AddMessage(mix, vecMessage, c_nPageRows);
  }
  return mix;
}

std::vector<std::vector<unsigned char>> MakeRows(std::vector<unsigned char> (*pfnRow)(CRandom&),
                                                 std::uint64_t nSeed) {
  // Made outside the loop: a generator made for each row would start from the same seed and repeat
  // one row 64 times.
  CRandom random(nSeed);
  std::vector<std::vector<unsigned char>> vecRows;
  for (int n = 0; n < 64; ++n) vecRows.push_back(pfnRow(random));
  return vecRows;
}

// Lower-cases about half of the letters; false when the row has none.
bool LowerSomeLetters(std::string& strRow, CRandom& random) {
  bool bLowered = false;
  for (char& ch : strRow) {
    // The first capital met is lowered whatever the draw, so a row with capitals cannot come back
    // unchanged, and SanitizeRows can expect a change in each row.
    if (ch >= 'A' && ch <= 'Z' && (random.Below(2) || !bLowered)) {
      ch = static_cast<char>(ch + 32);
      bLowered = true;
    }
  }
  return bLowered;
}

std::vector<std::string> MakeSanitizerRows(bool bLowerCase) {
  CRandom random(bLowerCase ? 7 : 8);
  std::vector<std::string> vecRows;
  // Counts rows kept, not rows drawn: rules have no letters and are thrown away when lower case is
  // wanted.
  while (vecRows.size() < 64) {
    std::string strRow = RowText(random);
    if (!bLowerCase || LowerSomeLetters(strRow, random)) vecRows.push_back(strRow);
  }
  return vecRows;
}

// The directory of the dictionary file, removed at the end of the program.
class CMarketDataDirectory {
 public:
  CMarketDataDirectory() {
    std::random_device device;
    const std::filesystem::path pathBase = std::filesystem::temp_directory_path();
    // create_directory gives false when the name exists, and another number is drawn then. So the
    // directory is new, and remove_all in the destructor deletes nothing that was there before.
    do {
      m_path = pathBase / ("velline-bench-" + std::to_string(device()));
    } while (!std::filesystem::create_directory(m_path));
    // Binary mode keeps each newline as one byte. The stream closes at the end of the constructor,
    // before the path is handed out.
    std::ofstream file(m_path / "appendix_a", std::ios::binary);
    file << DictionaryText();
    m_strPath = m_path.string();
  }
  ~CMarketDataDirectory() {
    // Takes a failure as a code and drops it, since an exception leaving a destructor would end
    // the program.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  const std::string& Path() const { return m_strPath; }

 private:
  std::filesystem::path m_path;
  std::string m_strPath;
};

}  // namespace

const std::string& DictionaryText() { return Dictionary().strText; }
const std::vector<std::string>& DictionaryNames() { return Dictionary().vecNames; }
const std::vector<std::int32_t>& DictionaryFids() { return Dictionary().vecFids; }

const std::string& MarketDataDirectory() {
  static const CMarketDataDirectory s_directory;
  return s_directory.Path();
}

const std::string& PartialListText() { return PartialList().strText; }
const std::vector<std::string>& PartialLookupNames() { return PartialList().vecLookups; }

const SMessageMix& QuoteMix() {
  static const SMessageMix s_mix = MakeQuoteMix();
  return s_mix;
}

const SMessageMix& PageMix() {
  static const SMessageMix s_mix = MakePageMix();
  return s_mix;
}

// The position and repeat characters are those the row builders write, and 0x1B with '[' spells
// c_szCSI, so the parser and the builders must change together.
CVellineParser FeedParser() { return CVellineParser(0x9B, 0x1B, '[', c_chPosition, c_chRepeat); }

const std::vector<std::vector<unsigned char>>& CompressedRows() {
  static const std::vector<std::vector<unsigned char>> s_vecRows = MakeRows(CompressedRow, 21);
  return s_vecRows;
}

const std::vector<std::vector<unsigned char>>& PartialRows() {
  static const std::vector<std::vector<unsigned char>> s_vecRows = MakeRows(PartialRow, 22);
  return s_vecRows;
}

const std::vector<std::string>& LegalRows() {
  static const std::vector<std::string> s_vecRows = MakeSanitizerRows(false);
  return s_vecRows;
}

const std::vector<std::string>& LowerCaseRows() {
  static const std::vector<std::string> s_vecRows = MakeSanitizerRows(true);
  return s_vecRows;
}

}  // namespace velline_bench
