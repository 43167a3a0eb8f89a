// Encoding the fields of an insert read from JSON, as encode writes them.
#ifndef VELLINE_TOOLS_MESSAGES_JSON_INSERT_ENCODER_H_
#define VELLINE_TOOLS_MESSAGES_JSON_INSERT_ENCODER_H_

#include <string>

#include <vellineutils/vellineutils.h>

#include "messages/json_insert_reader.h"

// Builds `insert` in `encoder`. Returns the encoder's refusal, which names
// the header or the field, or the empty string when the message is complete.
std::string EncodeInsert(const CInsertJson& insert, CKestVellineEncoder& encoder);

// Gives `insert` to `checker` as the encoder is given it: the header begins
// the checker's insert, then each field.
void CheckInsert(const CInsertJson& insert, CInsertChecker& checker);

#endif  // VELLINE_TOOLS_MESSAGES_JSON_INSERT_ENCODER_H_
