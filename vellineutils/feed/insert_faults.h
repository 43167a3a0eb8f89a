// Why the decoder rejects an insert message, in words, and the header of a
// message as text: for clients and tools that tell a user what is wrong
// with a message the decoder refused, and what it was for.
#ifndef VELLINEUTILS_FEED_INSERT_FAULTS_H_
#define VELLINEUTILS_FEED_INSERT_FAULTS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "vellineutils/export.h"
#include "vellineutils/feed/insert_format.h"

namespace insert_format {

// Where a message breaks the format, and why.
struct SFormatFault {
  // The section the fault lies in.
  enum ESection { eHeader, eIdentifier, eValue };
  ESection eSection = eHeader;  // the section of the byte
  std::size_t nOffset = 0;      // of the byte at which the decoder stops
  std::size_t nField = 0;       // the field, counted from 1; 0 in the header
  std::string strReason;        // "longer than 479 bytes", "RS in the identifier"
};

// The section's name in texts: "header", "identifier" or "value". Static,
// zero-terminated.
VELLINEUTILS_API const char* SectionName(SFormatFault::ESection eSection);

// Finds the first byte of a message (`nLength` bytes from `pData`, its GS
// the first one there) that the format forbids where it stands: a section
// past its limit (header bytes other than US, identifier bytes, value bytes
// since the value's last US or GS) or a separator out of place. Only
// separators and counts are followed, so this holds for exactly the
// messages that CKestVellineDecoder::ParseInsert rejects; for any other
// message, and for bytes without a GS, it returns false and leaves `fault`
// as it was. Offsets count from `pData`.
VELLINEUTILS_API bool FindFormatFault(const unsigned char* pData, std::size_t nLength,
                                      SFormatFault& fault);

// The header of a message: the bytes after its first GS up to the first
// FS, GS or RS, its US bytes left out, into `strHeader` (which keeps its
// room); empty when there is no GS.
inline void ReadHeader(std::string_view message, std::string& strHeader) {
  strHeader.clear();
  std::size_t i = message.find(static_cast<char>(c_chGS));
  if (i == std::string_view::npos) return;
  for (++i; i < message.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(message[i]);
    if (ch == c_chFS || ch == c_chGS || ch == c_chRS) break;
    if (ch != c_chUS) strHeader += static_cast<char>(ch);
  }
}

}  // namespace insert_format

#endif  // VELLINEUTILS_FEED_INSERT_FAULTS_H_
