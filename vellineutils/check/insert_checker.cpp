#include "vellineutils/check/insert_checker.h"

#include <memory>
#include <string_view>

#include "vellineutils/check/field_lookup.h"
#include "vellineutils/dictionary/field_names.h"
#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/printable.h"
#include "vellineutils/norv/singleton.h"
#include "vellineutils/page/page_row_update.h"
#include "vellineutils/page/quiet_sanitizer.h"
#include "vellineutils/page/sanitize_quarn_row.h"
#include "vellineutils/validation/plain_values.h"
#include "vellineutils/validation/validation.h"

namespace {

std::string Counted(std::size_t nCount, const char* szNoun) {
  return std::to_string(nCount) + " " + szNoun + (nCount == 1 ? "" : "s");
}

// What the sanitizer changed, in words: "lower-case letters become upper
// case", "bytes outside the page character set become '?'", or both.
std::string SanitizerChanges(const std::string& strBefore, const std::string& strAfter) {
  bool bUpperCased = false;
  bool bReplaced = false;
  for (std::size_t i = 0; i < strBefore.size(); ++i) {
    if (strBefore[i] == strAfter[i]) continue;
    const unsigned char ch = static_cast<unsigned char>(strBefore[i]);
    (ch >= 'a' && ch <= 'z' ? bUpperCased : bReplaced) = true;
  }
  std::string strText;
  if (bUpperCased) strText = "lower-case letters become upper case";
  if (bUpperCased && bReplaced) strText += ", ";
  if (bReplaced) strText += "bytes outside the page character set become '?'";
  return strText;
}

class CCheckingDecoder;

}  // namespace

struct SInsertCheckState {
  SInsertCheckState(const CAppendixA& dictionary, const CAppendixP* pPartialList)
      : dictionary(dictionary), pPartialList(pPartialList), lookup(dictionary) {}

  // No field: what is added next belongs to none (or counts from 1).
  void ForgetFields() {
    nFields = 0;
    pField = nullptr;
    pItem = nullptr;
  }

  void Reset() {
    vecProblems.clear();
    ForgetFields();
  }

  CCheckProblem& Add(CCheckProblem::EKind eKind, std::string strText) {
    CCheckProblem& problem = vecProblems.emplace_back();
    problem.nField = nFields;
    if (pField) problem.strId = pField->strId;
    problem.pItem = pItem;
    problem.eKind = eKind;
    problem.strText = std::move(strText);
    return problem;
  }

  // A field begins: its identifier looked up.
  void FieldId(const std::string& strFieldId) {
    ++nFields;
    pField = &lookup.Find(strFieldId);
    pItem = pField->pItem;
    bPartialJudged = false;
    if (!pItem) Add(CCheckProblem::eNotInDictionary, "not in the dictionary");
  }

  void FieldValue(std::string_view value) {
    if (pItem) JudgeData(value, false, 0);
  }

  void FieldPiece(std::uint32_t nPosition, std::string_view value) {
    if (!pItem) return;
    JudgePartial();
    JudgeData(value, true, nPosition);
  }

  void FieldEmptyPartialUpdate() {
    if (pItem) JudgePartial();
  }

  // "the value", or for a piece "the piece at position 3".
  static std::string What(bool bPiece, std::uint32_t nPosition) {
    return bPiece ? "the piece at position " + std::to_string(nPosition)
                  : std::string("the value");
  }

  // Judges `value`, the whole value or the piece at `nPosition`: a whole
  // value's type, the field's length, and the sanitizer for a page field.
  // The common valid value is told without a copy.
  void JudgeData(std::string_view value, bool bPiece, std::uint32_t nPosition) {
    const CFieldLookup::SEntry& field = *pField;
    if (!bPiece && !IsPlainValue(value, field.eType)) JudgeType(value);
    const std::size_t nColumn = bPiece ? CPageRowUpdate::ColumnOffset(nPosition) : 0;
    if (field.nLength > 0 && nColumn + value.size() > std::size_t(field.nLength)) {
      JudgeLength(value.size(), nColumn, bPiece, nPosition);
    }
    if (field.bPage) JudgeRow(value, bPiece, nPosition);
  }

