// velline check: every problem that would keep an insert from being
// accepted, field by field.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "field_key.h"
#include "json_output.h"
#include "naming_decoder.h"
#include "output.h"
#include "value_verdict.h"

namespace {

// One finding about one field. CInsertChecker creates it through Add, and the optional parts below
// are filled in only by the check that has them to give.
struct CProblem {
  // Points at an element of the vector given to Check and owns nothing, so a problem must be used
  // while that vector is alive and unchanged.
  const CDecodedField* m_pField = nullptr;
  const char* m_szKind = "";              // a short key, for --json
  std::string m_strText;                  // what is wrong, in words
  std::vector<std::string> m_vecReasons;  // the library's explanation
  // Set for invalid_value alone. It also decides whether ProblemJson writes m_vecReasons, so
  // reasons stored without it would appear in the text output but not in the JSON.
  bool m_bHasCode = false;
  int m_nCode = 0;
  bool m_bSanitized = false;              // m_strBefore and m_strAfter are set
  std::string m_strBefore;
  std::string m_strAfter;
};

// Finds the problems of the fields of one decoded message.
class CInsertChecker {
 public:
  // All four arguments are kept as references, strPage included, so they must outlive the checker.
  // RunCheck therefore holds the page name in a variable of its own.
  CInsertChecker(const CToolContext& context, const CAppendixA& dictionary,
                 const CAppendixP& partialList, const std::string& strPage)
      : m_context(context), m_dictionary(dictionary), m_partialList(partialList),
        m_strPage(strPage) {}

  // Returns the problems in field order, and for one field in the order in which its checks ran.
  // The list is moved out, so a checker serves one message; RunCheck makes a new one each time.
  std::vector<CProblem> Check(const std::vector<CDecodedField>& vecFields) {
    for (const CDecodedField& field : vecFields) CheckField(field);
    // A member is not moved implicitly on return, so without std::move the whole list would be
    // copied.
    return std::move(m_vecProblems);
  }

 private:
  // The returned reference lets the caller fill in the optional parts. It holds only until the
  // next Add, because the vector may then reallocate.
  CProblem& Add(const CDecodedField& field, const char* szKind, const std::string& strText) {
    CProblem& problem = m_vecProblems.emplace_back();
    problem.m_pField = &field;
    problem.m_szKind = szKind;
    problem.m_strText = strText;
    return problem;
  }

  // A field without a dictionary entry gets that one problem and no more, since type, length and
  // FID all come from the entry. A field of kind eNoValue passes without a check; the kinds left
  // over are partial updates, the empty one included.
  void CheckField(const CDecodedField& field) {
    if (!field.m_pItem) {
      Add(field, "not_in_dictionary", "not in the dictionary");
    } else if (field.m_eKind == CDecodedField::eValue) {
      CheckValue(field, *field.m_pItem);
    } else if (field.m_eKind != CDecodedField::eNoValue) {
      CheckPartialUpdate(field, *field.m_pItem);
    }
  }

  // The three checks are independent, so one value can give up to three problems: invalid, too
  // long and changed by the sanitizer.
  void CheckValue(const CDecodedField& field, const Appendix_AItem& item) {
    const CValueVerdict verdict = JudgeValue(m_context, field.m_strValue, item.eFieldType);
    if (!verdict.m_bValid) {
      // This reference must not be used after the length check below, whose Add may move the
      // problems in memory.
      CProblem& problem = Add(field, "invalid_value",
                              "value [" + Printable(field.m_strValue) + "] is invalid for " +
                                  TypeName(item.eFieldType) + ", code " +
                                  std::to_string(verdict.m_nCode));
      problem.m_vecReasons = verdict.m_vecReasons;
      problem.m_bHasCode = true;
      problem.m_nCode = verdict.m_nCode;
    }
    // A length of 0 or less means that there is no limit to check. Testing that first also keeps a
    // negative length from turning into a huge std::size_t in the cast.
    if (item.nFieldLength > 0 && field.m_strValue.size() > std::size_t(item.nFieldLength)) {
      Add(field, "too_long",
          "value of " + Counted(field.m_strValue.size(), "byte") +
              " is longer than the field's length " + std::to_string(item.nFieldLength));
    }
    CheckRow(field, item, field.m_strValue, "the row");
  }

  void CheckPartialUpdate(const CDecodedField& field, const Appendix_AItem& item) {
    // A field that is missing from the list still has its pieces checked below, so that one run
    // shows everything.
    if (!m_partialList.IsPartial(item.strName)) {
      Add(field, "not_partial",
          "partial update, but " + Printable(item.strName) + " is not in appendix_p");
    }
    for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
      const std::string strPiece = "the piece at position " + std::to_string(piece.m_nPosition);
      // Counted from 1, as ECMA-48 counts positions; 0 stands for 1.
      const std::size_t nStart = std::max<std::uint32_t>(piece.m_nPosition, 1) - 1;
      // With a field length of 80, a piece at position 78 has nStart 77: 3 bytes end at 80 and
      // fit, 4 bytes reach 81 and are reported. Position 0 gives nStart 0, the same as position 1.
      if (item.nFieldLength > 0 &&
          nStart + piece.m_strData.size() > std::size_t(item.nFieldLength)) {
        Add(field, "too_long",
            strPiece + " with " + Counted(piece.m_strData.size(), "byte") +
                " runs past the field's length " + std::to_string(item.nFieldLength));
      }
      // Each piece is sanitized by itself, not as part of the row that it would update.
      CheckRow(field, item, piece.m_strData, strPiece);
    }
  }

