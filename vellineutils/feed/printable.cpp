#include "vellineutils/feed/printable.h"

#include <algorithm>

namespace {

bool ShowsAsItself(unsigned char ch) { return ch >= 0x20 && ch <= 0x7E && ch != '\\'; }

}  // namespace

void AppendPrintable(std::string& strText, std::string_view bytes) {
  static const char c_achHex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (ShowsAsItself(uch)) {
      strText += ch;
    } else if (uch == '\\') {
      strText += "\\\\";
    } else {
      const char achEscape[] = {'\\', 'x', c_achHex[uch >> 4], c_achHex[uch & 0x0F]};
      strText.append(achEscape, sizeof achEscape);
    }
  }
}

std::string Printable(std::string_view bytes) {
  std::string strText;
  strText.reserve(bytes.size());
  AppendPrintable(strText, bytes);
  return strText;
}

bool IsPrintableAsIs(std::string_view bytes) {
  for (const char ch : bytes) {
    if (!ShowsAsItself(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

std::size_t PrintablePrefixLength(std::string_view text, std::size_t nMost) {
  std::size_t nLength = 0;
  while (nLength < text.size()) {
    // An escape is \\ or \xNN.
    std::size_t nStep = 1;
    if (text[nLength] == '\\') nStep = text.compare(nLength + 1, 1, "x") == 0 ? 4 : 2;
    if (nLength + nStep > nMost) break;
    nLength += nStep;
  }
  return std::min(nLength, text.size());
}
