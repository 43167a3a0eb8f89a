// The control bytes of a feed as the command line gives them.
#ifndef VELLINE_TOOLS_CLI_CONTROL_BYTES_H_
#define VELLINE_TOOLS_CLI_CONTROL_BYTES_H_

#include <string>

#include <vellineutils/vellineutils.h>
#include <CLI/CLI.hpp>

struct CControlBytes {
  // The five bytes, ECMA-48 style by default: one-byte CSI 0x9B, two-byte
  // CSI ESC '[', position terminator '`', repeat terminator 'b'.
  unsigned char m_chOneByteCSI = 0x9B;
  unsigned char m_chTwoByteCSI1 = 0x1B;
  unsigned char m_chTwoByteCSI2 = 0x5B;
  unsigned char m_chPositionTerminator = 0x60;
  unsigned char m_chRepeatTerminator = 0x62;
  bool m_bOneByteCSI = false;  // the two-byte form is in force by default

  // A parser for these bytes, with the chosen CSI form in force.
  CVellineParser MakeParser() const;
};

// Reads "CSI,CSI1,CSI2,P,R": five bytes in hexadecimal (an optional 0x
// each), separated by commas, into `bytes`. Returns an error text, or the
// empty string when the text was read.
std::string ParseControlBytes(const std::string& strText, CControlBytes& bytes);

// Adds --one-byte-csi and --control-bytes, which fill `bytes`, to a
// subcommand.
void AddControlByteOptions(CLI::App& command, CControlBytes& bytes);

#endif  // VELLINE_TOOLS_CLI_CONTROL_BYTES_H_
