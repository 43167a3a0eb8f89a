// velline field and velline fields: the records of the field dictionary.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"

namespace {

// Backs two subcommands that read the field dictionary and change nothing in it. One resolves each
// key given and prints a block per record; the other collects pointers to the records that pass a
// type filter, sorts them by FID and prints one table. The Add functions only register options and
// return a runner: the option values are filled in when the command line is parsed, so a runner
// must not be called before that.
std::string RippleText(const CAppendixA& dictionary, const Appendix_AItem& item) {
  if (item.strRippleField.empty()) return "none";
  // The lookup goes by the FID of the item itself, not by the ripple name. A result of 0 counts as
  // not found: with strRippleField "BID_1", a result of 23 gives "BID_1 (FID 23)", and 0 gives
  // "BID_1 (not in the dictionary)".
  const std::int32_t nRippleFid = dictionary.LookupRippleFieldFID(item.nFid);
  return item.strRippleField +
         (nRippleFid ? " (FID " + std::to_string(nRippleFid) + ")" : " (not in the dictionary)");
}

void PrintRecord(const CAppendixA& dictionary, const Appendix_AItem& item) {
  StandardOutput() << item.strName << "\n"
                   << "  FID           " << std::to_string(item.nFid) << "\n"
                   << "  DDE name      " << item.strDDEName << "\n"
                   << "  type          " << TypeName(item.eFieldType) << "\n"
                   << "  length        " << std::to_string(item.nFieldLength) << "\n"
                   << "  ripple field  " << RippleText(dictionary, item) << "\n"
                   << "  page width    " << std::to_string(item.nPageWidth) << "\n"
                   << "  page row      " << std::to_string(item.nPageRow) << "\n";
}

// A key that is not found does not stop the loop: the remaining keys are still printed, in the
// order given, and nStatus stays at c_nExitFound whatever follows.
int RunField(CToolContext& context, const std::vector<std::string>& vecKeys) {
  const CAppendixA& dictionary = context.Dictionary();
  int nStatus = c_nExitOk;
  for (std::size_t i = 0; i < vecKeys.size(); ++i) {
    if (i) StandardOutput() << "\n";
    if (const Appendix_AItem* pItem = FindFieldByKey(dictionary, vecKeys[i])) {
      PrintRecord(dictionary, *pItem);
    } else {
      StandardOutput() << Printable(vecKeys[i]) << ": not in the dictionary\n";
      nStatus = c_nExitFound;
    }
  }
  return nStatus;
}

// The width is compared before subtracting because the sizes are unsigned: a longer text would
// otherwise wrap round to a huge count. "22" at width 6 gets four spaces in front; a text over the
// width comes back uncut.
std::string PadLeft(const std::string& strText, std::size_t nWidth) {
  return std::string(nWidth > strText.size() ? nWidth - strText.size() : 0, ' ') + strText;
}

std::string PadRight(const std::string& strText, std::size_t nWidth) {
  return strText + std::string(nWidth > strText.size() ? nWidth - strText.size() : 0, ' ');
}

void PrintTable(const std::vector<const Appendix_AItem*>& vecItems) {
  // The starting widths are the lengths of the headings "NAME" and "RIPPLE", so the headings fit
  // even when the table has no rows.
  std::size_t nNameWidth = 4;
  std::size_t nRippleWidth = 6;
  for (const Appendix_AItem* pItem : vecItems) {
    nNameWidth = std::max(nNameWidth, pItem->strName.size());
    nRippleWidth = std::max(nRippleWidth, pItem->strRippleField.size());
  }
  // Heading and records go through the same lambda, which keeps the columns aligned. The last
  // column is not padded, so rows get no trailing fill.
  const auto row = [&](const std::string& strFid, const std::string& strName,
                       const std::string& strType, const std::string& strLength,
                       const std::string& strRipple, const std::string& strDDEName) {
    StandardOutput() << PadLeft(strFid, 6) << "  " << PadRight(strName, nNameWidth) << "  "
                     << PadRight(strType, 12) << "  " << PadLeft(strLength, 6) << "  "
                     << PadRight(strRipple, nRippleWidth) << "  " << strDDEName << "\n";
  };
  row("FID", "NAME", "TYPE", "LENGTH", "RIPPLE", "DDE NAME");
  for (const Appendix_AItem* pItem : vecItems) {
    row(std::to_string(pItem->nFid), pItem->strName, TypeName(pItem->eFieldType),
        std::to_string(pItem->nFieldLength),
        pItem->strRippleField.empty() ? "-" : pItem->strRippleField, pItem->strDDEName);
  }
}

int RunFields(CToolContext& context, const std::string& strType) {
  const bool bAllTypes = strType.empty();
  // With no type given, eUndefinedType is only a filler: the filter below tests bAllTypes first
  // and never compares against it.
  const EAppendix_AType eType = bAllTypes ? eUndefinedType : ParseTypeArgument(strType);
  const CAppendixA& dictionary = context.Dictionary();
  std::vector<const Appendix_AItem*> vecItems;
  for (const auto& entry : dictionary) {
    if (bAllTypes || entry.second->eFieldType == eType) vecItems.push_back(entry.second);
  }
  // Only the pointers move; the records stay where the dictionary holds them.
  std::sort(vecItems.begin(), vecItems.end(),
            [](const Appendix_AItem* pA, const Appendix_AItem* pB) { return pA->nFid < pB->nFid; });
  PrintTable(vecItems);
  return c_nExitOk;
}

}  // namespace

CommandRunner AddFieldCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "field",
      "Show the dictionary's record of each field, by name or by FID (exit status 1 "
      "when a field is not held)");
  // The parser writes into this vector after the function has returned, so the runner shares
  // ownership of it. The context is held by reference and must outlive the runner.
  auto pKeys = std::make_shared<std::vector<std::string>>();
  pCommand->add_option("fields", *pKeys, "Field names or FIDs")->required();
  return [&context, pKeys] { return RunField(context, *pKeys); };
}

CommandRunner AddFieldsCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand("fields", "List every field of the dictionary by FID");
  auto pType = std::make_shared<std::string>();
  pCommand->add_option("--type", *pType, "Only fields of this type, such as PRICE");
  return [&context, pType] { return RunFields(context, *pType); };
}
