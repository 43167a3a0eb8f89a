// The C interface: the partial-update field list and its notifier.
#include <string>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/partial/appendix_p.h"
#include "vellineutils/partial/appendix_p_configuration_notifier.h"
#include "vellineutils/partial/notifier_calls.h"

// A notifier that forwards to the C callbacks.
struct vu_notifier final : CAppendixPConfigurationNotifier {
  // Both callbacks and the user pointer are stored as given, with no check here. A null callback
  // is allowed, because Call skips it, so a host can listen for additions only, or removals only.
  vu_notifier(vu_field_name_callback fnAdded, vu_field_name_callback fnRemoved, void* pUserData)
      : m_fnAdded(fnAdded), m_fnRemoved(fnRemoved), m_pUserData(pUserData) {}
  ~vu_notifier() = default;

  void OnFieldAdded(const std::string& strField) override { Call(m_fnAdded, strField); }
  void OnFieldRemoved(const std::string& strField) override { Call(m_fnRemoved, strField); }

 private:
  // The name goes out as a pointer and a length into the caller's string, so a callback that wants
  // to keep it should copy the bytes.
  void Call(vu_field_name_callback fn, const std::string& strField) const {
    if (fn) fn(m_pUserData, strField.data(), strField.size());
  }

  vu_field_name_callback m_fnAdded;
  vu_field_name_callback m_fnRemoved;
  void* m_pUserData;
};

namespace {

// The C handle is the CAppendixP object itself under an opaque type, so these two casts are the
// way back to it. A handle must come from vu_partial_list_instance for them to hold.
CAppendixP* List(vu_partial_list* pList) { return reinterpret_cast<CAppendixP*>(pList); }
const CAppendixP* List(const vu_partial_list* pList) {
  return reinterpret_cast<const CAppendixP*>(pList);
}

}  // namespace

extern "C" {

vu_status vu_partial_list_instance(vu_partial_list** ppList, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppList, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    return vu::InstanceWithReading<CAppendixP>(VU_FILE_PARTIAL_LIST, ppList, pError);
  });
}

void vu_partial_list_destroy_instance(void) { norv::NorvSingleton<CAppendixP>::DestroyInstance(); }

vu_status vu_partial_list_is_partial(const vu_partial_list* pList, const char* pName,
                                     size_t nLength, int* pPartial, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strName;
    if (!vu::Require(pList && pPartial, pError, "list or result pointer is null") ||
        !vu::ToString(pName, nLength, strName, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pPartial = vu::ToInt(List(pList)->IsPartial(strName));
    return vu::Succeed(pError);
  });
}

vu_status vu_partial_list_parse_file(vu_partial_list* pList, int* pRead, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pList && pRead, pError, "list or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    // This test has to come before ParseFile: a callback that asks for a new read gets
    // VU_ERROR_STATE, and *pRead keeps its old value.
    if (vu_partial::IsInNotifierCall(*List(pList))) {
      return vu::Fail(pError, VU_ERROR_STATE,
                      "the list cannot be read from inside a call of its notifier");
    }
    *pRead = vu::ToInt(List(pList)->ParseFile());
    // A read that fails is told through *pRead, not through the status: the call still ends in
    // Succeed, so callers must look at both.
    vu::ReportReading(VU_FILE_PARTIAL_LIST, List(pList)->GetLastReading(), nullptr);
    return vu::Succeed(pError);
  });
}

vu_status vu_partial_list_for_each(const vu_partial_list* pList, vu_partial_field_visitor fnVisitor,
                                   void* pUserData, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pList && fnVisitor, pError, "list or visitor is null")) {
      return VU_ERROR_ARGUMENT;
    }
    // A non-zero answer from the visitor ends the walk early and still counts as success. The
    // iterator stays live while the visitor runs, so the visitor should leave the list unchanged.
    for (auto it = List(pList)->Begin(); it != List(pList)->End(); ++it) {
      if (fnVisitor(pUserData, it->first.data(), it->first.size(), it->second) != 0) break;
    }
    return vu::Succeed(pError);
  });
}

// The new object belongs to the caller, who frees it with vu_notifier_destroy.
vu_status vu_notifier_create(vu_field_name_callback fnAdded, vu_field_name_callback fnRemoved,
                             void* pUserData, vu_notifier** ppNotifier, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppNotifier, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    *ppNotifier = new vu_notifier(fnAdded, fnRemoved, pUserData);
    return vu::Succeed(pError);
  });
}

void vu_notifier_destroy(vu_notifier* pNotifier) { delete pNotifier; }

// Only the list is required; a null notifier is handed on to SetNotifier. vu_notifier_destroy
// deletes the object without telling any list, so take a notifier off its list before destroying
// it.
vu_status vu_partial_list_set_notifier(vu_partial_list* pList, vu_notifier* pNotifier,
                                       vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pList, pError, "list pointer is null")) return VU_ERROR_ARGUMENT;
    List(pList)->SetNotifier(pNotifier);
    return vu::Succeed(pError);
  });
}

}  // extern "C"
