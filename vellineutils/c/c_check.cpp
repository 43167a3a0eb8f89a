// The C interface: the insert checker.
#include <string>
#include <vector>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/c/c_parser_handle.h"
#include "vellineutils/check/insert_checker.h"
#include "vellineutils/feed/insert_reader.h"

// The handle that C callers hold. Calls overwrite the scratch members, so two calls on one handle
// must not overlap; separate threads need separate checkers.
struct vu_checker {
  CInsertChecker checker;
  std::string strId;  // scratch for an identifier or a header, capacity kept
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;  // scratch, capacity kept
};

// ToCProblem casts the kind straight to int, with no table between the two enums, so their values
// must stay equal when a kind is added on either side.
static_assert(static_cast<int>(VU_CHECK_DECODE_ERROR) ==
                      static_cast<int>(CCheckProblem::eDecodeError) &&
                  static_cast<int>(VU_CHECK_TRUNCATED) ==
                      static_cast<int>(CCheckProblem::eTruncated),
              "problem kinds are the checker's");
// Offsets pass through to C callers unconverted, so the value that stands for no offset has to be
// the same on both sides.
static_assert(VU_NO_OFFSET == CInsertChecker::c_nNoOffset &&
                  VU_CHECK_MOST_KEPT_PROBLEMS == CInsertChecker::c_nMostKeptProblems,
              "places and limits are the checker's");

namespace {

// Runs `fn(checker)` on a checker that is given, with every exception as a
// status.
template <typename Fn>
vu_status OnChecker(vu_checker* pChecker, vu_error* pError, Fn&& fn) {
  // The null check runs inside the guard and before `fn`, so the lambdas below can use the checker
  // as a reference. No exception may cross into a C caller.
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pChecker, pError, "checker pointer is null")) return VU_ERROR_ARGUMENT;
    return fn(*pChecker);
  });
}

// A header or an identifier into the checker's scratch, so that a warm
// checker takes it without allocating.
bool ToText(vu_checker& checker, const char* pText, std::size_t nLength, vu_error* pError) {
  // Clearing leaves the string's buffer in place: after a header of 28 bytes, a 20-byte identifier
  // fits without the heap.
  checker.strId.clear();
  return vu::ToString(pText, nLength, checker.strId, pError);
}

// The problem as the C interface shows it; valid while `problem` is.
vu_check_problem ToCProblem(const CCheckProblem& problem) {
  // Null when the problem has no dictionary item. The C side then sees a FID of 0 and an empty
  // name rather than a null pointer, and the flag before them tells this case apart.
  const Appendix_AItem* pItem = problem.pItem;
  // Filled by position, so the order here must follow the members of vu_check_problem. Texts are
  // pointers with lengths into `problem`, not copies.
  return vu_check_problem{problem.nField,
                          problem.strId.data(),
                          problem.strId.size(),
                          vu::ToInt(pItem != nullptr),
                          pItem ? pItem->nFid : 0,
                          pItem ? pItem->strName.data() : "",
                          pItem ? pItem->strName.size() : 0,
                          static_cast<int>(problem.eKind),
                          CheckKindName(problem.eKind),
                          vu::ToInt(problem.bHasCode),
                          problem.bHasCode ? problem.nCode : 0,
                          problem.strText.data(),
                          problem.strText.size(),
                          problem.strExplanation.data(),
                          problem.strExplanation.size()};
}

// Problem `nIndex` of a checker that is given, or an argument error.
bool HasProblem(const vu_checker* pChecker, std::size_t nIndex, const void* pResult,
                vu_error* pError) {
  // The order matters: the second check reads through pChecker, and && reaches it only when the
  // pointers are given. With 2 problems, indexes 0 and 1 pass and 2 is an argument error.
  return vu::Require(pChecker && pResult, pError, "checker or result pointer is null") &&
         vu::Require(nIndex < pChecker->checker.GetProblems().size(), pError,
                     "no problem of that index");
}

}  // namespace

extern "C" {

// The caller's pointer is written only once the process files are read and the checker is built,
// so it keeps its old value after any error.
vu_status vu_checker_create(vu_checker** ppChecker, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppChecker, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    const vu_status nStatus = vu::ReadProcessFiles(pError);
    if (nStatus != VU_OK) return nStatus;
    *ppChecker = new vu_checker();
    return vu::Succeed(pError);
  });
}

