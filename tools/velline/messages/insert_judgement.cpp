/*
 * Runs the fields of an insert through the dictionary and the value and piece judges, and collects
 * a line of text for each problem. JudgeInsert makes one CJudge and feeds it the fields in order;
 * findings gather in a vector shared by the judging calls, are put into text under the field's
 * place, and are cleared before the next field. The judge holds references to the context and the
 * header, so both must outlive it.
 */
#include "messages/insert_judgement.h"

#include "cli/field_key.h"
#include "messages/value_verdict.h"

namespace {

class CJudge {
 public:
  CJudge(CToolContext& context, const std::string& strPage)
      : m_context(context), m_dictionary(context.Dictionary()),
        m_partialList(context.PartialList()), m_strPage(strPage) {}

  void Field(std::size_t nField, const CDecodedField& field) {
    const std::string strPlace = FieldPlace(nField, field.m_strId);
    const Appendix_AItem* pItem = FindField(m_dictionary, field.m_strId);
    if (!pItem) {
      Add(strPlace, "not in the dictionary");
      return;
    }
    const Appendix_AItem& item = *pItem;
    if (field.m_eKind == CDecodedField::eValue) {
      JudgeFieldValue(m_context, m_dictionary, item, field.m_strValue, 0, true, "the value",
                      m_strPage, m_vecFindings);
    } else {
      // The pieces are judged even when the field is not in the list, so one field can give both
      // problems. An empty partial update has no pieces and meets only this test.
      if (!m_partialList.IsPartial(item.strName)) {
        Add(strPlace, "a partial update, but " + Printable(item.strName) + " is not in appendix_p");
      }
      for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
        JudgeFieldPiece(m_context, m_dictionary, item, piece.m_nPosition, piece.m_strData,
                        m_strPage, m_vecFindings);
      }
    }
    for (const CFinding& finding : m_vecFindings) Add(strPlace, FindingText(finding));
    // Left in place, these findings would be reported again under the next field's place.
    m_vecFindings.clear();
  }

  std::vector<std::string> Take() { return std::move(m_vecProblems); }

 private:
  // TEXT[, code N][: EXPLANATION], as check writes a problem.
  static std::string FindingText(const CFinding& finding) {
    std::string strText = finding.m_strText;
    if (finding.m_bHasCode) strText += ", code " + std::to_string(finding.m_nCode);
    if (!finding.m_strExplanation.empty()) strText += ": " + Printable(finding.m_strExplanation);
    return strText;
  }

  void Add(const std::string& strPlace, const std::string& strText) {
    m_vecProblems.push_back(strPlace + ": " + strText);
  }

  CToolContext& m_context;
  const CAppendixA& m_dictionary;
  const CAppendixP& m_partialList;
  const std::string& m_strPage;
  std::vector<CFinding> m_vecFindings;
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
