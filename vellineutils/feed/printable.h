// Bytes shown as text, the one way the library's texts show them: a
// backslash as \\, every byte outside 0x20-0x7E as \xNN (upper-case
// hexadecimal digits), every other byte as itself. So the text is printable
// ASCII, and reads back to exactly the bytes it shows: \x41 in a text is
// the four bytes \x41 of the value, since a byte 0x41 shows as A.
//
// The texts and explanations of the checker, the encoder's refusals and the
// explanations of validation that the checker passes on hold their bytes
// this way.
//
// Threads: plain functions; any number of threads may call them at once.
#ifndef VELLINEUTILS_FEED_PRINTABLE_H_
#define VELLINEUTILS_FEED_PRINTABLE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "vellineutils/export.h"

// The bytes as printable text.
VELLINEUTILS_API std::string Printable(std::string_view bytes);

// Appends Printable(bytes) to `strText`.
VELLINEUTILS_API void AppendPrintable(std::string& strText, std::string_view bytes);

// True when Printable(bytes) is the bytes themselves: none is a backslash
// or outside 0x20-0x7E.
VELLINEUTILS_API bool IsPrintableAsIs(std::string_view bytes);

// The length of the longest start of `text`, a text that Printable made,
// that holds at most `nMost` bytes and ends at no byte inside an escape, so
// that a text cut there shows none half.
VELLINEUTILS_API std::size_t PrintablePrefixLength(std::string_view text, std::size_t nMost);

#endif  // VELLINEUTILS_FEED_PRINTABLE_H_
