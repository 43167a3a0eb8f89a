// The interface through which the partial-update list tells its client which
// field names entered or left the list.
//
// Threads: called on the thread that reads the list or attaches the notifier;
// no other thread uses the list meanwhile, so never on two threads at once.
#ifndef VELLINEUTILS_PARTIAL_APPENDIX_P_CONFIGURATION_NOTIFIER_H_
#define VELLINEUTILS_PARTIAL_APPENDIX_P_CONFIGURATION_NOTIFIER_H_

#include <string>

#include "vellineutils/export.h"

// Derive from it and attach it (CAppendixP::SetNotifier) to hear the
// changes of the partial-update list.
class VELLINEUTILS_API CAppendixPConfigurationNotifier {
 public:
  // A notifier holds no state of its own: made, copied and assigned freely.
  CAppendixPConfigurationNotifier() = default;
  CAppendixPConfigurationNotifier(const CAppendixPConfigurationNotifier&) = default;
  CAppendixPConfigurationNotifier& operator=(const CAppendixPConfigurationNotifier&) = default;

  // A name entered the list during a reading (it is already in the set), or
  // was in it when this notifier was attached. Valid during the call only.
  virtual void OnFieldAdded(const std::string& strField) = 0;

  // A name is about to leave the list at the end of a reading (it is still in
  // the set). Valid during the call only.
  virtual void OnFieldRemoved(const std::string& strField) = 0;

 protected:
  // Not virtual: the list never owns or deletes a notifier.
  ~CAppendixPConfigurationNotifier() = default;
};

#endif  // VELLINEUTILS_PARTIAL_APPENDIX_P_CONFIGURATION_NOTIFIER_H_
