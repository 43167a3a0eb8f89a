// Encoding the fields of an insert read from JSON, as encode writes them.
#ifndef VELLINE_TOOLS_INSERT_ENCODING_H_
#define VELLINE_TOOLS_INSERT_ENCODING_H_

#include <string>

#include <vellineutils/vellineutils.h>

#include "insert_json.h"

// Builds `insert` in `encoder`. Returns the encoder's refusal, which names
// the header or the field, or the empty string when the message is complete.
std::string EncodeInsert(const CInsertJson& insert, CKestVellineEncoder& encoder);

#endif  // VELLINE_TOOLS_INSERT_ENCODING_H_
