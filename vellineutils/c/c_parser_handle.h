// The C interface's parser handle, shared by the decoder and the encoder.
#ifndef VELLINEUTILS_C_C_PARSER_HANDLE_H_
#define VELLINEUTILS_C_C_PARSER_HANDLE_H_

#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/vellineutils_c.h"

struct vu_parser {
  CVellineParser parser;
};

#endif  // VELLINEUTILS_C_C_PARSER_HANDLE_H_
