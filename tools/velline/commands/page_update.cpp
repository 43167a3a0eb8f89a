// velline page-update: the one insert that turns one page image into
// another with the fewest bytes.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/control_bytes.h"
#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/input_stream.h"
#include "io/output.h"
#include "messages/insert_writer.h"

namespace {

// A page is 14 rows of 64 columns; row n is the field ROW64_n.
constexpr std::size_t c_nPageRows = 14;
constexpr std::size_t c_nPageColumns = 64;

struct CPageUpdateArgs {
  std::string m_strPage;
  std::string m_strOld;
  std::string m_strNew;
  bool m_bHex = false;
  CControlBytes m_controlBytes;
};

// The bytes of a line of a page image that are kept: far more than a row,
// so that an over-long row is told with its length, in bounded memory.
constexpr std::size_t c_nLineBytesKept = 64 * 1024;

// The rows of a page image, one a line: sanitized (with a note on standard
// error for each row that the sanitizer changed), a shorter line filled
// with spaces to 64 columns, missing lines rows of spaces. Throws
// CToolError for a file that cannot be read, a line over 64 characters and
// more than 14 lines.
std::vector<std::string> ReadPage(const std::string& strFile, const std::string& strPage) {
  CInputStream stream(strFile);
  if (!stream.IsOpen()) throw CToolError(strFile + ": " + stream.Error());
  std::vector<std::string> vecRows;
  const bool bRead =
      ForEachLine(stream, c_nLineBytesKept, [&](std::string_view line, std::size_t nLength, bool) {
        std::string strLine(line);
        if (nLength == line.size() && !strLine.empty() && strLine.back() == '\r') {
          strLine.pop_back();
          --nLength;
        }
        const std::string strWhere = stream.Name() + ":" + std::to_string(vecRows.size() + 1);
        if (vecRows.size() == c_nPageRows) {
          throw CToolError(strWhere + ": a page has no more than " + std::to_string(c_nPageRows) +
                           " rows");
        }
        if (nLength > c_nPageColumns) {
          throw CToolError(strWhere + ": a row of " + Counted(nLength, "character") +
                           ", over the " + std::to_string(c_nPageColumns) + " of a page row");
        }
        const std::string strBefore = strLine;
        if (CSanitizeQuarnRow()(strLine, strPage)) {
          std::fprintf(stderr, "velline: %s: the sanitizer changed the row: [%s] becomes [%s]\n",
                       strWhere.c_str(), Printable(strBefore).c_str(), Printable(strLine).c_str());
        }
        vecRows.push_back(strLine + std::string(c_nPageColumns - strLine.size(), ' '));
      });
  if (!bRead) throw CToolError(stream.Name() + ": " + stream.Error());
  vecRows.resize(c_nPageRows, std::string(c_nPageColumns, ' '));
  return vecRows;
}

const unsigned char* BytesOf(const std::string& strBytes) {
  return reinterpret_cast<const unsigned char*>(strBytes.data());
}

// Adds the cheapest update of one row; false when the row is unchanged.
bool AddRowUpdate(const std::string& strField, const std::string& strOld, const std::string& strNew,
                  bool bPiecesAllowed, CKestVellineEncoder& encoder) {
  CPageRowUpdate update;
  const std::uint32_t nColumns = static_cast<std::uint32_t>(c_nPageColumns);
  switch (update.Choose(encoder, BytesOf(strOld), nColumns, BytesOf(strNew), nColumns,
                        bPiecesAllowed)) {
    case CPageRowUpdate::eUnchanged:
      return false;
    case CPageRowUpdate::eFullRow:
      if (!encoder.AddFieldValue(strField, BytesOf(strNew), nColumns)) break;
      return true;
    case CPageRowUpdate::ePieces: {
      std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
      update.GetEncoderPieces(BytesOf(strNew), vecPieces);
      if (!encoder.AddFieldPartialUpdate(strField, vecPieces.data(),
                                         static_cast<std::uint32_t>(vecPieces.size()))) {
        break;
      }
      return true;
    }
  }
  throw CToolError(std::string("cannot be encoded: ") + encoder.GetRefusalText());
}

int RunPageUpdate(CToolContext& context, const CPageUpdateArgs& args) {
  // Each row that the sanitizer changes is told below; its warning about
  // the page only with -v, as check and decode give it.
  context.RouteLibraryLog(norv::ELogLevel::eError);
  const CAppendixP& partialList = context.PartialList();
  const std::vector<std::string> vecOld = ReadPage(args.m_strOld, args.m_strPage);
  const std::vector<std::string> vecNew = ReadPage(args.m_strNew, args.m_strPage);
  CKestVellineEncoder encoder(args.m_controlBytes.MakeParser());
  if (!encoder.BeginInsert(args.m_strPage)) {
    throw CToolError(std::string("--page: ") + encoder.GetRefusalText());
  }
  bool bAnyRow = false;
  for (std::size_t n = 1; n <= c_nPageRows; ++n) {
    const std::string strField = "ROW64_" + std::to_string(n);
    bAnyRow = AddRowUpdate(strField, vecOld[n - 1], vecNew[n - 1], partialList.IsPartial(strField),
                           encoder) ||
              bAnyRow;
  }
  // Equal pages need no insert.
  if (!bAnyRow) return c_nExitOk;
  encoder.EndInsert();
  if (!args.m_bHex) StandardOutput().UseBinary();
  WriteInsert(encoder, args.m_bHex);
  return c_nExitOk;
}

}  // namespace

CommandRunner AddPageUpdateCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "page-update",
      "Write the one insert for page NAME that turns page image OLD into NEW with the fewest "
      "bytes: unchanged rows left out, rows that appendix_p names sent in pieces where that is "
      "cheaper, the others whole. A page image is a text file of up to 14 rows (row n is field "
      "ROW64_n) of up to 64 characters, shorter rows filled with spaces; every row passes the "
      "page row sanitizer first. Equal pages write nothing");
  auto pArgs = std::make_shared<CPageUpdateArgs>();
  pCommand->add_option("--page", pArgs->m_strPage, "The page's name: the insert's header")
      ->required();
  pCommand->add_option("old", pArgs->m_strOld, "The page image that the receivers hold")
      ->required();
  pCommand->add_option("new", pArgs->m_strNew, "The page image to turn it into")->required();
  pCommand->add_flag("--hex", pArgs->m_bHex,
                     "Write the message as one line of hexadecimal text instead of its bytes");
  AddControlByteOptions(*pCommand, pArgs->m_controlBytes);
  return [&context, pArgs] { return RunPageUpdate(context, *pArgs); };
}
