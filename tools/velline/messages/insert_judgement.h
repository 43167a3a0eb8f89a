// Judging the fields of an insert before encode writes it, as check judges
// the fields of a decoded insert.
#ifndef VELLINE_TOOLS_MESSAGES_INSERT_JUDGEMENT_H_
#define VELLINE_TOOLS_MESSAGES_INSERT_JUDGEMENT_H_

#include <string>
#include <vector>

#include "messages/json_insert_reader.h"
#include "cli/tool_context.h"

// The problems of the fields of `insert`, each "field 2 (BID): what is
// wrong": a field that the dictionary does not hold, a value invalid for
// its type or longer than the field, a partial update of a field that
// appendix_p does not name or a piece past the field's end, and a page row
// or a piece of one that the sanitizer would change.
std::vector<std::string> JudgeInsert(CToolContext& context, const CInsertJson& insert);

#endif  // VELLINE_TOOLS_MESSAGES_INSERT_JUDGEMENT_H_
