// Naming types on the command line, and fields and bytes in the tool's
// output.
#ifndef VELLINE_TOOLS_CLI_FIELD_KEY_H_
#define VELLINE_TOOLS_CLI_FIELD_KEY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <vellineutils/vellineutils.h>

class COutput;

// The keywords of the dictionary file's types, ALPHANUMERIC to ENUMERATED,
// as a list: "ALPHANUMERIC, INTEGER, ... TIME_SECONDS and ENUMERATED" with
// `szLastJoin` " and ", or " or ".
std::string TypeKeywordList(const char* szLastJoin);

// The type that a command-line argument names: a type keyword (TypeName)
// in any case. Throws CToolError for a name that is no type keyword.
EAppendix_AType ParseTypeArgument(const std::string& strName);

// Writes Printable(bytes) (the library's escaper, printable.h) to `output`;
// the bytes as they are when none needs escaping, which is the common case,
// without building a string.
void WritePrintable(COutput& output, std::string_view bytes);

// The most bytes of one value or text that an output line shows: a longer
// one is cut, and "... (N bytes)" follows, so that no line grows with the
// input.
constexpr std::size_t c_nLongestShown = 1024;
// Writes Printable(bytes), cut as above.
void WritePrintableCut(COutput& output, std::string_view bytes);
// A text that is printable already (the library's texts and explanations),
// cut as above; a cut never splits an escape such as \xNN or \\.
std::string PrintableTextCut(const std::string& strText);

// Orders names as a reader expects: a run of digits counts by its number, so
// that ROW64_2 comes before ROW64_10; other bytes by their value. Names that
// differ only in leading zeros are ordered by their bytes, so the order is
// strict.
bool NaturalLess(const std::string& strA, const std::string& strB);

// "1 field", "2 fields": the count and the noun, made plural with an s.
std::string Counted(std::size_t nCount, const std::string& strNoun);

#endif  // VELLINE_TOOLS_CLI_FIELD_KEY_H_