  // A page row, or a piece of one, that the sanitizer would change.
  void CheckRow(const CDecodedField& field, const Appendix_AItem& item, const std::string& strRow,
                const std::string& strWhat) {
    if (!m_dictionary.IsPageField(item.nFid)) return;
    // The sanitizer works on its argument in place, so it gets a copy, and strRow stays as it was
    // for the "before" text.
    std::string strSanitized = strRow;
    if (!CSanitizeQuarnRow()(strSanitized, m_strPage)) return;
    CProblem& problem = Add(field, "sanitizer", "the sanitizer would change " + strWhat);
    problem.m_bSanitized = true;
    problem.m_strBefore = strRow;
    problem.m_strAfter = strSanitized;
  }

  const CToolContext& m_context;
  const CAppendixA& m_dictionary;
  const CAppendixP& m_partialList;
  const std::string& m_strPage;
  std::vector<CProblem> m_vecProblems;
};

// Gives for example "BID (FID 22)". An identifier without a dictionary entry is bytes from the
// message, so it goes through Printable.
std::string FieldLabel(const CDecodedField& field) {
  if (!field.m_pItem) return Printable(field.m_strId);
  return field.m_pItem->strName + " (FID " + std::to_string(field.m_pItem->nFid) + ")";
}

void PrintProblem(const CProblem& problem) {
  StandardOutput() << "  " << FieldLabel(*problem.m_pField) << ": " << problem.m_strText << "\n";
  for (const std::string& strReason : problem.m_vecReasons) {
    StandardOutput() << "      " << Printable(strReason) << "\n";
  }
  // The brackets make leading and trailing spaces visible, which may be all that differs between
  // the two rows.
  if (problem.m_bSanitized) {
    StandardOutput() << "      before [" << Printable(problem.m_strBefore) << "]\n"
              << "      after  [" << Printable(problem.m_strAfter) << "]\n";
  }
}

// The keys vary with the problem: name and fid need a dictionary entry, code and explanation come
// together, and so do before and after. Unlike PrintProblem, this passes the message's strings on
// without Printable.
nlohmann::json ProblemJson(const CProblem& problem) {
  const CDecodedField& field = *problem.m_pField;
  nlohmann::json object = {{"id", field.m_strId}, {"problem", problem.m_szKind},
                           {"text", problem.m_strText}};
  if (field.m_pItem) {
    object["name"] = field.m_pItem->strName;
    object["fid"] = field.m_pItem->nFid;
  }
  if (problem.m_bHasCode) {
    object["code"] = problem.m_nCode;
    object["explanation"] = problem.m_vecReasons;
  }
  if (problem.m_bSanitized) {
    object["before"] = problem.m_strBefore;
    object["after"] = problem.m_strAfter;
  }
  return object;
}

// Every result other than eNotRead and eDecodeError reads as "checked".
const char* ResultText(EDecodeResult eResult) {
  return eResult == eNotRead ? "not checked" : eResult == eDecodeError ? "decode error" : "checked";
}

// Checks each message as it is decoded and keeps only the two totals. The status depends on the
// number of problems alone; a decode error is shown in the message's result and is not added to
// that number.
int RunCheck(CToolContext& context, const CInputOptions& options) {
  const CAppendixA& dictionary = context.Dictionary();
  const CAppendixP& partialList = context.PartialList();
  std::size_t nMessages = 0;
  std::size_t nProblems = 0;
  DecodeEachMessage(context, options, [&](const CInsertMessage& message, EDecodeResult eResult,
                                          CNamingDecoder& decoder) {
    const std::string strPage = HeaderText(message.m_bytes);
    // The problems point into the decoder's fields, so they are printed before this handler
    // returns and not collected for later.
    const std::vector<CProblem> vecProblems =
        CInsertChecker(context, dictionary, partialList, strPage).Check(decoder.Fields());
    ++nMessages;
    nProblems += vecProblems.size();
    if (options.m_bJson) {
      nlohmann::json object = MessageJson(message);
      object["result"] = ResultText(eResult);
      // Set to an array first, so that a message without problems has an empty list and not a
      // missing key.
      object["problems"] = nlohmann::json::array();
      for (const CProblem& problem : vecProblems) object["problems"].push_back(ProblemJson(problem));
      PrintJsonLine(object);
      StandardOutput().EndMessage();
      return;
    }
    StandardOutput() << message.m_strWhere << ": " << ResultText(eResult);
    // A message that was not read gets no count, because "no problems" would claim a check that
    // did not take place.
    if (eResult != eNotRead) {
      StandardOutput() << ", "
                << (vecProblems.empty() ? "no problems" : Counted(vecProblems.size(), "problem"));
    }
    StandardOutput() << "\n";
    for (const CProblem& problem : vecProblems) PrintProblem(problem);
    StandardOutput().EndMessage();
  });
  // The totals are left out with --json, where each line of output is the object of one message.
  if (!options.m_bJson) {
    StandardOutput() << Counted(nMessages, "message") << ", " << Counted(nProblems, "problem") << "\n";
  }
  return nProblems ? c_nExitFound : c_nExitOk;
}

}  // namespace

// The options are bound here but filled in when the command line is parsed, after this function
// has returned. The returned runner shares ownership of them, so the caller must keep it until
// parsing and running are done; the context is held by reference and must live as long.
CommandRunner AddCheckCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "check",
      "Report every problem of each insert: unknown fields, invalid values, values too long, "
      "partial updates to fields not in appendix_p, page rows that the sanitizer would change "
      "(exit status 0 none, 1 some, 2 usage or input error)");
  auto pOptions = std::make_shared<CInputOptions>();
  AddInputOptions(*pCommand, *pOptions);
  AddDirectoryOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  return [&context, pOptions] { return RunCheck(context, *pOptions); };
}
