// velline check: every problem that would keep an insert from being
// accepted, one line per problem.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"
#include "messages/json_writer.h"
#include "messages/message_selection.h"
#include "messages/naming_decoder.h"
#include "messages/parallel_reading.h"

namespace {

struct CCheckOptions {
  CInputOptions m_input;
  CMessageSelection m_selection;
  bool m_bCount = false;                 // --count
  bool m_bFilesWithProblems = false;     // -l
  bool m_bFilesWithoutProblems = false;  // -L

  // Only names of files are printed, in place of the problems.
  bool ListsFiles() const { return m_bFilesWithProblems || m_bFilesWithoutProblems; }
  bool Lists(const CMessageCounts& counts) const {
    return counts.m_nProblems ? m_bFilesWithProblems : m_bFilesWithoutProblems;
  }
};

// A problem of the kinds that the library's checker finds, or of input
// that the tool could not read (unreadable).
struct CFinding {
  const char* m_szKind = "";
  bool m_bHasCode = false;
  int m_nCode = 0;
  std::string m_strText;
  std::string m_strExplanation;  // empty for none
};

// Where a problem stands: the byte of the source, counted from 0, and for
// hexadecimal text the line and column of that byte's first digit.
struct CProblemPlace {
  std::size_t m_nOffset = 0;
  CTextPlace m_text;
};

struct CProblem {
  // A field's problem; null for one of the header, the input or an
  // identifier.
  const CCheckProblem* m_pField = nullptr;
  std::string m_strLabel;  // "BID (FID 22)", "9999", "header", "field 2", "input"
  CProblemPlace m_place;   // a field's: the first byte of its value
  CFinding m_finding;
};

std::string FieldLabel(const CCheckProblem& problem) {
  if (!problem.pItem) return Printable(problem.strId);
  return problem.pItem->strName + " (FID " + std::to_string(problem.pItem->nFid) + ")";
}

using ProblemHandler = std::function<void(const CProblem&)>;

// Finds the problems of one message through the library's checker, which
// judges its bytes and places each problem, then those of the input that
// the library does not read. Each is handed on as it is found (valid
// during the call only), so that none are collected.
class CMessageChecker {
 public:
  CMessageChecker(const CToolContext& context, const CInputOptions& options,
                  const CAppendixA& dictionary, const CAppendixP& partialList)
      : m_parser(options.m_controlBytes.MakeParser()), m_checker(dictionary, partialList) {
    // Verbose, the sanitizer's warnings are shown as sanitizing would log them.
    m_checker.SetSanitizerWarnings(context.m_bVerbose);
    m_checker.SetProblemHandler(
        [this](const CCheckProblem& problem, std::size_t nOffset) { Take(problem, nOffset); });
  }
  CMessageChecker(const CMessageChecker&) = delete;
  CMessageChecker& operator=(const CMessageChecker&) = delete;

  // Returns the number of problems.
  std::size_t Check(const CInsertMessage& message, EDecodeResult eResult,
                    const CNamingDecoder& decoder, const ProblemHandler& fnProblem) {
    m_pfnProblem = &fnProblem;
    m_pMessage = &message;
    m_pDecoder = &decoder;
    m_nProblems = 0;
    if (eResult == eNotRead) {
      AddUnreadable(message);
    } else {
      // The one decode of the message that logs (see RunCheck).
      const CDecodeLogScope scope(CDecodeLogScope::eVerboseOnly);
      m_checker.CheckInsert(reinterpret_cast<const unsigned char*>(message.m_bytes.data()),
                            static_cast<std::uint32_t>(message.m_bytes.size()), m_parser,
                            message.m_nBytesOffset);
    }
    return m_nProblems;
  }

 private:
  // A problem at the byte `nOffset` of the source.
  CFinding& Begin(const CCheckProblem* pField, std::string strLabel, std::size_t nOffset) {
    m_problem.m_pField = pField;
    m_problem.m_strLabel = std::move(strLabel);
    m_problem.m_place.m_nOffset = nOffset;
    m_problem.m_place.m_text = TextPlaceOf(*m_pMessage, nOffset);
    m_problem.m_finding = CFinding();
    return m_problem.m_finding;
  }
  void Hand() {
    ++m_nProblems;
    (*m_pfnProblem)(m_problem);
  }

  // A problem the library's checker found, handed on as it comes.
  void Take(const CCheckProblem& problem, std::size_t nOffset) {
    if (nOffset == CInsertChecker::c_nNoOffset) nOffset = m_pMessage->m_nBytesOffset;
    const bool bField = IsOfField(problem);
    CFinding& finding =
        Begin(bField ? &problem : nullptr, bField ? FieldLabel(problem) : Label(problem), nOffset);
    finding.m_szKind = CheckKindName(problem.eKind);
    finding.m_bHasCode = problem.bHasCode;
    finding.m_nCode = problem.nCode;
    finding.m_strText = problem.strText;
    finding.m_strExplanation = problem.strExplanation;
    Hand();
  }

