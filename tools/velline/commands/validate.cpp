// velline validate: the verdict on one value, as check would give it.
#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "cli/field_key.h"
#include "io/output.h"
#include "messages/value_verdict.h"

namespace {

struct CValidateArgs {
  std::vector<std::string> m_vecArgs;  // FIELD VALUE, or VALUE with --type
  std::string m_strType;
};

// The value against a type alone: IsValidValue's verdict.
int ValidateByType(CToolContext& context, const std::string& strTypeName,
                   const std::string& strValue) {
  const EAppendix_AType eType = ParseTypeName(strTypeName);
  const CValueVerdict verdict = JudgeValue(context, strValue, eType);
  COutput& output = StandardOutput();
  if (context.m_bQuiet) return verdict.m_bValid ? c_nExitOk : c_nExitFound;
  output << TypeName(eType) << " value [" << Printable(strValue)
         << "]: " << (verdict.m_bValid ? "valid" : "invalid") << ", code " << verdict.m_nCode
         << '\n';
  for (const std::string& strLine : verdict.m_vecExplanation) {
    output << "  " << Printable(strLine) << '\n';
  }
  return verdict.m_bValid ? c_nExitOk : c_nExitFound;
}

// The value as a field's: its type, its length and, for a page field, the
// sanitizer, as check judges a value in a message.
int ValidateForField(CToolContext& context, const std::string& strField,
                     const std::string& strValue) {
  const CAppendixA& dictionary = context.Dictionary();
  const Appendix_AItem* pItem = FindField(dictionary, strField);
  if (!pItem) throw CToolError(Printable(strField) + ": not in the dictionary");
  std::vector<CFinding> vecFindings;
  JudgeFieldValue(context, dictionary, *pItem, strValue, 0, true, "the value", "unnamed",
                  vecFindings);
  if (context.m_bQuiet) return vecFindings.empty() ? c_nExitOk : c_nExitFound;
  int nCode = 0;
  for (const CFinding& finding : vecFindings) {
    if (finding.m_bHasCode) nCode = finding.m_nCode;
  }
  COutput& output = StandardOutput();
  output << pItem->strName << " (FID " << pItem->nFid << ", " << TypeName(pItem->eFieldType)
         << ") value [" << Printable(strValue) << "]: " << (vecFindings.empty() ? "valid" : "invalid")
         << ", code " << nCode << '\n';
  for (const CFinding& finding : vecFindings) {
    output << "  " << finding.m_strText;
    if (!finding.m_strExplanation.empty()) output << ": " << Printable(finding.m_strExplanation);
    output << '\n';
  }
  return vecFindings.empty() ? c_nExitOk : c_nExitFound;
}

int RunValidate(CToolContext& context, const CValidateArgs& args) {
  const bool bByType = !args.m_strType.empty();
  if (args.m_vecArgs.size() != (bByType ? 1u : 2u)) {
    throw CToolError("validate takes FIELD VALUE, or --type TYPE VALUE");
  }
  ExplainEveryRejection();
  if (bByType) return ValidateByType(context, args.m_strType, args.m_vecArgs[0]);
  return ValidateForField(context, args.m_vecArgs[0], args.m_vecArgs[1]);
}

}  // namespace

CommandRunner AddValidateCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "validate",
      "Check one value as check judges it in a message: against its field's type, length and, "
      "for a page field, the page character set; or with --type against a type alone (exit "
      "status 0 valid, 1 invalid)");
  auto pArgs = std::make_shared<CValidateArgs>();
  pCommand->add_option("args", pArgs->m_vecArgs,
                       "FIELD VALUE, or VALUE with --type; put -- before a value that begins "
                       "with -")
      ->required();
  pCommand->add_option("--type", pArgs->m_strType,
                       "Judge by this type alone: ALPHANUMERIC, INTEGER, PRICE, DATE, TIME, "
                       "TIME_SECONDS or ENUMERATED");
  AddDirectoryOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  AddQuietOption(*pCommand, context);
  return [&context, pArgs] { return RunValidate(context, *pArgs); };
}
