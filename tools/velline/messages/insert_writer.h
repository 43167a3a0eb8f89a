// Writing the inserts that encode and page-update build: their bytes as they
// are, or hexadecimal text that the tool's --hex input reads back.
#ifndef VELLINE_TOOLS_MESSAGES_INSERT_WRITER_H_
#define VELLINE_TOOLS_MESSAGES_INSERT_WRITER_H_

#include <vellineutils/vellineutils.h>

// Writes the message that `encoder` holds to standard output: its bytes, or
// with `bHex` one line of two upper-case digits a byte, a space between
// bytes. Each message is flushed on a terminal; elsewhere it waits in the
// output's buffer until it fills or a read of input would wait (see
// COutput::EndMessage). For raw bytes the caller calls
// StandardOutput().UseBinary() before the first message.
void WriteInsert(const CKestVellineEncoder& encoder, bool bHex);

#endif  // VELLINE_TOOLS_MESSAGES_INSERT_WRITER_H_