  // Whether the problem belongs to a field whose identifier was read: not
  // one of the input, nor a decode error outside a value.
  bool IsOfField(const CCheckProblem& problem) const {
    switch (problem.eKind) {
      case CCheckProblem::eMessageStart:
      case CCheckProblem::eTruncated:
        return false;
      case CCheckProblem::eDecodeError: {
        const CDecodeError* pError = m_pDecoder->Error();
        return pError && pError->eSection == CDecodeError::eValue && problem.nField != 0;
      }
      default:
        return true;
    }
  }

  // "input" for the bytes, "field N" for an identifier, or "header".
  static std::string Label(const CCheckProblem& problem) {
    if (problem.eKind != CCheckProblem::eDecodeError) return "input";
    return problem.nField ? "field " + std::to_string(problem.nField) : "header";
  }

  void AddUnreadable(const CInsertMessage& message) {
    CFinding& finding = Begin(nullptr, "input", message.m_nBytesOffset);
    if (!message.m_vecFaults.empty()) {
      const CHexFault& fault = message.m_vecFaults.front();
      m_problem.m_place = {fault.m_nByteIndex, {fault.m_nLine, fault.m_nColumn}};
    }
    finding.m_szKind = "unreadable";
    finding.m_strText = "not decoded: " + UnreadableReason(message);
    finding.m_strExplanation = UnreadableDetail(message);
    Hand();
  }

