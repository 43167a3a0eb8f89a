#include "vellineutils/check/insert_checker.h"

#include <cstring>
#include <memory>
#include <optional>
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
  // Both texts are read at the same index, so strAfter must be at least as long as strBefore.
  bool bUpperCased = false;
  bool bReplaced = false;
  for (std::size_t i = 0; i < strBefore.size(); ++i) {
    if (strBefore[i] == strAfter[i]) continue;
    // The byte before the change tells the kind: a differing byte from 'a' to 'z' counts as
    // upper-cased, any other as replaced. "a{" becoming "A?" sets both flags.
    const unsigned char ch = static_cast<unsigned char>(strBefore[i]);
    (ch >= 'a' && ch <= 'z' ? bUpperCased : bReplaced) = true;
  }
  std::string strText;
  if (bUpperCased) strText = "lower-case letters become upper case";
  if (bUpperCased && bReplaced) strText += ", ";
  if (bReplaced) strText += "bytes outside the page character set become '?'";
  return strText;
}

// Declared ahead because the state owns a decoder whose methods in turn call the state; the class
// is defined once the state is complete.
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
    vecOffsets.clear();
    nFound = 0;
    ForgetFields();
  }

  // A problem of the field being judged (or of none), at its value's first
  // byte: kept while there is room, or handed on.
  void Add(CCheckProblem::EKind eKind, std::string_view text,
           std::string_view explanation = std::string_view(), const int* pnCode = nullptr) {
    AddAt(FieldOffset(), eKind, text, explanation, pnCode);
  }

  void AddAt(std::size_t nOffset, CCheckProblem::EKind eKind, std::string_view text,
             std::string_view explanation = std::string_view(), const int* pnCode = nullptr) {
    ++nFound;
    const bool bKept = !fnHandler && vecProblems.size() < CInsertChecker::c_nMostKeptProblems;
    if (!bKept && !fnHandler) return;
    CCheckProblem& problem = bKept ? vecProblems.emplace_back() : handed;
    problem.nField = nFields;
    problem.strId.assign(pField ? pField->strId : std::string());
    problem.pItem = pItem;
    problem.eKind = eKind;
    problem.bHasCode = pnCode != nullptr;
    problem.nCode = pnCode ? *pnCode : 0;
    problem.strText.assign(text.data(), text.size());
    problem.strExplanation.assign(explanation.data(), explanation.size());
    if (bKept) {
      vecOffsets.push_back(nOffset);
    } else {
      fnHandler(problem, nOffset);
    }
  }

  // A field begins: its identifier looked up.
  void FieldId(const std::string& strFieldId) {
    // Counted before the lookup, so a field that is not held takes a number too.
    ++nFields;
    // The only call of Find in the state, so the entry stays valid for the whole field.
    pField = &lookup.Find(strFieldId);
    pItem = pField->pItem;
    // Lets the new field ask the partial-update list once for itself.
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
    return bPiece ? "the piece at position " + std::to_string(nPosition) : std::string("the value");
  }

  // Judges `value`, the whole value or the piece at `nPosition`: a whole
  // value's type, the field's length, and the sanitizer for a page field.
  // The common valid value is told without a copy.
  void JudgeData(std::string_view value, bool bPiece, std::uint32_t nPosition) {
    const CFieldLookup::SEntry& field = *pField;
    // A value that IsPlainValue accepts is taken as valid. For the rest JudgeType decides with
    // IsValidValue, which may still accept it.
    if (!bPiece && !IsPlainValue(value, field.eType)) JudgeType(value);
    const std::size_t nColumn = bPiece ? CPageRowUpdate::ColumnOffset(nPosition) : 0;
    // The piece's offset counts as used columns: 6 bytes at position 60 start at offset 59, and 59
    // + 6 = 65 exceeds a length of 64. A length of 0 sets no limit; without the first test each
    // non-empty value of such a field would be too long.
    if (field.nLength > 0 && nColumn + value.size() > std::size_t(field.nLength)) {
      JudgeLength(value.size(), nColumn, bPiece, nPosition);
    }
    // Judged even when the length was exceeded, so one piece can add both a too_long and a
    // sanitizer problem.
    if (field.bPage) JudgeRow(value, bPiece, nPosition);
  }

  void JudgeLength(std::size_t nSize, std::size_t nColumn, bool bPiece, std::uint32_t nPosition) {
    Add(CCheckProblem::eTooLong, What(bPiece, nPosition) + (nColumn ? " with " : " of ") +
                                     Counted(nSize, "byte") +
                                     (nColumn ? " runs past" : " is longer than") +
                                     " the field's length " + std::to_string(pField->nLength));
  }

  void JudgeType(std::string_view value) {
    const EAppendix_AType eType = pField->eType;
    strScratch.assign(value.data(), value.size());
    int nCode = 0;
    if (IsValidValue(strScratch, eType, nCode, vecExplanation)) return;
    // The lines hold the value's bytes as they are: escaped as the texts are.
    std::string strExplanation;
    for (const std::string& strLine : vecExplanation) {
      strExplanation += strExplanation.empty() ? "" : " ";
      AppendPrintable(strExplanation, strLine);
    }
    Add(CCheckProblem::eInvalidValue,
        What(false, 0) + " [" + Printable(strScratch) + "] is invalid for " + TypeName(eType),
        strExplanation, &nCode);
  }

  void JudgeRow(std::string_view value, bool bPiece, std::uint32_t nPosition) {
    strScratch.assign(value.data(), value.size());
    const bool bChanged = bSanitizerWarnings ? CSanitizeQuarnRow()(strScratch, strPage)
                                             : SanitizeQuarnRowQuietly(strScratch);
    if (!bChanged) return;
    const std::string strBefore(value);
    Add(CCheckProblem::eSanitizer, "the sanitizer would change " + What(bPiece, nPosition),
        SanitizerChanges(strBefore, strScratch) + ": [" + Printable(strBefore) + "] becomes [" +
            Printable(strScratch) + "]");
  }

  // Once per partial update: whether the list names the field.
  void JudgePartial() {
    if (bPartialJudged || !pPartialList) return;
    bPartialJudged = true;
    if (pPartialList->IsPartial(pItem->strName)) return;
    Add(CCheckProblem::eNotPartial,
        "a partial update, but " + Printable(pItem->strName) + " is not in appendix_p");
  }

  // ---- Reading a message's bytes beside the decoder (CheckInsert)

  // The decoder's reader and this one read the same fields one to one. A
  // clean message needs no places: this reader walks only as far as a
  // problem asks, so a message is read at most once more, and a valid one
  // not at all.
  void BeginReading(const unsigned char* pData, std::size_t nLength, std::size_t nBase) {
    pBytes = pData;
    nBytes = nLength;
    nBytesBase = nBase;
    reader.reset();
    bFieldOpen = false;
  }

  // Ends the reading also when an event throws.
  struct SReading {
    SInsertCheckState& state;
    ~SReading() { state.pBytes = nullptr; }
  };

  insert_format::CInsertReader& Reader() {
    if (!reader) {
      reader.emplace(pBytes, nBytes, nBytesBase);
      readField = insert_format::SInsertField();
    }
    return *reader;
  }

  // The reader at the field being judged; false past the fields it reads.
  bool ReadToField() {
    insert_format::CInsertReader& fields = Reader();
    while (readField.nField < nFields) {
      if (!fields.Next(readField)) return false;
    }
    return readField.nField == nFields;
  }

  std::size_t FieldOffset() {
    if (!pBytes || nFields == 0 || !ReadToField()) return CInsertChecker::c_nNoOffset;
    return readField.nValueOffset;
  }

  void ReadFieldId(const std::string& strFieldId) {
    CloseField(false);
    FieldId(strFieldId);
    bFieldOpen = true;
    bDelivered = false;
  }

  // The field's value or pieces arrived.
  void Delivered() { bDelivered = true; }

  // The field being judged is over. One that reached the checker as
  // nothing was a partial update that the decoder dropped, unless it is the
  // last and the message ended or broke off before its value did.
  void CloseField(bool bLast) {
    if (!bFieldOpen) return;
    bFieldOpen = false;
    if (bDelivered || (bLast && !(ReadToField() && readField.bHasValue))) return;
    Add(CCheckProblem::eUndecodablePartial,
        "a partial update with data before its first position: the decoder drops the field");
  }

  // After the decode: the problems of the bytes themselves.
  void EndReading(bool bDecoded) {
    CloseField(true);
    if (!bDecoded) AddDecodeError();
    ForgetFields();
    const std::size_t nGS = Find(insert_format::c_chGS, 0, nBytes);
    if (nGS == nBytes) return;
    // A GS before the FS of a message that decodes stands in a value.
    const std::size_t nInnerGS = bDecoded ? Find(insert_format::c_chGS, nGS + 1, nBytes) : nBytes;
    if (nInnerGS != nBytes && Find(insert_format::c_chFS, nGS + 1, nInnerGS) == nInnerGS) {
      const std::size_t nOffset = nBytesBase + nInnerGS;
      AddAt(nOffset, CCheckProblem::eMessageStart,
            "a message start (GS) at byte " + std::to_string(nOffset) +
                " where a field was expected: the message before it may have lost its FS");
    }
    if (pBytes[nBytes - 1] != insert_format::c_chFS &&
        Find(insert_format::c_chFS, nGS + 1, nBytes) == nBytes) {
      AddAt(nBytesBase + nGS, CCheckProblem::eTruncated,
            "truncated: the input ends before the message's FS");
    }
  }

  // The first `ch` among the bytes from `nFrom` to `nTo`, or `nTo`.
  std::size_t Find(unsigned char ch, std::size_t nFrom, std::size_t nTo) const {
    if (nFrom >= nTo) return nTo;
    const void* pFound = std::memchr(pBytes + nFrom, ch, nTo - nFrom);
    return pFound ? std::size_t(static_cast<const unsigned char*>(pFound) - pBytes) : nTo;
  }

  void AddDecodeError() {
    insert_format::CInsertReader& fields = Reader();
    while (fields.Next(readField)) {
    }
    const insert_format::SReadFault* pFault = fields.Fault();
    if (!pFault) {
      ForgetFields();
      AddAt(CInsertChecker::c_nNoOffset, CCheckProblem::eDecodeError, "decode error");
      return;
    }
    // A fault in a value is of the field the decoder stopped in; one in an
    // identifier has only its place.
    if (pFault->eSection != insert_format::SReadFault::eValue) ForgetFields();
    if (pFault->eSection == insert_format::SReadFault::eIdentifier) {
      nFields = static_cast<std::uint32_t>(pFault->nField);
    }
    AddAt(pFault->nOffset, CCheckProblem::eDecodeError,
          std::string("decode error in the ") + SectionName(pFault->eSection) + " at byte " +
              std::to_string(pFault->nOffset),
          pFault->szReason);
  }

  static const char* SectionName(insert_format::SReadFault::ESection eSection) {
    switch (eSection) {
      case insert_format::SReadFault::eHeader:
        return "header";
      case insert_format::SReadFault::eIdentifier:
        return "identifier";
      case insert_format::SReadFault::eValue:
        return "value";
    }
    return "";
  }

  const CAppendixA& dictionary;
  const CAppendixP* pPartialList;  // null: no list is asked
  bool bSanitizerWarnings = false;
  std::string strPage;
  // The problems kept and their places; all found, kept or not.
  std::vector<CCheckProblem> vecProblems;
  std::vector<std::size_t> vecOffsets;
  std::size_t nFound = 0;
  CInsertChecker::ProblemHandler fnHandler;
  CCheckProblem handed;  // the problem being handed on, capacity kept
  // The field being judged.
  std::uint32_t nFields = 0;
  CFieldLookup lookup;
  const CFieldLookup::SEntry* pField = nullptr;  // valid until the next lookup
  const Appendix_AItem* pItem = nullptr;         // pField's, or null
  bool bPartialJudged = false;
  // The message being read (CheckInsert); null bytes outside it.
  const unsigned char* pBytes = nullptr;
  std::size_t nBytes = 0;
  std::size_t nBytesBase = 0;
  std::optional<insert_format::CInsertReader> reader;  // made when a place is asked
  insert_format::SInsertField readField;               // the field it read last
  bool bFieldOpen = false;                             // a field of the message is being judged
  bool bDelivered = false;                             // its value or pieces arrived
  // Scratch, capacity kept.
  std::vector<std::string> vecExplanation;
  // Shared by JudgeType and JudgeRow; each fills it anew before use.
  std::string strScratch;
  std::unique_ptr<CCheckingDecoder> pDecoder;  // made by the first CheckInsert
};

