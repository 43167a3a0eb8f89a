/*
 * Puts out one built message, raw or as a hex line, and then marks its end for the output's
 * flushing.
 */
#include "messages/insert_writer.h"

#include <string_view>

#include "io/output.h"

void WriteInsert(const CKestVellineEncoder& encoder, bool bHex) {
  COutput& output = StandardOutput();
  const unsigned char* pData = encoder.GetData();
  const std::uint32_t nLength = encoder.GetLength();
  if (!bHex) {
    output.Write(std::string_view(reinterpret_cast<const char*>(pData), nLength));
  } else {
    static const char c_achHex[] = "0123456789ABCDEF";
    for (std::uint32_t k = 0; k < nLength; ++k) {
      if (k > 0) output.Put(' ');
      // Unsigned bytes keep the shifted index within 0 to 15: 0x4B gives '4', then 'B'.
      output.Put(c_achHex[pData[k] >> 4]);
      output.Put(c_achHex[pData[k] & 0x0F]);
    }
    output.Put('\n');
  }
  output.EndMessage();
}