  void JudgeLength(std::size_t nSize, std::size_t nColumn, bool bPiece, std::uint32_t nPosition) {
    Add(CCheckProblem::eTooLong,
        What(bPiece, nPosition) + (nColumn ? " with " : " of ") + Counted(nSize, "byte") +
            (nColumn ? " runs past" : " is longer than") + " the field's length " +
            std::to_string(pField->nLength));
  }

  void JudgeType(std::string_view value) {
    const EAppendix_AType eType = pField->eType;
    strScratch.assign(value.data(), value.size());
    int nCode = 0;
    if (IsValidValue(strScratch, eType, nCode, vecExplanation)) return;
    CCheckProblem& problem =
        Add(CCheckProblem::eInvalidValue, What(false, 0) + " [" + Printable(strScratch) +
                                              "] is invalid for " + TypeName(eType));
    problem.bHasCode = true;
    problem.nCode = nCode;
    // The lines hold the value's bytes as they are: escaped as the texts are.
    for (const std::string& strLine : vecExplanation) {
      problem.strExplanation += problem.strExplanation.empty() ? "" : " ";
      AppendPrintable(problem.strExplanation, strLine);
    }
  }

  void JudgeRow(std::string_view value, bool bPiece, std::uint32_t nPosition) {
    strScratch.assign(value.data(), value.size());
    const bool bChanged = bSanitizerWarnings ? CSanitizeQuarnRow()(strScratch, strPage)
                                             : SanitizeQuarnRowQuietly(strScratch);
    if (!bChanged) return;
    const std::string strBefore(value);
    Add(CCheckProblem::eSanitizer, "the sanitizer would change " + What(bPiece, nPosition)).strExplanation =
        SanitizerChanges(strBefore, strScratch) + ": [" + Printable(strBefore) + "] becomes [" +
        Printable(strScratch) + "]";
  }

  // Once per partial update: whether the list names the field.
  void JudgePartial() {
    if (bPartialJudged || !pPartialList) return;
    bPartialJudged = true;
    if (pPartialList->IsPartial(pItem->strName)) return;
    Add(CCheckProblem::eNotPartial,
        "a partial update, but " + Printable(pItem->strName) + " is not in appendix_p");
  }

  const CAppendixA& dictionary;
  const CAppendixP* pPartialList;  // null: no list is asked
  bool bSanitizerWarnings = false;
  std::string strPage;
  std::vector<CCheckProblem> vecProblems;
  // The field being judged.
  std::uint32_t nFields = 0;
  CFieldLookup lookup;
  const CFieldLookup::SEntry* pField = nullptr;  // valid until the next lookup
  const Appendix_AItem* pItem = nullptr;         // pField's, or null
  bool bPartialJudged = false;
  // Scratch, capacity kept.
  std::vector<std::string> vecExplanation;
  std::string strScratch;
  std::unique_ptr<CCheckingDecoder> pDecoder;  // made by the first CheckInsert
};

namespace {

// Hands a decode's events to a checker.
class CCheckingDecoder : public CKestVellineDecoder {
 public:
  explicit CCheckingDecoder(SInsertCheckState& state) : m_state(state) {}

  bool Decode(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser) {
    return ParseInsert(pData, nLength, &parser);
  }

 protected:
  void OnFieldId(const std::string& strFieldId) override { m_state.FieldId(strFieldId); }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    // The decoder hands an empty value over as the single byte 0.
    m_state.FieldValue(
        std::string_view(reinterpret_cast<const char*>(pData), nLength == 1 && pData[0] == 0 ? 0 : nLength));
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    m_state.FieldPiece(nPosition, std::string_view(reinterpret_cast<const char*>(pData), nLength));
  }
  void OnFieldEmptyPartialUpdate() override { m_state.FieldEmptyPartialUpdate(); }

