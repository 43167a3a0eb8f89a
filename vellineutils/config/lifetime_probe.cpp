// A module that the lifetime test loads and unloads: it pulls the shared
// library in with it, fills both holders and attaches a notifier that counts
// its calls into the test's counter.
#include <vellineutils/vellineutils.h>

namespace {

class CCountingNotifier : public CAppendixPConfigurationNotifier {
 public:
  void OnFieldAdded(const std::string&) override { ++*m_pnCalls; }
  void OnFieldRemoved(const std::string&) override { ++*m_pnCalls; }
  int* m_pnCalls = nullptr;
};

CCountingNotifier s_notifier;

}  // namespace

extern "C" __attribute__((visibility("default"))) void ProbeHoldBoth(const char* szDirectory,
                                                                     int* pnNotifierCalls,
                                                                     void** ppAppendixA,
                                                                     void** ppAppendixP) {
  CMarketDataConfigurationFile::Setup(szDirectory);
  *ppAppendixA = norv::NorvSingleton<CAppendixA>::Instance();
  CAppendixP* pAppendixP = norv::NorvSingleton<CAppendixP>::Instance();
  *ppAppendixP = pAppendixP;
  s_notifier.m_pnCalls = pnNotifierCalls;
  pAppendixP->SetNotifier(&s_notifier);
}
