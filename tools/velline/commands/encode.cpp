// velline encode: insert messages built from JSON values in the shape that
// `velline decode --json` writes, one message per value (a line each, or
// spread over lines), as bytes or hexadecimal text.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/control_bytes.h"
#include "cli/field_key.h"
#include "cli/source_files.h"
#include "commands/commands.h"
#include "io/output.h"
#include "messages/insert_writer.h"
#include "messages/json_insert_encoder.h"
#include "messages/json_insert_reader.h"
#include "messages/json_value_stream.h"

namespace {

struct CEncodeArgs {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  bool m_bHex = false;
  bool m_bNoCheck = false;
  bool m_bAllowIncomplete = false;
  CControlBytes m_controlBytes;
};

class CLineEncoder {
 public:
  CLineEncoder(CToolContext& context, const CEncodeArgs& args)
      : m_context(context), m_args(args), m_encoder(args.m_controlBytes.MakeParser()) {}

  // Encodes the value that begins on line `nLine` of `strSource` into one
  // message.
  void Value(const std::string& strSource, std::size_t nLine, std::string_view value) {
    EncodeLine(strSource + ":" + std::to_string(nLine), value);
  }

  bool AnyProblem() const { return m_bAnyProblem; }

 private:
  void EncodeLine(const std::string& strWhere, std::string_view line) {
    const std::string strBad = ReadInsertJson(line, m_insert, m_args.m_bAllowIncomplete);
    if (!strBad.empty()) {
      m_context.ReportInputError(strWhere + ": " + strBad);
      return;
    }
    const std::string strRefusal = EncodeInsert(m_insert, m_encoder);
    if (!strRefusal.empty()) {
      m_context.ReportInputError(strWhere + ": cannot be encoded: " + strRefusal);
      return;
    }
    if (!m_args.m_bNoCheck) ReportProblems(strWhere);
    WriteInsert(m_encoder, m_args.m_bHex);
  }

  // "velline: WHERE: field 2 (BID): TEXT[, code N][: EXPLANATION]" for each
  // problem that the checker found, escaped and cut as check writes it.
  void ReportProblems(const std::string& strWhere) {
    CheckInsert(m_insert, Checker());
    for (const CCheckProblem& problem : m_pChecker->GetProblems()) {
      std::string strText = FieldPlace(problem.nField, problem.strId) + ": " + problem.strText;
      if (problem.bHasCode) strText += ", code " + std::to_string(problem.nCode);
      if (!problem.strExplanation.empty()) {
        strText += ": " + PrintableTextCut(problem.strExplanation);
      }
      std::fprintf(stderr, "velline: %s: %s\n", strWhere.c_str(), strText.c_str());
      m_bAnyProblem = true;
    }
  }

  // Made on first use: the files are read only once a message is judged.
  CInsertChecker& Checker() {
    if (m_pChecker) return *m_pChecker;
    // The dictionary is read before the list, as by every command.
    const CAppendixA& dictionary = m_context.Dictionary();
    m_pChecker = std::make_unique<CInsertChecker>(dictionary, m_context.PartialList());
    // Verbose, the sanitizer's warnings are shown as sanitizing would log them.
    m_pChecker->SetSanitizerWarnings(m_context.m_bVerbose);
    return *m_pChecker;
  }

  CToolContext& m_context;
  const CEncodeArgs& m_args;
  CKestVellineEncoder m_encoder;
  std::unique_ptr<CInsertChecker> m_pChecker;  // null until a message is judged
  CInsertJson m_insert;
  bool m_bAnyProblem = false;
};

int RunEncode(CToolContext& context, const CEncodeArgs& args) {
  if (!args.m_bHex) StandardOutput().UseBinary();
  CLineEncoder encoder(context, args);
  std::string strSource;
  CJsonValueStream values(
      [&](std::string_view value, std::size_t nLine) { encoder.Value(strSource, nLine, value); });
  ForEachSourceLine(
      context, args.m_vecSources,
      [&](const std::string& strName, std::size_t nLine, std::string_view line, bool) {
        if (strName != strSource || nLine == 1) {
          values.Finish();
          strSource = strName;
        }
        values.Line(line, nLine);
      });
  values.Finish();
  return encoder.AnyProblem() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddEncodeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "encode",
      "Write insert messages from JSON in the shape that decode --json writes, one message "
      "per value (one a line, or spread over lines as jq . prints them); each field is judged as check judges it (exit status 1 for a "
      "problem, the message still written; 2 for a line that cannot be encoded, not written)");
  auto pArgs = std::make_shared<CEncodeArgs>();
  pCommand->add_option("inputs", pArgs->m_vecSources,
                       "Files of JSON lines, read in turn; - or none for standard input");
  pCommand->add_flag("--hex", pArgs->m_bHex,
                     "Write each message as one line of hexadecimal text instead of its bytes");
  pCommand->add_flag("--allow-incomplete", pArgs->m_bAllowIncomplete,
                     "Encode a message that decode found cut short or broken (\"complete\" false "
                     "or an \"error\"), with the fields it read");
  pCommand->add_flag("--no-check", pArgs->m_bNoCheck,
                     "Do not judge the fields (no market data directory is needed)");
  AddControlByteOptions(*pCommand, pArgs->m_controlBytes);
  return [&context, pArgs] { return RunEncode(context, *pArgs); };
}
