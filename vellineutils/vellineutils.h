// The whole public interface of the library in one include.
//
// Threads: lookups, parsers, different decoders and checkers, validators, the sanitizer
// and logging may run on many threads at once; Setup, UseCustomFileName, the
// first Instance() and every DestroyInstance() of a holder, AddItem, re-reading
// appendix_p, SetNotifier and SetCalendarClock run while no other thread uses
// the library. Each header states its part; README.md ("Threads") has it all.
#ifndef VELLINEUTILS_VELLINEUTILS_H_
#define VELLINEUTILS_VELLINEUTILS_H_

#include "vellineutils/check/insert_checker.h"
#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/dictionary/field_names.h"
#include "vellineutils/feed/field_value.h"
#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/insert_format.h"
#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/feed/printable.h"
#include "vellineutils/feed/protocol_log.h"
#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/norv/log_sink.h"
#include "vellineutils/norv/singleton.h"
#include "vellineutils/page/page_image.h"
#include "vellineutils/page/page_row_update.h"
#include "vellineutils/page/record_image.h"
#include "vellineutils/page/sanitize_quarn_row.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/partial/appendix_p_configuration_notifier.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/version.h"

#endif  // VELLINEUTILS_VELLINEUTILS_H_