  const CVellineParser m_parser;
  CInsertChecker m_checker;
  const CInsertMessage* m_pMessage = nullptr;
  const CNamingDecoder* m_pDecoder = nullptr;
  const ProblemHandler* m_pfnProblem = nullptr;
  CProblem m_problem;  // the problem being handed on
  std::size_t m_nProblems = 0;
};

// FILE:LINE:COLUMN for hexadecimal text (FILE:LINE where the column is not
// known), else FILE:MESSAGE:OFFSET.
void WritePlace(COutput& output, const CInsertMessage& message, const CProblemPlace& place) {
  output << message.m_strSource << ':';
  if (place.m_text.m_nLine == 0) {
    output << message.m_nNumber << ':' << place.m_nOffset;
  } else if (place.m_text.m_nColumn == 0) {
    output << place.m_text.m_nLine;
  } else {
    output << place.m_text.m_nLine << ':' << place.m_text.m_nColumn;
  }
}

// PLACE: LABEL: TEXT[, code N][: EXPLANATION]
void WriteProblemLine(COutput& output, const CInsertMessage& message, const CProblem& problem) {
  const CFinding& finding = problem.m_finding;
  output << ColourCode(EColour::ePlace);
  WritePlace(output, message, problem.m_place);
  output << ColourCode(EColour::eEnd) << ": " << problem.m_strLabel << ": "
         << ColourCode(EColour::eProblem) << finding.m_strText << ColourCode(EColour::eEnd);
  if (finding.m_bHasCode) output << ", code " << finding.m_nCode;
  if (!finding.m_strExplanation.empty())
    output << ": " << PrintableTextCut(finding.m_strExplanation);
  output << '\n';
}

// The object of a message up to its problems, which WriteProblemJson adds.
void BeginCheckJson(CJsonWriter& json, const CInsertMessage& message,
                    const CNamingDecoder& decoder) {
  json.BeginObject();
  WriteMessageMembers(json, message, decoder);
  json.Key("problems");
  json.BeginArray();
}

void WriteProblemJson(CJsonWriter& json, const CProblem& problem) {
  const CFinding& finding = problem.m_finding;
  json.BeginObject();
  if (const CCheckProblem* pField = problem.m_pField) {
    json.Key("id");
    json.String(pField->strId);
    const Appendix_AItem* pItem = pField->pItem;
    json.Key("fid");
    pItem ? json.Number(pItem->nFid) : json.Null();
    json.Key("name");
    pItem ? json.String(pItem->strName) : json.Null();
  } else {
    for (const char* szKey : {"id", "fid", "name"}) {
      json.Key(szKey);
      json.Null();
    }
  }
  json.Key("offset");
  json.Number(static_cast<std::int64_t>(problem.m_place.m_nOffset));
  const CTextPlace& text = problem.m_place.m_text;
  json.Key("line");
  if (text.m_nLine != 0) {
    json.Number(static_cast<std::int64_t>(text.m_nLine));
  } else {
    json.Null();
  }
  json.Key("column");
  if (text.m_nColumn != 0) {
    json.Number(static_cast<std::int64_t>(text.m_nColumn));
  } else {
    json.Null();
  }
  json.Key("kind");
  json.String(finding.m_szKind);
  json.Key("code");
  if (finding.m_bHasCode) {
    json.Number(finding.m_nCode);
  } else {
    json.Null();
  }
  json.Key("text");
  json.String(finding.m_strText);
  json.Key("explanation");
  if (finding.m_strExplanation.empty()) {
    json.Null();
  } else {
    json.String(finding.m_strExplanation);
  }
  json.EndObject();
}

void EndCheckJson(CJsonWriter& json) {
  json.EndArray();
  json.EndObject();
  json.EndLine();
}

std::string CountsText(const CMessageCounts& counts) {
  return Counted(counts.m_nMessages, "message") + ", " + Counted(counts.m_nProblems, "problem");
}

// Checks one message and, when `bLines`, writes its lines as its problems
// are found: its JSON record, or its problems ("ok" when there is none and
// -v asks for it). Returns the number of problems.
std::size_t CheckMessage(const CToolContext& context, const CCheckOptions& options, bool bLines,
                         CMessageChecker& checker, const CInsertMessage& message,
                         EDecodeResult eResult, CNamingDecoder& decoder) {
  COutput& output = StandardOutput();
  const bool bJson = bLines && options.m_input.m_bJson;
  CJsonWriter json(output);
  if (bJson) BeginCheckJson(json, message, decoder);
  const auto fnProblem = [&](const CProblem& problem) {
    if (bJson) {
      WriteProblemJson(json, problem);
    } else if (bLines) {
      WriteProblemLine(output, message, problem);
    }
  };
  // Handed on by reference: no handler is allocated for each message.
  const std::size_t nProblems = checker.Check(message, eResult, decoder, std::cref(fnProblem));
  if (!bLines) return nProblems;
  if (bJson) {
    EndCheckJson(json);
  } else if (nProblems == 0 && context.m_bVerbose) {
    WritePlace(output, message, {message.m_nOffset, TextPlaceOf(message, message.m_nOffset)});
    output << ": ok\n";
  }
  output.EndMessage();
  return nProblems;
}

int RunCheck(CToolContext& context, const CCheckOptions& options) {
  // The dictionary is read before the list, as by every command, whatever
  // order a compiler evaluates arguments in.
  const CAppendixA& dictionary = context.Dictionary();
  const bool bLines = !context.m_bQuiet && !options.m_bCount && !options.ListsFiles();
  const CAppendixP& partialList = context.PartialList();
  // The checker decodes each message again and tells what its decoder logs.
  context.m_eDecodeLog = CDecodeLogScope::eSilent;
  CMessageCounts total;
  const ReportMaker fnMakeReport = [&]() -> CountedReport {
    auto pChecker =
        std::make_shared<CMessageChecker>(context, options.m_input, dictionary, partialList);
    auto pSelection = std::make_shared<CMessageSelection>(options.m_selection);
    return [&, pChecker, pSelection](const CInsertMessage& message, EDecodeResult eResult,
                                     CNamingDecoder& decoder, CMessageCounts& counts) {
      if (!pSelection->Selects(message, eResult, decoder)) return;
      ++counts.m_nMessages;
      counts.m_nProblems +=
          CheckMessage(context, options, bLines, *pChecker, message, eResult, decoder);
      if (pSelection->IsDone()) throw CStopReading();
    };
  };
  DecodeEachMessageOnThreads(
      context, options.m_input, &dictionary, false,
      ChooseJobs(options.m_input.m_nJobs, options.m_input, options.m_selection.IsInOrderOnly()),
      fnMakeReport, [&](const std::string& strSource, const CMessageCounts& counts) {
        total.Add(counts);
        if (options.m_bCount && !context.m_bQuiet) {
          StandardOutput() << strSource << ": " << CountsText(counts) << '\n';
        }
        if (options.Lists(counts) && !context.m_bQuiet) StandardOutput() << strSource << '\n';
      });
  if (bLines && !options.m_input.m_bJson) {
    StandardOutput() << CountsText(total) << '\n';
  }
  return total.m_nProblems ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddCheckCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "check",
      "Report every problem of each insert, one line each, FILE:MESSAGE:OFFSET: FIELD: "
      "problem[, code N][: explanation] (OFFSET the problem's byte in the file, counted from "
      "0; for --hex input FILE:LINE:COLUMN of its first hex digit, counted from 1): unknown "
      "fields, invalid values, values too long, "
      "partial updates to fields not in appendix_p, page rows that the sanitizer would "
      "change, decode errors (exit status 0 none, 1 some, 2 usage or input error)");
  auto pOptions = std::make_shared<CCheckOptions>();
  AddInputOptions(*pCommand, pOptions->m_input);
  pOptions->m_selection.AddOptions(*pCommand, false);
  CLI::Option* pJson = FindOption(*pCommand, "--json");
  CLI::Option* pCount =
      pCommand
          ->add_flag("-c,--count", pOptions->m_bCount,
                     "Print only the number of messages and problems of each file, an empty one "
                     "included")
          ->excludes(pJson);
  CLI::Option* pWith =
      pCommand->add_flag("-l,--files-with-problems", pOptions->m_bFilesWithProblems,
                         "Print only the name of each file with a problem, one a line");
  CLI::Option* pWithout = pCommand->add_flag(
      "-L,--files-without-problems", pOptions->m_bFilesWithoutProblems,
      "Print only the name of each file without a problem, one a line, an empty one included");
  for (CLI::Option* pList : {pWith, pWithout}) pList->excludes(pJson)->excludes(pCount);
  pWith->excludes(pWithout);
  return [&context, pOptions] { return RunCheck(context, *pOptions); };
}