// Null is allowed, as delete ignores it. Problems fetched from the checker point into it and end
// with it.
void vu_checker_destroy(vu_checker* pChecker) { delete pChecker; }

void vu_checker_set_sanitizer_warnings(vu_checker* pChecker, int bLog) {
  if (pChecker) pChecker->checker.SetSanitizerWarnings(bLog != 0);
}

// First step of an insert judged field by field: the header here, then its fields, then the
// problems read through vu_check_problem_count and vu_check_get_problem.
vu_status vu_check_begin_insert(vu_checker* pChecker, const char* pHeader, size_t nLength,
                                vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!ToText(checker, pHeader, nLength, pError)) return VU_ERROR_ARGUMENT;
    checker.checker.BeginInsert(checker.strId);
    return vu::Succeed(pError);
  });
}

// VU_OK says that the value was judged, not that it is valid: what is wrong with it is found among
// the checker's problems. An argument error leaves the insert as it was, because both arguments
// are tested before the checker sees either.
vu_status vu_check_add_field_value(vu_checker* pChecker, const char* pId, size_t nIdLength,
                                   const unsigned char* pData, size_t nLength, vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!ToText(checker, pId, nIdLength, pError) || !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    checker.checker.AddFieldValue(checker.strId, pData, static_cast<std::uint32_t>(nLength));
    return vu::Succeed(pError);
  });
}

// The caller's pieces are converted into vecPieces, whose capacity serves the next update too, and
// the checker reads them from there.
vu_status vu_check_add_field_partial_update(vu_checker* pChecker, const char* pId, size_t nIdLength,
                                            const vu_piece* pPieces, size_t nCount,
                                            vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!ToText(checker, pId, nIdLength, pError) ||
        !vu::ToPieces(pPieces, nCount, checker.vecPieces, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    checker.checker.AddFieldPartialUpdate(checker.strId, checker.vecPieces.data(),
                                          static_cast<std::uint32_t>(checker.vecPieces.size()));
    return vu::Succeed(pError);
  });
}

// Names a field by itself, for callers that hand over its data in separate calls. The three
// functions after this one take no identifier and rely on the field named here.
vu_status vu_check_field_id(vu_checker* pChecker, const char* pId, size_t nIdLength,
                            vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!ToText(checker, pId, nIdLength, pError)) return VU_ERROR_ARGUMENT;
    checker.checker.FieldId(checker.strId);
    return vu::Succeed(pError);
  });
}

vu_status vu_check_field_value(vu_checker* pChecker, const unsigned char* pData, size_t nLength,
                               vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!vu::RequireBytes(pData, nLength, pError)) return VU_ERROR_ARGUMENT;
    checker.checker.FieldValue(pData, static_cast<std::uint32_t>(nLength));
    return vu::Succeed(pError);
  });
}

// One call per piece, with no array to convert, so the piece scratch is not used.
vu_status vu_check_field_piece(vu_checker* pChecker, uint32_t nPosition, const unsigned char* pData,
                               size_t nLength, vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!vu::RequireBytes(pData, nLength, pError)) return VU_ERROR_ARGUMENT;
    checker.checker.FieldPiece(nPosition, pData, static_cast<std::uint32_t>(nLength));
    return vu::Succeed(pError);
  });
}

vu_status vu_check_field_empty_partial_update(vu_checker* pChecker, vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    checker.checker.FieldEmptyPartialUpdate();
    return vu::Succeed(pError);
  });
}

// `nBase` is the place of pMessage in a larger buffer, so that problem offsets can count from that
// buffer's start. A message that fails to decode still returns VU_OK, with 0 in *pDecoded; after
// an error status *pDecoded is not written.
vu_status vu_check_insert_at(vu_checker* pChecker, const vu_parser* pParser,
                             const unsigned char* pMessage, size_t nLength, size_t nBase,
                             int* pDecoded, vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    if (!vu::Require(pParser && pDecoded, pError, "parser or result pointer is null") ||
        !vu::RequireBytes(pMessage, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pDecoded = vu::ToInt(checker.checker.CheckInsert(pMessage, static_cast<std::uint32_t>(nLength),
                                                      pParser->parser, nBase));
    return vu::Succeed(pError);
  });
}