 private:
  SInsertCheckState& m_state;
};

}  // namespace

const char* CheckKindName(CCheckProblem::EKind eKind) {
  switch (eKind) {
    case CCheckProblem::eNotInDictionary: return "not_in_dictionary";
    case CCheckProblem::eInvalidValue: return "invalid_value";
    case CCheckProblem::eTooLong: return "too_long";
    case CCheckProblem::eNotPartial: return "not_partial";
    case CCheckProblem::eSanitizer: return "sanitizer";
    case CCheckProblem::eDecodeError: return "decode_error";
  }
  return "";
}

CInsertChecker::CInsertChecker()
    : CInsertChecker(*norv::NorvSingleton<CAppendixA>::Instance(),
                     *norv::NorvSingleton<CAppendixP>::Instance()) {}

CInsertChecker::CInsertChecker(const CAppendixA& dictionary, const CAppendixP& partialList)
    : m_pState(new SInsertCheckState(dictionary, &partialList)) {}

CInsertChecker::CInsertChecker(const CAppendixA& dictionary)
    : m_pState(new SInsertCheckState(dictionary, nullptr)) {}

CInsertChecker::~CInsertChecker() = default;

void CInsertChecker::SetSanitizerWarnings(bool bLog) { m_pState->bSanitizerWarnings = bLog; }

void CInsertChecker::BeginInsert(const std::string& strHeader) {
  m_pState->strPage = strHeader;
  m_pState->Reset();
}

void CInsertChecker::FieldId(const std::string& strFieldId) { m_pState->FieldId(strFieldId); }

void CInsertChecker::FieldValue(const unsigned char* pData, std::uint32_t nLength) {
  m_pState->FieldValue(std::string_view(reinterpret_cast<const char*>(pData), nLength));
}

void CInsertChecker::FieldPiece(std::uint32_t nPosition, const unsigned char* pData,
                                std::uint32_t nLength) {
  m_pState->FieldPiece(nPosition, std::string_view(reinterpret_cast<const char*>(pData), nLength));
}

void CInsertChecker::FieldEmptyPartialUpdate() { m_pState->FieldEmptyPartialUpdate(); }

void CInsertChecker::AddFieldValue(const std::string& strFieldId, const unsigned char* pData,
                                   std::uint32_t nLength) {
  FieldId(strFieldId);
  FieldValue(pData, nLength);
}

void CInsertChecker::AddFieldPartialUpdate(const std::string& strFieldId,
                                           const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                                           std::uint32_t nPieces) {
  FieldId(strFieldId);
  if (nPieces == 0) FieldEmptyPartialUpdate();
  for (std::uint32_t i = 0; i < nPieces; ++i) {
    FieldPiece(pPieces[i].nPosition, pPieces[i].pData, pPieces[i].nLength);
  }
}

bool CInsertChecker::CheckInsert(const unsigned char* pData, std::uint32_t nLength,
                                 const CVellineParser& parser) {
  SInsertCheckState& state = *m_pState;
  // The header only names the page in the sanitizer's warnings.
  if (state.bSanitizerWarnings) {
    insert_format::ReadHeader(
        std::string_view(reinterpret_cast<const char*>(pData), nLength), state.strPage);
  }
  state.Reset();
  if (!state.pDecoder) state.pDecoder.reset(new CCheckingDecoder(state));
  if (state.pDecoder->Decode(pData, nLength, parser)) return true;
  state.ForgetFields();
  state.Add(CCheckProblem::eDecodeError, "decode error");
  return false;
}

const std::vector<CCheckProblem>& CInsertChecker::GetProblems() const {
  return m_pState->vecProblems;
}

const Appendix_AItem* CInsertChecker::FindField(const std::string& strFieldId) const {
  return FindFieldByKey(m_pState->dictionary, strFieldId);
}

std::string CInsertChecker::PrintableText(const std::string& strBytes) {
  return Printable(strBytes);
}
