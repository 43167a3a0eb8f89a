#include "vellineutils/feed/insert_faults.h"

#include <cstring>
#include <utility>

namespace insert_format {
namespace {

const char* SeparatorName(unsigned char ch) {
  return ch == c_chFS ? "FS" : ch == c_chGS ? "GS" : ch == c_chRS ? "RS" : "US";
}

bool Fail(SFormatFault::ESection eSection, std::size_t nOffset, std::size_t nField,
          std::string strReason, SFormatFault& fault) {
  fault.eSection = eSection;
  fault.nOffset = nOffset;
  fault.nField = nField;
  fault.strReason = std::move(strReason);
  return true;
}

}  // namespace

const char* SectionName(SFormatFault::ESection eSection) {
  switch (eSection) {
    case SFormatFault::eHeader: return "header";
    case SFormatFault::eIdentifier: return "identifier";
    case SFormatFault::eValue: return "value";
  }
  return "";
}

bool FindFormatFault(const unsigned char* pData, std::size_t nLength, SFormatFault& fault) {
  const void* pGS = nLength ? std::memchr(pData, c_chGS, nLength) : nullptr;
  if (!pGS) return false;
  SFormatFault::ESection eSection = SFormatFault::eHeader;
  std::size_t nCount = 0;
  std::size_t nField = 0;
  for (std::size_t i = static_cast<const unsigned char*>(pGS) - pData + 1; i < nLength; ++i) {
    const unsigned char ch = pData[i];
    const bool bSeparator = ch >= c_chFS && ch <= c_chUS;
    switch (eSection) {
      case SFormatFault::eHeader:
        if (nCount == c_nMaxHeader + 1) {
          return Fail(eSection, i, 0, "longer than 31 bytes (US not counted)", fault);
        }
        if (ch == c_chRS) {
          eSection = SFormatFault::eIdentifier;
          nCount = 0;
          ++nField;
        } else if (ch == c_chFS || ch == c_chGS) {
          return Fail(eSection, i, 0, std::string(SeparatorName(ch)) + " in the header", fault);
        } else if (ch != c_chUS) {
          ++nCount;
        }
        break;
      case SFormatFault::eIdentifier:
        if (nCount == c_nMaxFieldId + 1) {
          return Fail(eSection, i, nField, "longer than 111 bytes", fault);
        }
        if (ch == c_chUS) {
          eSection = SFormatFault::eValue;
          nCount = 0;
        } else if (bSeparator) {
          return Fail(eSection, i, nField, std::string(SeparatorName(ch)) + " in the identifier",
                      fault);
        } else {
          ++nCount;
        }
        break;
      case SFormatFault::eValue:
        if (nCount == c_nMaxValue + 1) {
          return Fail(eSection, i, nField, "longer than 479 bytes", fault);
        }
        if (ch == c_chFS) return false;
        if (ch == c_chRS) {
          eSection = SFormatFault::eIdentifier;
          nCount = 0;
          ++nField;
        } else if (ch == c_chUS || ch == c_chGS) {
          nCount = 0;
        } else {
          ++nCount;
        }
        break;
    }
  }
  return false;
}

}  // namespace insert_format
