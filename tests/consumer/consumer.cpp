// Uses the installed library through its umbrella header; exits non-zero when
// an answer is not the expected one.
#include <cstdio>
#include <string>

#include <vellineutils/vellineutils.h>

// The library's headers leave the client's language standard alone (and
// raise it to C++17 where the client asks for less).
static_assert(__cplusplus == VELLINE_EXPECTED_CPLUSPLUS, "the consumer's language standard");

// The umbrella header gives the version of the installed package.
static_assert(VELLINEUTILS_VERSION_MAJOR >= 1 && VELLINEUTILS_VERSION_MINOR >= 0 &&
                  VELLINEUTILS_VERSION_PATCH >= 0,
              "version numbers");

namespace {

// Expect adds to this count and carries on, so one run reports every failed expectation before
// main chooses the exit code.
int g_nFailures = 0;

void Expect(bool bOk, const char* szWhat) {
  if (!bOk) {
    std::fprintf(stderr, "consumer: %s failed\n", szWhat);
    ++g_nFailures;
  }
}

// Counts the fields of one insert; deriving across the library boundary needs
// the decoder's vtable and type information exported.
class CCountingDecoder : public CKestVellineDecoder {
 public:
  // ParseInsert reports what it finds through the overrides below, so m_nValues is up to date once
  // it returns. The length is narrowed to 32 bits, so the message has to be smaller than 4 GiB.
  bool Decode(const std::string& strMessage, const CVellineParser& parser) {
    return ParseInsert(reinterpret_cast<const unsigned char*>(strMessage.data()),
                       static_cast<std::uint32_t>(strMessage.size()), &parser);
  }
  // The count is not reset by Decode, so it adds up over all messages given to the same decoder.
  int m_nValues = 0;

 protected:
  void OnFieldId(const std::string&) override {}
  void OnFieldValue(const unsigned char*, std::uint32_t) override { ++m_nValues; }
  void OnFieldPartialUpdate(const unsigned char*, std::uint32_t, std::uint32_t) override {}
};

void UseFeedValidationAndPage() {
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  CCountingDecoder decoder;
  // Logging is enabled before the decode because the log read back afterwards describes that
  // message.
  decoder.EnableProtocolLogging(true);
  // The literals are split after \x1e and \x1f because the digits 25 and the letters ABC are hex
  // digits and would be absorbed into the escapes. The message has header HDR and one field, 25,
  // with value ABC, so exactly one value is counted.
  Expect(decoder.Decode("\x1dHDR\x1e"
                        "25\x1f"
                        "ABC\x1c",
                        parser) &&
             decoder.m_nValues == 1,
         "ParseInsert");
  Expect(std::string(decoder.GetProtocolLogs()) == "\r\n    25 = [ABC]", "GetProtocolLogs");
  int nCode = 0;
  Expect(!IsValidValue(std::string("12.5"), eInteger, nCode) && nCode == 408, "IsValidValue");
  Expect(IsValidDate(std::wstring(L"05 MAR 2024")), "IsValidDate");
  std::string strRow = "ab{";
  Expect(CSanitizeQuarnRow()(strRow, "PAGE") && strRow == "AB?", "CSanitizeQuarnRow");
}

}  // namespace

int main(int argc, char** argv) {
  // The market data directory is the one required argument.
  if (argc != 2) return 2;
  // The three version numbers joined with dots must equal both the header's version string and
  // VELLINE_PACKAGE_VERSION, which the build has to define.
  const std::string strVersion = std::to_string(VELLINEUTILS_VERSION_MAJOR) + "." +
                                 std::to_string(VELLINEUTILS_VERSION_MINOR) + "." +
                                 std::to_string(VELLINEUTILS_VERSION_PATCH);
  Expect(strVersion == VELLINEUTILS_VERSION_STRING &&
             strVersion == std::string(VELLINE_PACKAGE_VERSION),
         "VELLINEUTILS_VERSION_STRING");
  // An empty sink discards the library's log lines; it is set first so that it also covers the
  // setup.
  norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
  CMarketDataConfigurationFile::Setup(argv[1]);
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  // The checks below dereference begin(), so an empty dictionary has to end the run here.
  if (pDictionary->begin() == pDictionary->end()) {
    std::fprintf(stderr, "consumer: no fields in %s\n", pDictionary->GetPathName().c_str());
    return 1;
  }
  // The first entry serves as the sample, so no particular field is required of the data. Its FID
  // is turned into a name and back, and must come out unchanged.
  const std::int32_t nFid = pDictionary->begin()->first;
  const std::string strName = pDictionary->LookupName(nFid);
  Expect(pDictionary->LookupFid(strName, true) == nFid, "LookupFid");
  Expect(pDictionary->LookupFidStr(strName.c_str(), true) == std::to_string(nFid), "LookupFidStr");
  Expect(pDictionary->GetItem(strName) == pDictionary->GetItem(nFid), "GetItem");
  Expect(pDictionary->FieldExists(nFid), "FieldExists");
  Expect(pDictionary->LookupType("NO SUCH FIELD") == eUndefinedType, "LookupType");
  const CAppendixP* pPartial = norv::NorvSingleton<CAppendixP>::Instance();
  // The comparison with End() comes first, so Begin() is dereferenced only when there is an entry.
  Expect(pPartial->Begin() != pPartial->End() && pPartial->IsPartial(pPartial->Begin()->first),
         "IsPartial");
  // pPartial and pDictionary must not be used once their instances are destroyed. The remaining
  // checks run afterwards and use neither pointer.
  norv::NorvSingleton<CAppendixP>::DestroyInstance();
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
  UseFeedValidationAndPage();
  return g_nFailures == 0 ? 0 : 1;
}
