// A module that the lifetime tests load and unload: it pulls the shared
// library in with it, fills both holders and attaches a notifier that counts
// its calls into the test's counter.
#include <vellineutils/vellineutils.h>

#if defined(_WIN32)
#define VELLINE_PROBE_API extern "C" __declspec(dllexport)
#else
#define VELLINE_PROBE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

class CCountingNotifier : public CAppendixPConfigurationNotifier {
 public:
  void OnFieldAdded(const std::string&) override { ++*m_pnCalls; }
  void OnFieldRemoved(const std::string&) override { ++*m_pnCalls; }
  int* m_pnCalls = nullptr;
};

CCountingNotifier s_notifier;

}  // namespace

// Names the files that ProbeHoldBoth reads.
VELLINE_PROBE_API void ProbeNameFiles(const char* szFileA, const char* szFileP) {
  CAppendixA::UseCustomFileName(szFileA);
  CAppendixP::UseCustomFileName(szFileP);
}

VELLINE_PROBE_API void ProbeHoldBoth(const char* szDirectory, int* pnNotifierCalls,
                                     void** ppAppendixA, void** ppAppendixP) {
  CMarketDataConfigurationFile::Setup(szDirectory);
  *ppAppendixA = norv::NorvSingleton<CAppendixA>::Instance();
  CAppendixP* pAppendixP = norv::NorvSingleton<CAppendixP>::Instance();
  *ppAppendixP = pAppendixP;
  s_notifier.m_pnCalls = pnNotifierCalls;
  pAppendixP->SetNotifier(&s_notifier);
}
