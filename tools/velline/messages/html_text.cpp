/*
 * Builds escaped copies of a string one byte at a time, for HTML markup or for a JSON string
 * inside a script; bytes outside each function's list pass unchanged.
 */
#include "messages/html_text.h"

#include <cstdio>

std::string HtmlEscaped(const std::string& strText) {
  std::string strOut;
  for (char ch : strText) {
    switch (ch) {
      case '&':
        strOut += "&amp;";
        break;
      case '<':
        strOut += "&lt;";
        break;
      case '>':
        strOut += "&gt;";
        break;
      case '"':
        strOut += "&quot;";
        break;
      case '\'':
        strOut += "&#39;";
        break;
      default:
        strOut += ch;
    }
  }
  return strOut;
}

std::string JsonString(const std::string& strText) {
  std::string strOut = "\"";
  for (char ch : strText) {
    if (ch == '"' || ch == '\\' || ch == '<' || ch == '>' || ch == '&') {
      char achEscape[8];
      std::snprintf(achEscape, sizeof achEscape, "\\u%04x", static_cast<unsigned char>(ch));
      strOut += achEscape;
    } else {
      strOut += ch;
    }
  }
  return strOut + "\"";
}
