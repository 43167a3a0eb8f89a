// The first client over the C interface's C++ header, for a compiler other
// than the library's (Microsoft's): the same steps and the same output as
// first_client.cpp.
//   first_client_over_c MARKET_DATA_DIR
#include <iostream>
#include <string>

#include <vellineutils/vellineutils_c.hpp>

namespace {

void Validate(const std::string& strValue, int nType) {
  const vuc::SVerdict verdict = vuc::Validate(strValue, nType);  // logs nothing
  std::cout << "[" << strValue << "] for BID: ";
  // The verdict itself tests as true for a valid value; the code and the explanation are printed
  // only for a rejected one.
  if (verdict) {
    std::cout << "valid\n";
  } else {
    std::cout << verdict.nCode << ", " << verdict.strExplanation << "\n";
  }
}

}  // namespace

// The try block is the whole body of main, so a vuc::CError from any step ends in the one handler
// at the bottom. The locals are already destroyed by then, and the handler uses only the error.
int main(int argc, char** argv) try {
  vuc::Setup(argc > 1 ? argv[1] : "/srv/marketdata");
  const vuc::CDictionary dictionary = vuc::CDictionary::Instance();

  const auto bid = dictionary.Find("BID");
  // An unknown name gives an empty result, not an exception, so it is tested here before bid is
  // dereferenced.
  if (!bid) {
    std::cerr << "no BID in the dictionary\n";
    return 1;
  }
  std::cout << "BID: FID " << bid->nFid << ", type " << bid->nType << ", length " << bid->nLength
            << "\n";

  Validate("101 1/4", bid->nType);
  Validate("101.25", bid->nType);

  const vuc::CParser parser;  // the usual dialect
  // Declared after the parser it is built from, so it is destroyed before it; no explicit release
  // is needed.
  vuc::CEncoder encoder(parser);
  encoder.BeginInsert("QUOTE.A");
  encoder.AddFieldValue("BID", "101 1/4");
  encoder.AddFieldValue("9999", "X");
  // The outer braces are the list of pieces and the inner ones a single piece: position 5, text
  // RATES.
  encoder.AddFieldPartialUpdate("ROW64_3", {{5, "RATES"}});
  encoder.EndInsert();
  // Copies the bytes into a string of its own, which the checker and the decoder then read
  // independently of the encoder.
  const std::string strMessage(encoder.Data().Text());
  std::cout << "encoded QUOTE.A: " << strMessage.size() << " bytes\n";

  vuc::CChecker checker;
  checker.CheckInsert(parser, strMessage);
  for (const vuc::SProblem problem : checker.Problems()) {
    std::cout << "problem: field " << problem.nField << " " << problem.svId << " "
              << problem.svKindName << ": " << problem.svText << "\n";
  }

  // A named object, so that it outlives both loops, which walk messages, fields and pieces
  // obtained through it.
  vuc::CDecoder decoder;
  for (const vuc::CDecodedMessage message : decoder.Decode(parser, strMessage).Messages()) {
    std::cout << "decoded " << message.Header() << "\n";
    for (const vuc::CDecodedField field : message.Fields()) {
      std::cout << "  " << field.Id() << " =";
      if (field.Kind() == VU_FIELD_VALUE) std::cout << " " << field.Value().Text();
      for (const vuc::SDecodedPiece piece : field.Pieces()) {
        std::cout << " [" << piece.nPosition << ": " << piece.bytes.Text() << "]";
      }
      std::cout << "\n";
    }
  }

  std::string strPageRow = "Rates are {indicative}";
  // Rewrites strPageRow itself; the result only tells whether anything was changed.
  const bool bChanged = vuc::SanitizeQuarnRow(strPageRow, "PAGE.SAMPLE");
  std::cout << "sanitized: " << strPageRow << (bChanged ? " (changed)" : "") << "\n";
  return 0;
} catch (const vuc::CError& error) {
  std::cerr << "error " << error.Status() << ": " << error.what() << "\n";
  // The same status as for a missing BID; the message on the error stream tells the two apart.
  return 1;
}
