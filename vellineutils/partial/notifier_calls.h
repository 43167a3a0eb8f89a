// Which partial-update lists are calling their notifier on this thread, so
// that a reading of a list started from inside one of those calls (which
// would change the set under the call) is refused rather than undefined.
#ifndef VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_
#define VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_

#include "vellineutils/config/refused_reading.h"

class CAppendixP;

namespace vu_partial {

// True while a notifier call of `list` runs on this thread, also when calls
// of other lists run inside it.
bool IsInNotifierCall(const CAppendixP& list);

// Marks a notifier call of `list` on this thread for its lifetime: every
// reading of the list raises std::logic_error meanwhile.
class CNotifierCall {
 public:
  explicit CNotifierCall(const CAppendixP& list);

 private:
  vu_config::CRefusedReading m_refusal;
};

}  // namespace vu_partial

#endif  // VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_
