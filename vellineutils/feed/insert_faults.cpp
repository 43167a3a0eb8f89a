/*
 * Finds a message's format fault by reading all its fields through CInsertReader and then copying
 * out the fault the reader recorded. SectionName gives the word for a fault's section.
 */
#include "vellineutils/feed/insert_faults.h"

#include "vellineutils/feed/insert_reader.h"

namespace insert_format {

const char* SectionName(SFormatFault::ESection eSection) {
  switch (eSection) {
    case SFormatFault::eHeader:
      return "header";
    case SFormatFault::eIdentifier:
      return "identifier";
    case SFormatFault::eValue:
      return "value";
  }
  return "";
}

bool FindFormatFault(const unsigned char* pData, std::size_t nLength, SFormatFault& fault) {
  CInsertReader reader(pData, nLength);
  SInsertField field;
  while (reader.Next(field)) {
  }
  const SReadFault* pFault = reader.Fault();
  // Without a fault the caller's struct stays untouched.
  if (!pFault) return false;
  // The cast keeps the number, so both enumerations must number their sections alike.
  fault.eSection = static_cast<SFormatFault::ESection>(pFault->eSection);
  fault.nOffset = pFault->nOffset;
  fault.nField = pFault->nField;
  fault.strReason = pFault->szReason;
  return true;
}

}  // namespace insert_format
