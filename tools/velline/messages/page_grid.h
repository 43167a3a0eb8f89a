// Pages and records as the tool shows them: a framed grid of a page's rows
// (text), one JSON object per page or record, and the lines of a record's
// fields.
#ifndef VELLINE_TOOLS_MESSAGES_PAGE_GRID_H_
#define VELLINE_TOOLS_MESSAGES_PAGE_GRID_H_

#include <string>

#include "io/output.h"
#include "messages/record_replay.h"

// The page of `record` (which must have one) as a grid:
//   NAME: WIDTHxROWS page, N updates[, after WHERE: C cells changed]
//   a column ruler (tens, then units), a frame of '+', '-' and '|',
//   each row behind its number.
// With `bMarkChanges`, the cells the last insert changed are shown in
// inverse video on a terminal, else by '^' in a line under their row.
// `strWhere` names the insert in the heading; empty for none.
void WritePageGrid(COutput& output, const CReplayedRecord& record, bool bMarkChanges,
                   const std::string& strWhere);

// One line of JSON for the page of `record` (see pages.schema.json).
void WritePageJson(COutput& output, const CReplayedRecord& record, bool bMarkChanges,
                   const std::string& strWhere);

// "NAME: N fields, M updates", then "    FIELD (FID n) = [value]" per field.
void WriteRecordText(COutput& output, const CReplayedRecord& record);
// One line of JSON for `record` (see records.schema.json).
void WriteRecordJson(COutput& output, const CReplayedRecord& record);

#endif  // VELLINE_TOOLS_MESSAGES_PAGE_GRID_H_
