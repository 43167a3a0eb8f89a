// A first contribution client in C++: looks a field up, validates values,
// encodes an insert, checks it, decodes it and sanitizes a page row.
//   first_client MARKET_DATA_DIR
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <vellineutils/vellineutils.h>

namespace {

void Validate(const std::string& strValue, EAppendix_AType eType) {
  int nCode = 0;
  std::vector<std::string> vecExplanation;  // given to us, not logged
  if (IsValidValue(strValue, eType, nCode, vecExplanation)) {
    std::cout << "[" << strValue << "] for BID: valid\n";
  } else {
    std::cout << "[" << strValue << "] for BID: " << nCode << ", " << vecExplanation.front()
              << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CMarketDataConfigurationFile::Setup(argc > 1 ? argv[1] : "/srv/marketdata");
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();

  // Look up.
  const Appendix_AItem* pBid = pDictionary->GetItem("BID");
  if (!pBid) {
    std::cerr << "no BID in the dictionary\n";
    return 1;
  }
  std::cout << "BID: FID " << pBid->nFid << ", type " << pBid->eFieldType << ", length "
            << pBid->nFieldLength << "\n";

  // Validate.
  Validate("101 1/4", pBid->eFieldType);
  Validate("101.25", pBid->eFieldType);

  // Encode, in the usual dialect of the page feeds.
  const CVellineParser parser;
  CKestVellineEncoder encoder(parser);
  const CKestVellineEncoder::PartialUpdatePiece piece = {
      5, reinterpret_cast<const unsigned char*>("RATES"), 5};
  // Each call tells whether the format took what it was given.
  const bool bWritten = encoder.BeginInsert("QUOTE.A") && encoder.AddFieldValue("BID", "101 1/4") &&
                        encoder.AddFieldValue("9999", "X") &&
                        encoder.AddFieldPartialUpdate("ROW64_3", &piece, 1) && encoder.EndInsert();
  if (!bWritten) {
    std::cerr << "refused: " << encoder.GetRefusalText() << "\n";
    return 1;
  }
  const std::vector<unsigned char> vecMessage(encoder.GetData(),
                                              encoder.GetData() + encoder.GetLength());
  std::cout << "encoded QUOTE.A: " << vecMessage.size() << " bytes\n";

  // Check, as velline check does.
  CInsertChecker checker;
  checker.CheckInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), parser);
  for (const CCheckProblem& problem : checker.GetProblems()) {
    std::cout << "problem: field " << problem.nField << " " << problem.strId << " "
              << CheckKindName(problem.eKind) << ": " << problem.strText << "\n";
  }

  // Decode: a for loop over the fields of the message, no class to derive.
  insert_format::CInsertReader reader(vecMessage.data(), vecMessage.size());
  insert_format::CFieldValue value;  // keeps its buffers from field to field
  std::cout << "decoded " << reader.Header() << "\n";
  for (const insert_format::SInsertField& field : reader) {
    value.Read(field, parser);  // repeat sequences expanded, pieces found
    std::cout << "  " << field.id << " =";
    if (value.Kind() == insert_format::CFieldValue::eValue) std::cout << " " << value.Value();
    for (const insert_format::SFieldPiece& piece : value.Pieces()) {
      std::cout << " [" << piece.nPosition << ": " << piece.data << "]";
    }
    std::cout << "\n";
  }

  // Sanitize a row of a 64x14 page.
  std::string strPageRow = "Rates are {indicative}";
  const bool bChanged = CSanitizeQuarnRow()(strPageRow, "PAGE.SAMPLE");
  std::cout << "sanitized: " << strPageRow << (bChanged ? " (changed)" : "") << "\n";
  return 0;
}
