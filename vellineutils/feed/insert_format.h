// The bytes and limits of an insert message that the decoder reads and the
// encoder writes, kept in one place so that the two cannot disagree. Public,
// so that a client that frames or splits messages itself uses the same ones.
#ifndef VELLINEUTILS_FEED_INSERT_FORMAT_H_
#define VELLINEUTILS_FEED_INSERT_FORMAT_H_

#include <cstdint>

namespace insert_format {

// The separators: a message is GS header (RS identifier US value)... FS.
constexpr unsigned char c_chFS = 0x1C;
constexpr unsigned char c_chGS = 0x1D;
constexpr unsigned char c_chRS = 0x1E;
constexpr unsigned char c_chUS = 0x1F;

// The longest sections that a message may hold, in bytes.
constexpr std::uint32_t c_nMaxHeader = 31;
constexpr std::uint32_t c_nMaxFieldId = 111;
constexpr std::uint32_t c_nMaxValue = 479;

}  // namespace insert_format

#endif  // VELLINEUTILS_FEED_INSERT_FORMAT_H_
