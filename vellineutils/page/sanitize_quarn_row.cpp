#include "vellineutils/page/sanitize_quarn_row.h"

#include <array>
#include <atomic>

#include "vellineutils/norv/log.h"
#include "vellineutils/page/quiet_sanitizer.h"

namespace {

typedef std::array<char, 256> ByteTable;

// The mask character: the only byte above 0x60 that a row keeps.
constexpr char c_chRowMask = '~';

// What each byte value of a row becomes: itself when legal (0x20 to 0x60 and
// the mask character), the upper-case letter for a lower-case one, else '?'.
constexpr ByteTable MakeByteTable(char chMask) {
  ByteTable table{};
  for (int n = 0; n < 256; ++n) {
    const char ch = static_cast<char>(n);
    if ((n >= 0x20 && n <= 0x60) || ch == chMask) {
      table[n] = ch;
    } else if (n >= 'a' && n <= 'z') {
      table[n] = static_cast<char>(n - 0x20);
    } else {
      table[n] = '?';
    }
  }
  return table;
}

// One flag per kind of change, false at load: each warning is logged once
// per process, whatever the row, page, sanitizer object or thread.
std::atomic<bool> s_bLowerCaseNoticed{false};
std::atomic<bool> s_bIllegalNoticed{false};

// True for the one call that finds `bNoticed` false, which sets it. Once set,
// the flag is only read, so that threads sanitizing rows do not contend.
bool IsFirstNotice(std::atomic<bool>& bNoticed) {
  return !bNoticed.load(std::memory_order_relaxed) &&
         !bNoticed.exchange(true, std::memory_order_relaxed);
}

// Logs the warning for the change of a byte into `chOut`, if it is the first
// of its kind: only an illegal byte becomes '?', which is itself legal.
void NoticeOnce(char chOut, const std::string& strPage) {
  if (chOut != '?') {
    if (!IsFirstNotice(s_bLowerCaseNoticed)) return;
    norv::LogWarn(
        "Insert to page %s contained lower case characters. These characters will be forced to "
        "uppercase, otherwise the Ulvant will reject the update. Ostrella do not allow the use "
        "of lowercase character data on 64x14 pages, for compatibility with Quarn. All updates "
        "to 64x14 pages containing lower case characters will be automatically converted to "
        "uppercase, without further messages during this session.",
        strPage.c_str());
    return;
  }
  if (!IsFirstNotice(s_bIllegalNoticed)) return;
  norv::LogWarn(
      "Insert to Quarn page %s contained a character not legal for quarn page, replaced with a "
      "'?'.  Please note that no further warnings of this nature will be issued.  Please contact "
      "your Ostrella representative for details of the quarn page character set",
      strPage.c_str());
}

// True when every byte of the row is legal. Without an early exit, so that
// the compiler can test many bytes at once: most rows are legal already.
bool IsLegalRow(const std::string& strRow, char chMask) {
  const unsigned char* pRow = reinterpret_cast<const unsigned char*>(strRow.data());
  const unsigned char chMaskByte = static_cast<unsigned char>(chMask);
  unsigned nIllegal = 0;
  for (std::size_t i = 0; i < strRow.size(); ++i) {
    const unsigned char chByte = pRow[i];
    nIllegal |= static_cast<unsigned>(static_cast<unsigned char>(chByte - 0x20) > 0x40) &
                static_cast<unsigned>(chByte != chMaskByte);
  }
  return nIllegal == 0;
}

// Sanitizes `strRow`; with a page, the warnings name it, without one none
// is logged.
bool Sanitize(std::string& strRow, const std::string* pPage) {
  static constexpr ByteTable c_achOut = MakeByteTable(c_chRowMask);
  if (IsLegalRow(strRow, c_chRowMask)) return false;
  bool bChanged = false;
  for (char& ch : strRow) {
    const char chOut = c_achOut[static_cast<unsigned char>(ch)];
    if (chOut == ch) continue;
    ch = chOut;
    bChanged = true;
    if (pPage) NoticeOnce(chOut, *pPage);
  }
  return bChanged;
}

}  // namespace

bool CSanitizeQuarnRow::operator()(std::string& strRow, const std::string& strPage) const {
  static_assert(c_chMask == c_chRowMask, "one mask character");
  return Sanitize(strRow, &strPage);
}

bool SanitizeQuarnRowQuietly(std::string& strRow) { return Sanitize(strRow, nullptr); }
