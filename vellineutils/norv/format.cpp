#include "vellineutils/norv/format.h"

#include <cstdint>
#include <cstring>

namespace norv {
namespace {

void AppendUtf8(std::string& strOut, std::uint32_t nCode) {
  // Lone surrogates and values beyond Unicode's range become U+FFFD, so the output stays
  // well-formed UTF-8.
  if (nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) nCode = 0xFFFD;
  if (nCode < 0x80) {
    strOut += static_cast<char>(nCode);
  } else if (nCode < 0x800) {
    // For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    strOut += static_cast<char>(0xC0 | (nCode >> 6));
    strOut += static_cast<char>(0x80 | (nCode & 0x3F));
  } else if (nCode < 0x10000) {
    strOut += static_cast<char>(0xE0 | (nCode >> 12));
    strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
    strOut += static_cast<char>(0x80 | (nCode & 0x3F));
  } else {
    strOut += static_cast<char>(0xF0 | (nCode >> 18));
    strOut += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
    strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
    strOut += static_cast<char>(0x80 | (nCode & 0x3F));
  }
}

// A wide character as a number, without the sign a 16-bit wchar_t may carry.
std::uint32_t ToCodeUnit(wchar_t ch) {
  return sizeof(wchar_t) == 2 ? static_cast<std::uint32_t>(ch) & 0xFFFF
                              : static_cast<std::uint32_t>(ch);
}

template <typename Unsigned>
void AppendUnsigned(std::string& strOut, Unsigned nValue) {
  // The largest 64-bit value has 20 digits, so 24 places suffice. Digits are produced lowest first
  // and then appended backwards.
  char achDigits[24];
  int nCount = 0;
  do {
    achDigits[nCount++] = static_cast<char>('0' + nValue % 10);
    nValue /= 10;
  } while (nValue != 0);
  while (nCount > 0) strOut += achDigits[--nCount];
}

void AppendSigned(std::string& strOut, std::int64_t nValue) {
  if (nValue < 0) {
    strOut += '-';
    // Negate in unsigned arithmetic so that the smallest value is safe.
    AppendUnsigned(strOut, std::uint64_t(0) - static_cast<std::uint64_t>(nValue));
  } else {
    AppendUnsigned(strOut, static_cast<std::uint64_t>(nValue));
  }
}

bool StartsWith(const char* szText, const char* szPrefix) {
  return std::strncmp(szText, szPrefix, std::strlen(szPrefix)) == 0;
}

// Formats one conversion that starts after a '%'; returns the number of
// format characters it used, or 0 when it is none that this formatter knows.
std::size_t AppendConversion(std::string& strOut, const char* szSpec, va_list& args) {
  switch (*szSpec) {
    case '%':
      strOut += '%';
      return 1;
    case 'd':
    case 'i':
      AppendSigned(strOut, va_arg(args, int));
      return 1;
    case 'u':
      AppendUnsigned(strOut, va_arg(args, unsigned int));
      return 1;
    case 'c':
      strOut += static_cast<char>(va_arg(args, int));
      return 1;
    case 's': {
      const char* sz = va_arg(args, const char*);
      strOut += sz ? sz : "(null)";
      return 1;
    }
    case 'S': {
      const wchar_t* wsz = va_arg(args, const wchar_t*);
      if (wsz) AppendWideAsUtf8(strOut, wsz);
      else strOut += "(null)";
      return 1;
    }
    default:
      break;
  }
  if (StartsWith(szSpec, "I64d")) {
    AppendSigned(strOut, va_arg(args, std::int64_t));
    return 4;
  }
  if (StartsWith(szSpec, "I64u")) {
    AppendUnsigned(strOut, va_arg(args, std::uint64_t));
    return 4;
  }
  if (StartsWith(szSpec, "Iu")) {
    AppendUnsigned(strOut, va_arg(args, std::size_t));
    return 2;
  }
  if (StartsWith(szSpec, "Id")) {
    AppendSigned(strOut, va_arg(args, std::ptrdiff_t));
    return 2;
  }
  return 0;
}

}  // namespace

void AppendWideAsUtf8(std::string& strOut, const wchar_t* wszText) {
  for (const wchar_t* p = wszText; *p != 0; ++p) {
    std::uint32_t nCode = ToCodeUnit(*p);
    // Reading p[1] stays in bounds because *p is not the terminator; at worst it is the
    // terminator, which cannot pass as a low surrogate.
    const std::uint32_t nNext = ToCodeUnit(p[1]);
    if (nCode >= 0xD800 && nCode <= 0xDBFF && nNext >= 0xDC00 && nNext <= 0xDFFF) {
      // For example, 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      nCode = 0x10000 + ((nCode - 0xD800) << 10) + (nNext - 0xDC00);
      ++p;
    }
    AppendUtf8(strOut, nCode);
  }
}

void AppendFormatV(std::string& strOut, const char* szFormat, va_list args) {
  va_list argsCopy;
  // Where va_list is an array type, the parameter is really a pointer and could not bind to
  // AppendConversion's va_list reference; the local copy can.
  va_copy(argsCopy, args);
  for (const char* p = szFormat; *p != 0; ++p) {
    if (*p != '%') {
      strOut += *p;
      continue;
    }
    std::size_t nUsed = AppendConversion(strOut, p + 1, argsCopy);
    // An unknown conversion takes no argument and its text is kept: "%5d" comes out as "%5d". A
    // '%' at the very end is kept the same way.
    if (nUsed == 0) {
      strOut += '%';
    } else {
      p += nUsed;
    }
  }
  va_end(argsCopy);
}

void FormatString(std::string& strOut, const char* szFormat, ...) {
  strOut.clear();
  va_list args;
  va_start(args, szFormat);
  AppendFormatV(strOut, szFormat, args);
  va_end(args);
}

}  // namespace norv
