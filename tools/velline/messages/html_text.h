// Text for the tool's HTML pages: escaped as HTML, or as a JSON string that
// may stand inside a <script> element.
#ifndef VELLINE_TOOLS_MESSAGES_HTML_TEXT_H_
#define VELLINE_TOOLS_MESSAGES_HTML_TEXT_H_

#include <string>

// `strText` with &, <, >, " and ' as character references.
std::string HtmlEscaped(const std::string& strText);

// `strText` (printable ASCII, see Printable) as a JSON string, with '"',
// '\', '<', '>' and '&' written as \u escapes.
std::string JsonString(const std::string& strText);

#endif  // VELLINE_TOOLS_MESSAGES_HTML_TEXT_H_
