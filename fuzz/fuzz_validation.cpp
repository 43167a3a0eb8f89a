// Fuzz target: the validators on arbitrary text and its wide twin. The
// input's first byte is the type given to IsValidValue (as a signed number,
// so unknown types occur too), the second the seconds that the calendar
// clock advances before this input; the rest is the text. Its wide twin has
// one wide character of the same value for each byte. The clock and the
// throttle carry over from input to input, as they do in a process.
//
// Properties:
//  - no error escapes any validator;
//  - the narrow and the wide twin give the same result, the same code and
//    the same log lines (the wide text printed as UTF-8), from the same
//    throttle state;
//  - IsValidValue agrees with the validator of its type and maps its false
//    to the type's code; unknown types, the empty text and " " are valid
//    with code 0 and no message;
//  - a call logs at most its messages (two for a time with seconds) and the
//    throttle's suppression warning;
//  - the throttle lets exactly the messages through that its rule allows:
//    bursts of 10, then one warning and a minute of silence, by the clock;
//  - wide text of any wide characters (the payload read as 32-bit units)
//    raises nothing either and logs valid UTF-8.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/validation/log_throttle.h"
#include "vellineutils/validation/validation.h"

namespace {

using velline_fuzz::LoggedLine;

const int c_nUntouched = 12345;
std::int64_t s_tNow = 1700000000;

struct Verdict {
  bool bValid;
  int nCode;
  std::vector<LoggedLine> vecLines;
};

// The check under test, as one call on a narrow or a wide text.
enum class ECheck { eValue, eInteger, ePrice, eDate, eTime, eTimeSeconds, eEnumerated };
const ECheck c_aeChecks[] = {ECheck::eValue,     ECheck::eInteger, ECheck::ePrice,
                             ECheck::eDate,      ECheck::eTime,    ECheck::eTimeSeconds,
                             ECheck::eEnumerated};

template <typename Text>
bool Call(ECheck eCheck, const Text& text, EAppendix_AType eType, int& nCode) {
  switch (eCheck) {
    case ECheck::eValue:
      return IsValidValue(text, eType, nCode);
    case ECheck::eInteger:
      return IsValidInteger(text, nCode);
    case ECheck::ePrice:
      return IsValidPrice(text, nCode);
    case ECheck::eDate:
      return IsValidDate(text);
    case ECheck::eTime:
      return IsValidTime(text);
    case ECheck::eTimeSeconds:
      return IsValidTimeWithSeconds(text);
    case ECheck::eEnumerated:
      return IsValidEnumerated(text);
  }
  return false;
}

template <typename Text>
Verdict Judge(ECheck eCheck, const Text& text, EAppendix_AType eType) {
  const std::size_t nFrom = velline_fuzz::LoggedLines().size();
  Verdict verdict{false, c_nUntouched, {}};
  try {
    verdict.bValid = Call(eCheck, text, eType, verdict.nCode);
  } catch (...) {
    velline_fuzz::Fail(__FILE__, __LINE__, "an error escaped a validator");
  }
  verdict.vecLines = velline_fuzz::LinesSince(nFrom);
  return verdict;
}

// What a narrow line reads as when its bytes are taken as wide characters
// and printed as UTF-8.
std::string Latin1ToUtf8(const std::string& strText) {
  std::string strOut;
  for (unsigned char ch : strText) {
    if (ch < 0x80) {
      strOut += static_cast<char>(ch);
    } else {
      strOut += static_cast<char>(0xC0 | (ch >> 6));
      strOut += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return strOut;
}

const std::string c_strSuppressionWarning =
    "Suppressing logging of field validation errors for 1 minute in order to reduce possible "
    "performance impact of excessive logging";

bool IsSuppressionWarning(const LoggedLine& line) {
  return line.eLevel == norv::ELogLevel::eWarning && line.strText == c_strSuppressionWarning;
}

void CheckLines(ECheck eCheck, const std::vector<LoggedLine>& vecLines) {
  std::size_t nMessages = 0;
  for (const LoggedLine& line : vecLines) {
    if (IsSuppressionWarning(line)) continue;
    ++nMessages;
    VELLINE_FUZZ_CHECK(
        line.eLevel == norv::ELogLevel::eError ||
        (line.eLevel == norv::ELogLevel::eDebug && line.strText.compare(0, 7, "Month [") == 0));
  }
  const bool bTwoMessages = eCheck == ECheck::eTimeSeconds || eCheck == ECheck::eValue;
  VELLINE_FUZZ_CHECK(nMessages <= (bTwoMessages ? 2u : 1u));
}

// The throttle's rule, kept beside the library's throttle from process start.
class ThrottleModel {
 public:
  // Which of `vecMessages` the throttle lets through, with its warning.
  std::vector<LoggedLine> Filter(const std::vector<LoggedLine>& vecMessages) {
    std::vector<LoggedLine> vecOut;
    for (const LoggedLine& line : vecMessages) {
      if (ShouldLog(vecOut)) vecOut.push_back(line);
    }
    return vecOut;
  }

 private:
  bool ShouldLog(std::vector<LoggedLine>& vecOut) {
    if (m_tSuppressUntil != 0) {
      if (s_tNow < m_tSuppressUntil) return false;
      m_tSuppressUntil = 0;
      m_nCount = 1;
      return true;
    }
    if (m_nCount < 10) {
      ++m_nCount;
      return true;
    }
    m_tSuppressUntil = s_tNow + 60;
    vecOut.push_back({norv::ELogLevel::eWarning, c_strSuppressionWarning});
    return false;
  }

  std::int64_t m_tSuppressUntil = 0;
  int m_nCount = 0;
};

ThrottleModel s_throttleModel;

// Both twins from the same throttle state; the throttle goes on from there.
Verdict JudgeTwins(ECheck eCheck, const std::string& strText, EAppendix_AType eType) {
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(strText.data());
  const std::wstring strWide(pBytes, pBytes + strText.size());
  const CLogThrottle throttle = s_FieldValidationThrottle;
  // With a fresh throttle every message of one call gets through.
  s_FieldValidationThrottle = CLogThrottle("field validation errors");
  const std::vector<LoggedLine> vecMessages = Judge(eCheck, strText, eType).vecLines;
  s_FieldValidationThrottle = throttle;
  const Verdict narrow = Judge(eCheck, strText, eType);
  VELLINE_FUZZ_CHECK(narrow.vecLines == s_throttleModel.Filter(vecMessages));
  s_FieldValidationThrottle = throttle;
  const Verdict wide = Judge(eCheck, strWide, eType);
  VELLINE_FUZZ_CHECK(narrow.bValid == wide.bValid);
  VELLINE_FUZZ_CHECK(narrow.nCode == wide.nCode);
  VELLINE_FUZZ_CHECK(narrow.vecLines.size() == wide.vecLines.size());
  for (std::size_t i = 0; i < narrow.vecLines.size(); ++i) {
    VELLINE_FUZZ_CHECK(narrow.vecLines[i].eLevel == wide.vecLines[i].eLevel);
    VELLINE_FUZZ_CHECK_TEXT(wide.vecLines[i].strText, Latin1ToUtf8(narrow.vecLines[i].strText));
  }
  VELLINE_FUZZ_CHECK(narrow.bValid || narrow.nCode != 0);
  CheckLines(eCheck, narrow.vecLines);
  return narrow;
}

// The number of continuation bytes after a UTF-8 lead byte, or -1.
int ContinuationBytes(unsigned char ch) {
  if (ch < 0x80) return 0;
  if (ch >= 0xC2 && ch < 0xE0) return 1;
  if (ch >= 0xE0 && ch < 0xF0) return 2;
  if (ch >= 0xF0 && ch < 0xF5) return 3;
  return -1;
}

// True for well-formed UTF-8 of code points up to U+10FFFF, no surrogates.
bool IsUtf8(const std::string& strText) {
  static const std::uint32_t c_anLeast[] = {0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < strText.size();) {
    const unsigned char ch = static_cast<unsigned char>(strText[i]);
    const int nMore = ContinuationBytes(ch);
    if (nMore < 0 || static_cast<std::size_t>(nMore) >= strText.size() - i) return false;
    std::uint32_t nCode = nMore == 0 ? ch : ch & (0x3Fu >> nMore);
    for (int k = 1; k <= nMore; ++k) {
      const unsigned char chNext = static_cast<unsigned char>(strText[i + k]);
      if ((chNext & 0xC0) != 0x80) return false;
      nCode = nCode << 6 | (chNext & 0x3Fu);
    }
    if (nCode < c_anLeast[nMore] || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(nMore) + 1;
  }
  return true;
}

// Leaves the throttle as it found it.
void JudgeAnyWideText(const std::uint8_t* pData, std::size_t nSize, EAppendix_AType eType) {
  const CLogThrottle throttle = s_FieldValidationThrottle;
  std::wstring strWide;
  for (std::size_t i = 0; i + 4 <= nSize; i += 4) {
    std::uint32_t nUnit = 0;
    std::memcpy(&nUnit, pData + i, 4);
    strWide += static_cast<wchar_t>(nUnit);
  }
  for (ECheck eCheck : c_aeChecks) {
    const Verdict verdict = Judge(eCheck, strWide, eType);
    CheckLines(eCheck, verdict.vecLines);
    for (const LoggedLine& line : verdict.vecLines) VELLINE_FUZZ_CHECK(IsUtf8(line.strText));
  }
  s_FieldValidationThrottle = throttle;
}

ECheck CheckOfType(int nType) {
  switch (nType) {
    case eInteger:
      return ECheck::eInteger;
    case ePrice:
      return ECheck::ePrice;
    case eDate:
      return ECheck::eDate;
    case eTime:
      return ECheck::eTime;
    case eTimeSeconds:
      return ECheck::eTimeSeconds;
    default:
      return ECheck::eEnumerated;
  }
}

int CodeOfType(int nType, int nValidatorCode) {
  switch (nType) {
    case eInteger:
    case ePrice:
      return nValidatorCode;
    case eDate:
      return 402;
    case eTime:
    case eTimeSeconds:
      return 401;
    default:
      return 408;
  }
}

void CheckEntryPoint(const Verdict& value, const std::vector<Verdict>& vecByCheck, int nType,
                     const std::string& strText) {
  const bool bChecked = nType >= eInteger && nType <= eEnumerated;
  if (strText.empty() || !bChecked) {
    VELLINE_FUZZ_CHECK(value.bValid && value.nCode == 0 && value.vecLines.empty());
    return;
  }
  const Verdict& own = vecByCheck[static_cast<std::size_t>(CheckOfType(nType))];
  VELLINE_FUZZ_CHECK(value.bValid == own.bValid);
  VELLINE_FUZZ_CHECK(value.nCode == (own.bValid ? 0 : CodeOfType(nType, own.nCode)));
  if (own.bValid) VELLINE_FUZZ_CHECK(own.nCode == c_nUntouched);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  norv::SetCalendarClock([] { return s_tNow; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  velline_fuzz::FuzzInput input(pData, nSize);
  const int nType = static_cast<std::int8_t>(input.TakeByte());
  s_tNow += input.TakeByte();
  const std::string strText = input.RestAsString();
  const EAppendix_AType eType = static_cast<EAppendix_AType>(nType);

  std::vector<Verdict> vecByCheck;
  for (ECheck eCheck : c_aeChecks) vecByCheck.push_back(JudgeTwins(eCheck, strText, eType));
  CheckEntryPoint(vecByCheck.front(), vecByCheck, nType, strText);
  if (strText == " ") {
    for (const Verdict& verdict : vecByCheck) {
      VELLINE_FUZZ_CHECK(verdict.bValid && verdict.vecLines.empty());
      VELLINE_FUZZ_CHECK(verdict.nCode == c_nUntouched || verdict.nCode == 0);
    }
  }
  JudgeAnyWideText(input.Rest(), input.RestSize(), eType);
  velline_fuzz::LoggedLines().clear();
  return 0;
}
