// velline validate: the verdict on one value, as check would give it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"

namespace {

struct CValidateArgs {
  std::vector<std::string> m_vecArgs;         // FIELD VALUE, or VALUE with --type
  std::vector<std::string> m_vecAfterDashes;  // the arguments after --, which follow them
  std::string m_strType;
};

// The value against a type alone: IsValidValue's verdict, with every line
// of its explanation.
int ValidateByType(CToolContext& context, const std::string& strTypeName,
                   const std::string& strValue) {
  const EAppendix_AType eType = ParseTypeArgument(strTypeName);
  int nCode = 0;
  std::vector<std::string> vecExplanation;
  const bool bValid = IsValidValue(strValue, eType, nCode, vecExplanation);
  COutput& output = StandardOutput();
  if (context.m_bQuiet) return bValid ? c_nExitOk : c_nExitFound;
  output << TypeName(eType) << " value [" << Printable(strValue)
         << "]: " << (bValid ? "valid" : "invalid") << ", code " << nCode << '\n';
  for (const std::string& strLine : vecExplanation) {
    output << "  " << Printable(strLine) << '\n';
  }
  return bValid ? c_nExitOk : c_nExitFound;
}

// The value as a field's: its type, its length and, for a page field, the
// sanitizer, as check judges a value in a message.
int ValidateForField(CToolContext& context, const std::string& strField,
                     const std::string& strValue) {
  const CAppendixA& dictionary = context.Dictionary();
  const Appendix_AItem* pItem = FindFieldByKey(dictionary, strField);
  if (!pItem) throw CToolError(Printable(strField) + ": not in the dictionary");
  CInsertChecker checker(dictionary);  // a full value: the list is not asked
  // Verbose, the sanitizer's warnings are shown as sanitizing would log them.
  checker.SetSanitizerWarnings(context.m_bVerbose);
  checker.BeginInsert("unnamed");
  checker.AddFieldValue(strField, reinterpret_cast<const unsigned char*>(strValue.data()),
                        static_cast<std::uint32_t>(strValue.size()));
  const std::vector<CCheckProblem>& vecProblems = checker.GetProblems();
  if (context.m_bQuiet) return vecProblems.empty() ? c_nExitOk : c_nExitFound;
  int nCode = 0;
  for (const CCheckProblem& problem : vecProblems) {
    if (problem.bHasCode) nCode = problem.nCode;
  }
  COutput& output = StandardOutput();
  output << pItem->strName << " (FID " << pItem->nFid << ", " << TypeName(pItem->eFieldType)
         << ") value [" << Printable(strValue)
         << "]: " << (vecProblems.empty() ? "valid" : "invalid") << ", code " << nCode << '\n';
  for (const CCheckProblem& problem : vecProblems) {
    output << "  " << problem.strText;
    if (!problem.strExplanation.empty()) output << ": " << problem.strExplanation;
    output << '\n';
  }
  return vecProblems.empty() ? c_nExitOk : c_nExitFound;
}

int RunValidate(CToolContext& context, CValidateArgs& args) {
  args.m_vecArgs.insert(args.m_vecArgs.end(), args.m_vecAfterDashes.begin(),
                        args.m_vecAfterDashes.end());
  const bool bByType = !args.m_strType.empty();
  if (args.m_vecArgs.size() != (bByType ? 1u : 2u)) {
    throw CToolError("validate takes FIELD VALUE, or --type TYPE VALUE");
  }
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
                       "with -");
  AddAfterDashesOption(*pCommand, pArgs->m_vecAfterDashes);
  pCommand->add_option("--type", pArgs->m_strType,
                       "Judge by this type alone: " + TypeKeywordList(" or "));
  return [&context, pArgs] { return RunValidate(context, *pArgs); };
}
