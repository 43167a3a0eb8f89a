// velline encode: insert messages built from JSON lines in the shape that
// `velline decode --json` writes, one message per line, as bytes or
// hexadecimal text.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "cli/control_bytes.h"
#include "messages/json_insert_encoder.h"
#include "messages/insert_judgement.h"
#include "messages/json_insert_reader.h"
#include "messages/insert_writer.h"
#include "io/output.h"
#include "io/source_files.h"
#include "messages/value_verdict.h"

namespace {

struct CEncodeArgs {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  bool m_bHex = false;
  bool m_bNoCheck = false;
  CControlBytes m_controlBytes;
};

class CLineEncoder {
 public:
  CLineEncoder(CToolContext& context, const CEncodeArgs& args)
      : m_context(context), m_args(args), m_encoder(args.m_controlBytes.MakeParser()) {}

  // Encodes line `nLine` of `strSource` into one message; a blank line is
  // skipped.
  void Line(const std::string& strSource, std::size_t nLine, std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
    EncodeLine(strSource + ":" + std::to_string(nLine), line);
  }

  bool AnyProblem() const { return m_bAnyProblem; }

 private:
  void EncodeLine(const std::string& strWhere, std::string_view line) {
    const std::string strBad = ReadInsertJson(line, m_insert);
    if (!strBad.empty()) {
      m_context.ReportInputError(strWhere + ": " + strBad);
      return;
    }
    const std::string strRefusal = EncodeInsert(m_insert, m_encoder);
    if (!strRefusal.empty()) {
      m_context.ReportInputError(strWhere + ": cannot be encoded: " + strRefusal);
      return;
    }
    if (!m_args.m_bNoCheck) {
      for (const std::string& strProblem : JudgeInsert(m_context, m_insert)) {
        std::fprintf(stderr, "velline: %s: %s\n", strWhere.c_str(), strProblem.c_str());
        m_bAnyProblem = true;
      }
    }
    WriteInsert(m_encoder, m_args.m_bHex);
  }

  CToolContext& m_context;
  const CEncodeArgs& m_args;
  CKestVellineEncoder m_encoder;
  CInsertJson m_insert;
  bool m_bAnyProblem = false;
};

int RunEncode(CToolContext& context, const CEncodeArgs& args) {
  if (!args.m_bHex) StandardOutput().UseBinary();
  if (!args.m_bNoCheck) ExplainEveryRejection();
  CLineEncoder encoder(context, args);
  ForEachSourceLine(context, args.m_vecSources,
                    [&encoder](const std::string& strSource, std::size_t nLine,
                               std::string_view line, bool) {
                      encoder.Line(strSource, nLine, line);
                    });
  return encoder.AnyProblem() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddEncodeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "encode",
      "Write insert messages from JSON lines in the shape that decode --json writes, one "
      "message per line; each field is judged as check judges it (exit status 1 for a "
      "problem, the message still written; 2 for a line that cannot be encoded, not written)");
  auto pArgs = std::make_shared<CEncodeArgs>();
  pCommand->add_option("inputs", pArgs->m_vecSources,
                       "Files of JSON lines, read in turn; - or none for standard input");
  pCommand->add_flag("--hex", pArgs->m_bHex,
                     "Write each message as one line of hexadecimal text instead of its bytes");
  pCommand->add_flag("--no-check", pArgs->m_bNoCheck,
                     "Do not judge the fields (no market data directory is needed)");
  AddControlByteOptions(*pCommand, pArgs->m_controlBytes);
  AddDirectoryOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  return [&context, pArgs] { return RunEncode(context, *pArgs); };
}
