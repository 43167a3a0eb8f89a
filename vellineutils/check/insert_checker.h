// Judging inserts: would the network take this insert as it is meant? The
// checker finds the problems of the fields of one insert, from the decoder's
// events (a message's bytes) or from what a client is about to give the
// encoder, against the field dictionary and the partial-update list.
//
// A field's problems, in this order:
//   not_in_dictionary  the dictionary holds no field of that identifier (a
//                      name, or else an FID written in decimal); nothing
//                      more is judged of the field
//   invalid_value      a full value that IsValidValue rejects for the
//                      field's type; with its error code, and as explanation
//                      the validator's lines joined by spaces
//   too_long           a full value longer than the field's length, or a
//                      piece that runs past it (a field of length 0 has no
//                      limit)
//   not_partial        a partial update (also an empty one) of a field that
//                      the partial-update list does not name; before the
//                      problems of its pieces
//   sanitizer          a value or piece of a page field that the page row
//                      sanitizer would change, with what it would become
//   decode_error       bytes that the decoder rejects (CheckInsert only)
// Pieces are judged one by one for too_long and sanitizer, in the order
// given; positions count columns from 1, and position 0 is column 1 too. A
// piece is not judged against the field's type: it is part of a value.
//
// Texts say what is wrong in words, for example "the value [101.25] is
// invalid for PRICE" with the explanation "[101.25] is an invalid price -
// not a valid number.", or "the piece at position 60 with 6 bytes runs past
// the field's length 64". Texts and explanations are printable: the bytes
// of a value or a name inside them are written as Printable makes them
// (printable.h), a backslash as \\ and a byte outside 0x20-0x7E as \xNN.
//
// Checking logs nothing: validation explains every rejection to the checker
// without the throttled log (validation.h), and the sanitizer's judgement
// leaves its once-per-process warnings to real sanitizing, unless
// SetSanitizerWarnings asks for them. A valid insert is judged without
// allocating once the checker has judged one like it.
//
// A checker remembers the records of the identifiers it has looked up (up
// to 4096): fields added to the dictionary after it first met their
// identifier are not seen by it; make checkers once the dictionary is read.
//
// Threads: one checker is used by one thread at a time; any number of
// checkers may check at once, on one dictionary and partial-update list,
// as long as nothing re-reads the list meanwhile.
#ifndef VELLINEUTILS_CHECK_INSERT_CHECKER_H_
#define VELLINEUTILS_CHECK_INSERT_CHECKER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/export.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/partial/appendix_p.h"

struct SInsertCheckState;

// One problem of an insert.
struct CCheckProblem {
  // The values are stable.
  enum EKind {
    eNotInDictionary = 0,
    eInvalidValue = 1,
    eTooLong = 2,
    eNotPartial = 3,
    eSanitizer = 4,
    eDecodeError = 5
  };

  std::uint32_t nField = 0;               // the field's place in the insert, from 1; 0 for none
  std::string strId;                      // the field's identifier as given; empty for none
  // The field's record (FID, name), null when not held; valid while the
  // dictionary is.
  const Appendix_AItem* pItem = nullptr;
  EKind eKind = eNotInDictionary;
  bool bHasCode = false;  // invalid_value only
  int nCode = 0;          // IsValidValue's error code when bHasCode
  std::string strText;         // what is wrong, in words
  std::string strExplanation;  // why, or empty
};

// The kind's name as the tool's JSON writes it: "not_in_dictionary",
// "invalid_value", "too_long", "not_partial", "sanitizer", "decode_error";
// "" for a value outside the enumeration.
VELLINEUTILS_API const char* CheckKindName(CCheckProblem::EKind eKind);

class VELLINEUTILS_API CInsertChecker {
 public:
  // Judges against the held dictionary and partial-update list (their
  // Instance(), which reads each file on first use).
  CInsertChecker();
  // Judges against `dictionary` and `partialList`, which must outlive the
  // checker.
  CInsertChecker(const CAppendixA& dictionary, const CAppendixP& partialList);
  // Judges against `dictionary` alone, for values and pieces: no list is
  // asked, so a partial update has no not_partial problem.
  explicit CInsertChecker(const CAppendixA& dictionary);
  ~CInsertChecker();
  CInsertChecker(const CInsertChecker&) = delete;
  CInsertChecker& operator=(const CInsertChecker&) = delete;

  // Whether judging a page field logs the sanitizer's warnings as
  // sanitizing the value would (once per process each, naming the insert's
  // header as the page). Off by default.
  void SetSanitizerWarnings(bool bLog);

  // Starts an insert: forgets the problems found so far and takes
  // `strHeader` as the page's name. Fields are numbered from 1 since the
  // last BeginInsert (or construction).
  void BeginInsert(const std::string& strHeader);

  // The fields as a decoder's events deliver them (CKestVellineDecoder), so
  // that a client's own decoder can hand them on. FieldId starts a field
  // and judges its identifier; the others judge what the field holds: a
  // full value, one piece of a partial update (the first piece, or an empty
  // partial update, also asks the partial-update list). Values and pieces
  // are judged as given: a decoder's single byte 0 for an empty value is
  // passed on as length 0. Each call appends the problems it finds; a field
  // not held is judged no further.
  void FieldId(const std::string& strFieldId);
  void FieldValue(const unsigned char* pData, std::uint32_t nLength);
  void FieldPiece(std::uint32_t nPosition, const unsigned char* pData, std::uint32_t nLength);
  void FieldEmptyPartialUpdate();

  // A whole field as the encoder takes it (CKestVellineEncoder's
  // AddFieldValue and AddFieldPartialUpdate), judged as the events above
  // judge it: a client checks each field beside adding it to the encoder.
  // No pieces is an empty partial update.
  void AddFieldValue(const std::string& strFieldId, const unsigned char* pData,
                     std::uint32_t nLength);
  void AddFieldPartialUpdate(const std::string& strFieldId,
                             const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                             std::uint32_t nPieces);

  // Decodes the `nLength` bytes at `pData` as one insert message with
  // `parser` and judges it as BeginInsert with its header, then its fields
  // as the decoder delivers them (a value the decoder gives as the single
  // byte 0 is the empty value). Returns the decoder's result; on false the
  // problems end with one decode_error ("decode error", no field), after
  // those of the fields decoded before the error.
  bool CheckInsert(const unsigned char* pData, std::uint32_t nLength,
                   const CVellineParser& parser);

  // The problems found since the last BeginInsert, in order. Valid until
  // the next non-const call.
  const std::vector<CCheckProblem>& GetProblems() const;

  // The record of the field that `strFieldId` names, as FindFieldByKey
  // finds it (field_names.h): a name, or else an FID written in decimal.
  // Null when not held.
  const Appendix_AItem* FindField(const std::string& strFieldId) const;

  // The bytes as the texts show them: Printable (printable.h).
  static std::string PrintableText(const std::string& strBytes);

 private:
  std::unique_ptr<SInsertCheckState> m_pState;
};

#endif  // VELLINEUTILS_CHECK_INSERT_CHECKER_H_