vu_status vu_check_insert(vu_checker* pChecker, const vu_parser* pParser,
                          const unsigned char* pMessage, size_t nLength, int* pDecoded,
                          vu_error* pError) {
  return vu_check_insert_at(pChecker, pParser, pMessage, nLength, 0, pDecoded, pError);
}

// Null gives 0, the same as a checker without problems, since there is no status to return.
size_t vu_check_problem_count(const vu_checker* pChecker) {
  return pChecker ? pChecker->checker.GetProblems().size() : 0;
}

// The result borrows its texts from the checker, so copy what must outlast the next check or the
// checker itself.
vu_status vu_check_get_problem(const vu_checker* pChecker, size_t nIndex,
                               vu_check_problem* pProblem, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!HasProblem(pChecker, nIndex, pProblem, pError)) return VU_ERROR_ARGUMENT;
    *pProblem = ToCProblem(pChecker->checker.GetProblems()[nIndex]);
    return vu::Succeed(pError);
  });
}

vu_status vu_check_problem_offset(const vu_checker* pChecker, size_t nIndex, size_t* pOffset,
                                  vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!HasProblem(pChecker, nIndex, pOffset, pError)) return VU_ERROR_ARGUMENT;
    *pOffset = pChecker->checker.GetProblemOffset(nIndex);
    return vu::Succeed(pError);
  });
}

// Not a bound for indexes: vu_check_get_problem accepts those below vu_check_problem_count, which
// covers the kept problems only.
size_t vu_check_problems_found(const vu_checker* pChecker) {
  return pChecker ? pChecker->checker.GetProblemsFound() : 0;
}

vu_status vu_checker_set_problem_callback(vu_checker* pChecker,
                                          vu_check_problem_callback fnCallback, void* pContext,
                                          vu_error* pError) {
  return OnChecker(pChecker, pError, [&](vu_checker& checker) -> vu_status {
    // Stays empty when no callback is given, and setting an empty handler takes the place of the
    // earlier one.
    CInsertChecker::ProblemHandler fnHandler;
    if (fnCallback) {
      // Only the pointer pContext is captured, so what it points to must live as long as the
      // handler is set.
      fnHandler = [fnCallback, pContext](const CCheckProblem& problem, std::size_t nOffset) {
        // A local that borrows from `problem`: the callback must copy what it wants to keep.
        const vu_check_problem cProblem = ToCProblem(problem);
        fnCallback(pContext, &cProblem, nOffset);
      };
    }
    checker.checker.SetProblemHandler(std::move(fnHandler));
    return vu::Succeed(pError);
  });
}

// Checks the messages of a buffer in order and stops after the first that fails to decode or has a
// problem, which leaves its problems in the checker to be read. That message is counted as well:
// if the second of three is bad, *pChecked is 2. The status is VU_OK either way.
vu_status vu_check_inserts(vu_checker* pChecker, const vu_parser* pParser,
                           const unsigned char* pData, size_t nLength, int bFinal, size_t* pChecked,
                           size_t* pConsumed, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pChecker && pParser && pChecked && pConsumed, pError,
                     "checker, parser or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    CInsertChecker& checker = pChecker->checker;
    *pChecked = 0;
    *pConsumed = 0;
    // Made anew for each call, so no state carries over: the caller goes on from *pConsumed and
    // passes unfinished bytes again with more data.
    insert_format::CMessageSplitter splitter;
    insert_format::SMessageSpan span;
    while (splitter.Next(pData, nLength, bFinal != 0, span) ==
           insert_format::CMessageSplitter::eMessage) {
      // The base keeps offsets relative to pData: a span from 40 to 100 is checked as 60 bytes
      // with base 40.
      const bool bDecoded =
          checker.CheckInsert(pData + span.nGS, static_cast<std::uint32_t>(span.nEnd - span.nGS),
                              pParser->parser, span.nGS);
      ++*pChecked;
      if (!bDecoded || checker.GetProblemsFound() != 0) break;
    }
    *pConsumed = splitter.Consumed();
    return vu::Succeed(pError);
  });
}

}  // extern "C"
