// velline validate: the library's verdict on one value.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "field_key.h"
#include "value_verdict.h"

namespace {

struct CValidateArgs {
  std::vector<std::string> m_vecArgs;  // FIELD VALUE, or VALUE with --type
  std::string m_strType;
};

// Settles the type first, from --type or from the field's record, then lets JudgeValue decide and
// turns the verdict into text and an exit status. With --type the dictionary is not asked for.
int RunValidate(CToolContext& context, const CValidateArgs& args) {
  const bool bByType = !args.m_strType.empty();
  // The parser only ensures that some argument is there; the exact count depends on --type.
  // "--type PRICE 1.5" leaves one argument, while a field name and 1.5 make two. An empty --type
  // counts as absent.
  if (args.m_vecArgs.size() != (bByType ? 1u : 2u)) {
    throw CToolError("validate takes FIELD VALUE, or --type TYPE VALUE");
  }
  // The value comes last in both forms, and the count check has ruled out an empty list.
  const std::string& strValue = args.m_vecArgs.back();
  std::string strSubject;
  EAppendix_AType eType = eUndefinedType;
  if (bByType) {
    eType = ParseTypeName(args.m_strType);
    // Shows the keyword in its standard form, so "price" is printed as PRICE.
    strSubject = TypeName(eType);
  } else {
    const Appendix_AItem* pItem = FindField(context.Dictionary(), args.m_vecArgs[0]);
    // Run turns this into c_nExitError, which keeps an unknown field apart from an invalid value's
    // c_nExitFound.
    if (!pItem) throw CToolError(Printable(args.m_vecArgs[0]) + ": not in the dictionary");
    eType = pItem->eFieldType;
    strSubject = pItem->strName + " (FID " + std::to_string(pItem->nFid) + ", " +
                 TypeName(eType) + ")";
  }
  const CValueVerdict verdict = JudgeValue(context, strValue, eType);
  std::cout << strSubject << " value [" << Printable(strValue)
            << "]: " << (verdict.m_bValid ? "valid" : "invalid") << ", code " << std::to_string(verdict.m_nCode)
            << "\n";
  for (const std::string& strReason : verdict.m_vecReasons) {
    std::cout << "  " << Printable(strReason) << "\n";
  }
  return verdict.m_bValid ? c_nExitOk : c_nExitFound;
}

}  // namespace

CommandRunner AddValidateCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "validate", "Check one value against its field's type: exit status 0 valid, 1 invalid");
  // The options write into this object during the parse, after this function has returned. The
  // returned runner shares ownership, so it must be kept until the parse and the run are over.
  auto pArgs = std::make_shared<CValidateArgs>();
  pCommand->add_option("args", pArgs->m_vecArgs,
                       "FIELD VALUE, or VALUE with --type; put -- before a value that begins "
                       "with -")
      ->required();
  pCommand->add_option("--type", pArgs->m_strType,
                       "Judge by this type instead of a field's: ALPHANUMERIC, INTEGER, PRICE, "
                       "DATE, TIME, TIME_SECONDS or ENUMERATED");
  AddDirectoryOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  return [&context, pArgs] { return RunValidate(context, *pArgs); };
}
