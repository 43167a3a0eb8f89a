// Which partial-update lists are calling their notifier on this thread, so
// that a reading of a list started from inside one of those calls (which
// would change the set under the call) is refused rather than undefined.
#ifndef VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_
#define VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_

class CAppendixP;

namespace vu_partial {

// True while a notifier call of `list` runs on this thread, also when calls
// of other lists run inside it.
bool IsInNotifierCall(const CAppendixP& list);

// Marks a notifier call of `list` on this thread for its lifetime.
class CNotifierCall {
 public:
  explicit CNotifierCall(const CAppendixP& list);
  ~CNotifierCall();
  CNotifierCall(const CNotifierCall&) = delete;
  CNotifierCall& operator=(const CNotifierCall&) = delete;

 private:
  friend bool IsInNotifierCall(const CAppendixP& list);
  const CAppendixP& m_list;
  const CNotifierCall* m_pOuter;  // the call this one runs inside, or null
};

}  // namespace vu_partial

#endif  // VELLINEUTILS_PARTIAL_NOTIFIER_CALLS_H_
