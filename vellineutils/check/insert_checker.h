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
// CheckInsert also judges the message's bytes, after its fields' problems:
//   undecodable_partial  a partial update with data before its first
//                        position, which the decoder drops (in the field's
//                        place among the problems)
//   decode_error       bytes that the decoder rejects: where it stopped and
//                      why ("RS in the identifier")
//   message_start      a GS where a field was expected, in a message that
//                      decodes: most often the message before lost its FS
//   truncated          the bytes end before the message's FS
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
// Each problem of CheckInsert has a place: the byte offset of the first
// byte of the field's value for a field's problem, of the byte at which the
// decoder stopped for decode_error, of the inner GS for message_start and
// of the message's GS for truncated, counted from the bytes given (plus the
// base given). Problems of fields given through the other calls have none
// (c_nNoOffset).
//
// Memory is bounded whatever an insert holds: the first
// c_nMostKeptProblems problems are kept and the rest only counted, or,
// with a problem handler, each is handed on as it is found and none is
// kept.
//
// Checking logs nothing but the decoder's own line for a partial update it
// cannot read ("Unable to decode partial update for field ..."):
// validation explains every rejection to the checker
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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/export.h"
#include "vellineutils/feed/insert_reader.h"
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
    eDecodeError = 5,
    eUndecodablePartial = 6,
    eMessageStart = 7,
    eTruncated = 8
  };

  std::uint32_t nField = 0;  // the field's place in the insert, from 1; 0 for none
  std::string strId;         // the field's identifier as given; empty for none
  // The field's record (FID, name), null when not held; valid while the
  // dictionary is.
  const Appendix_AItem* pItem = nullptr;
  EKind eKind = eNotInDictionary;  // what is wrong
  bool bHasCode = false;           // invalid_value only
  int nCode = 0;                   // IsValidValue's error code when bHasCode
  std::string strText;             // what is wrong, in words
  std::string strExplanation;      // why, or empty
};

// The kind's name, as a text for reports and JSON: "not_in_dictionary",
// "invalid_value", "too_long", "not_partial", "sanitizer", "decode_error",
// "undecodable_partial", "message_start", "truncated"; "" for a value
// outside the enumeration.
VELLINEUTILS_API const char* CheckKindName(CCheckProblem::EKind eKind);

// Judges inserts as the network would take them, from a message's bytes
// (CheckInsert) or beside the encoder (BeginInsert, AddFieldValue,
// AddFieldPartialUpdate), against the held dictionary and partial-update
// list; the problems of the last insert are kept for the caller.
class VELLINEUTILS_API CInsertChecker {
 public:
  // The place of a problem that has none.
  static constexpr std::size_t c_nNoOffset = insert_format::c_nNoOffset;
  // The problems of one insert kept; those found beyond are counted only.
  static constexpr std::size_t c_nMostKeptProblems = 1000;

  // Takes each problem as it is found, with its place (c_nNoOffset for
  // none); the problem is valid during the call only.
  using ProblemHandler = std::function<void(const CCheckProblem& problem, std::size_t nOffset)>;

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
  // byte 0 is the empty value), then the bytes themselves: decode_error
  // ("decode error in the value at byte 1234", with the reason as
  // explanation; the field it stopped in, or for the identifier only its
  // place), message_start (only in a message that decodes) and truncated.
  // Returns the decoder's result. With `nBase`, the bytes stand at that
  // offset of a larger input: every place, and every byte named in a text,
  // counts from that input's start.
  bool CheckInsert(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser);
  bool CheckInsert(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser,
                   std::size_t nBase);

  // The problems found since the last BeginInsert, in order: the first
  // c_nMostKeptProblems of them, none while a handler takes them. Valid
  // until the next non-const call.
  const std::vector<CCheckProblem>& GetProblems() const;
  // The place of GetProblems()[nIndex]; c_nNoOffset for none, or past the
  // last.
  std::size_t GetProblemOffset(std::size_t nIndex) const;
  // Every problem found since the last BeginInsert, kept or not.
  std::size_t GetProblemsFound() const;

  // Hands every problem found from now on to `fnHandler` in place of
  // keeping it; an empty handler keeps them again. A handler must not call
  // the checker.
  void SetProblemHandler(ProblemHandler fnHandler);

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