namespace {

// Hands a decode's events to a checker.
class CCheckingDecoder : public CKestVellineDecoder {
 public:
  explicit CCheckingDecoder(SInsertCheckState& state) : m_state(state) {}

  // The handlers below run during this call, so the problems of the decoded fields are in the
  // state when it returns.
  bool Decode(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser) {
    return ParseInsert(pData, nLength, &parser);
  }

 protected:
  void OnFieldId(const std::string& strFieldId) override { m_state.ReadFieldId(strFieldId); }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    m_state.Delivered();
    // The decoder hands an empty value over as the single byte 0.
    m_state.FieldValue(std::string_view(reinterpret_cast<const char*>(pData),
                                        nLength == 1 && pData[0] == 0 ? 0 : nLength));
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    m_state.Delivered();
    m_state.FieldPiece(nPosition, std::string_view(reinterpret_cast<const char*>(pData), nLength));
  }
  void OnFieldEmptyPartialUpdate() override {
    m_state.Delivered();
    m_state.FieldEmptyPartialUpdate();
  }

 private:
  // The state owns this decoder, so it outlives the reference.
  SInsertCheckState& m_state;
};

}  // namespace

const char* CheckKindName(CCheckProblem::EKind eKind) {
  switch (eKind) {
    case CCheckProblem::eNotInDictionary:
      return "not_in_dictionary";
    case CCheckProblem::eInvalidValue:
      return "invalid_value";
    case CCheckProblem::eTooLong:
      return "too_long";
    case CCheckProblem::eNotPartial:
      return "not_partial";
    case CCheckProblem::eSanitizer:
      return "sanitizer";
    case CCheckProblem::eDecodeError:
      return "decode_error";
    case CCheckProblem::eUndecodablePartial:
      return "undecodable_partial";
    case CCheckProblem::eMessageStart:
      return "message_start";
    case CCheckProblem::eTruncated:
      return "truncated";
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

// Defined here because unique_ptr needs the complete SInsertCheckState to delete it, and the
// header only declares that type.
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
  // The loop does nothing without pieces, so the empty update is what asks the list; without it a
  // not_partial problem would be missed.
  if (nPieces == 0) FieldEmptyPartialUpdate();
  for (std::uint32_t i = 0; i < nPieces; ++i) {
    FieldPiece(pPieces[i].nPosition, pPieces[i].pData, pPieces[i].nLength);
  }
}

bool CInsertChecker::CheckInsert(const unsigned char* pData, std::uint32_t nLength,
                                 const CVellineParser& parser) {
  return CheckInsert(pData, nLength, parser, 0);
}

bool CInsertChecker::CheckInsert(const unsigned char* pData, std::uint32_t nLength,
                                 const CVellineParser& parser, std::size_t nBase) {
  SInsertCheckState& state = *m_pState;
  if (!pData) nLength = 0;
  // The header only names the page in the sanitizer's warnings.
  if (state.bSanitizerWarnings) {
    insert_format::ReadHeader(std::string_view(reinterpret_cast<const char*>(pData), nLength),
                              state.strPage);
  }
  state.Reset();
  if (!state.pDecoder) state.pDecoder.reset(new CCheckingDecoder(state));
  state.BeginReading(pData, nLength, nBase);
  const SInsertCheckState::SReading reading{state};
  const bool bDecoded = state.pDecoder->Decode(pData, nLength, parser);
  state.EndReading(bDecoded);
  return bDecoded;
}

const std::vector<CCheckProblem>& CInsertChecker::GetProblems() const {
  return m_pState->vecProblems;
}

std::size_t CInsertChecker::GetProblemOffset(std::size_t nIndex) const {
  const std::vector<std::size_t>& vecOffsets = m_pState->vecOffsets;
  return nIndex < vecOffsets.size() ? vecOffsets[nIndex] : c_nNoOffset;
}

std::size_t CInsertChecker::GetProblemsFound() const { return m_pState->nFound; }

void CInsertChecker::SetProblemHandler(ProblemHandler fnHandler) {
  m_pState->fnHandler = std::move(fnHandler);
}

const Appendix_AItem* CInsertChecker::FindField(const std::string& strFieldId) const {
  return FindFieldByKey(m_pState->dictionary, strFieldId);
}

std::string CInsertChecker::PrintableText(const std::string& strBytes) {
  return Printable(strBytes);
}
