// Uses the installed library through its umbrella header; exits non-zero when
// an answer is not the expected one.
#include <cstdio>
#include <string>

#include <vellineutils/vellineutils.h>

namespace {

int g_nFailures = 0;

void Expect(bool bOk, const char* szWhat) {
  if (!bOk) {
    std::fprintf(stderr, "consumer: %s failed\n", szWhat);
    ++g_nFailures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
  CMarketDataConfigurationFile::Setup(argv[1]);
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  if (pDictionary->begin() == pDictionary->end()) {
    std::fprintf(stderr, "consumer: no fields in %s\n", pDictionary->GetPathName().c_str());
    return 1;
  }
  const std::int32_t nFid = pDictionary->begin()->first;
  const std::string strName = pDictionary->LookupName(nFid);
  Expect(pDictionary->LookupFid(strName, true) == nFid, "LookupFid");
  Expect(pDictionary->LookupFidStr(strName.c_str(), true) == std::to_string(nFid), "LookupFidStr");
  Expect(pDictionary->GetItem(strName) == pDictionary->GetItem(nFid), "GetItem");
  Expect(pDictionary->FieldExists(nFid), "FieldExists");
  Expect(pDictionary->LookupType("NO SUCH FIELD") == eUndefinedType, "LookupType");
  const CAppendixP* pPartial = norv::NorvSingleton<CAppendixP>::Instance();
  Expect(pPartial->Begin() != pPartial->End() && pPartial->IsPartial(pPartial->Begin()->first),
         "IsPartial");
  norv::NorvSingleton<CAppendixP>::DestroyInstance();
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
  return g_nFailures == 0 ? 0 : 1;
}
