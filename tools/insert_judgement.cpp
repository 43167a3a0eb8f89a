/*
 * Checks the decoded fields of one insert and returns one text per problem found. JudgeInsert
 * passes the fields in message order to a CJudge, which looks each one up in the dictionary and
 * judges its value or its pieces; both routes end in the length and sanitizer checks of Bytes.
 * Field sets the place text that prefixes every problem added until the next field.
 */
#include "insert_judgement.h"

#include <algorithm>

#include "field_key.h"
#include "value_verdict.h"

namespace {

class CJudge {
 public:
  CJudge(CToolContext& context, const std::string& strPage)
      : m_context(context), m_dictionary(context.Dictionary()),
        m_partialList(context.PartialList()), m_strPage(strPage) {}

  void Field(std::size_t nField, const CDecodedField& field) {
    m_strPlace = FieldPlace(nField, field.m_strId);
    const Appendix_AItem* pItem = FindField(m_dictionary, field.m_strId);
    // Without a dictionary record there is no type, length or FID to check against, so this one
    // problem ends the field.
    if (!pItem) {
      Add("not in the dictionary");
    } else if (field.m_eKind == CDecodedField::eValue) {
      Value(*pItem, field.m_strValue);
    } else {
      // Every kind but eValue comes here; a field without pieces gets only the appendix_p check.
      PartialUpdate(*pItem, field);
    }
  }

  // Moves the list out, so it is called once, after the last field.
  std::vector<std::string> Take() { return std::move(m_vecProblems); }

 private:
  void Add(const std::string& strText) { m_vecProblems.push_back(m_strPlace + ": " + strText); }

  void Value(const Appendix_AItem& item, const std::string& strValue) {
    const CValueVerdict verdict = JudgeValue(m_context, strValue, item.eFieldType);
    if (!verdict.m_bValid) {
      Add("the value [" + Printable(strValue) + "] is invalid for " +
          TypeName(item.eFieldType) + ", code " + std::to_string(verdict.m_nCode));
    }
    // Runs after an invalid verdict too, so one value can yield up to three problems.
    Bytes(item, strValue, 0, "the value");
  }

  void PartialUpdate(const Appendix_AItem& item, const CDecodedField& field) {
    if (!m_partialList.IsPartial(item.strName)) {
      Add("a partial update, but " + Printable(item.strName) + " is not in appendix_p");
    }
    for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
      // Positions count columns from 1; 0 stands for 1.
      const std::size_t nColumn = std::max<std::uint32_t>(piece.m_nPosition, 1) - 1;
      Bytes(item, piece.m_strData, nColumn,
            "the piece at position " + std::to_string(piece.m_nPosition));
    }
  }

  // The field's length, and the sanitizer for a page field.
  void Bytes(const Appendix_AItem& item, const std::string& strBytes, std::size_t nColumn,
             const std::string& strWhat) {
    // With a length of 10, four bytes at position 7 fit (6 + 4 = 10), but at position 8 they run
    // past (7 + 4 = 11). A length of 0 or less turns the check off.
    if (item.nFieldLength > 0 && nColumn + strBytes.size() > std::size_t(item.nFieldLength)) {
      Add(strWhat + " of " + Counted(strBytes.size(), "byte") +
          (nColumn ? " runs past" : " is longer than") + " the field's length " +
          std::to_string(item.nFieldLength));
    }
    if (!m_dictionary.IsPageField(item.nFid)) return;
    std::string strSanitized = strBytes;
    // The sanitizer edits its argument in place, so it gets a copy and the message can show both
    // forms.
    if (CSanitizeQuarnRow()(strSanitized, m_strPage)) {
      Add("the sanitizer would change " + strWhat + ": [" + Printable(strBytes) +
          "] becomes [" + Printable(strSanitized) + "]");
    }
  }

  CToolContext& m_context;
  const CAppendixA& m_dictionary;
  const CAppendixP& m_partialList;
  // A reference to the insert's header, which must outlive the judge.
  const std::string& m_strPage;
  std::string m_strPlace;
  std::vector<std::string> m_vecProblems;
};

}  // namespace

std::vector<std::string> JudgeInsert(CToolContext& context, const CInsertJson& insert) {
  CJudge judge(context, insert.m_strHeader);
  for (std::size_t k = 0; k < insert.m_vecFields.size(); ++k) {
    judge.Field(k + 1, insert.m_vecFields[k]);
  }
  return judge.Take();
}
