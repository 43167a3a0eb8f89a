#include "vellineutils/partial/appendix_p.h"

#include "vellineutils/norv/log.h"
#include "vellineutils/norv/text.h"
#include "vellineutils/partial/notifier_calls.h"

namespace vu_partial {

CNotifierCall::CNotifierCall(const CAppendixP& list)
    : m_refusal(list,
                "a reading of the partial-update list was started from inside a call of its "
                "notifier") {}

bool IsInNotifierCall(const CAppendixP& list) {
  return vu_config::CRefusedReading::IsRefused(list);
}

}  // namespace vu_partial

namespace {

// Tells the notifier attached (`pAttached`, the list's own member) that
// `strField` is about to leave the set. A notifier attached from inside the
// call has just been told that the name is in the set: it hears of the
// removal as well.
void ReportRemoval(const CAppendixP& list, CAppendixPConfigurationNotifier* const& pAttached,
                   const std::string& strField) {
  CAppendixPConfigurationNotifier* pTold = nullptr;
  while (pAttached != nullptr && pAttached != pTold) {
    pTold = pAttached;
    const vu_partial::CNotifierCall call(list);
    pTold->OnFieldRemoved(strField);
  }
}

}  // namespace

CAppendixP::CAppendixP()
    : CMarketDataConfigurationFile(
          s_strFileName, "a list of Ostrella fields allowed to be partially updated", true),
      m_pNotifier(nullptr),
      m_nParseCount(0) {
  ParseFile();
}

CAppendixP::~CAppendixP() = default;

void CAppendixP::UseCustomFileName(const std::string& strFileName) {
  if (&strFileName != &s_strFileName) s_strFileName = strFileName;
}

bool CAppendixP::IsPartial(const std::string& strField) const {
  return m_mapFields.find(strField) != m_mapFields.end();
}

void CAppendixP::SetNotifier(CAppendixPConfigurationNotifier* pNotifier) {
  if (pNotifier == m_pNotifier) return;
  m_pNotifier = pNotifier;
  if (!pNotifier) return;
  // The notifier handed in hears every name, also when it detaches itself or
  // attaches another from inside a call.
  const vu_partial::CNotifierCall call(*this);
  for (const FieldMap::value_type& entry : m_mapFields) pNotifier->OnFieldAdded(entry.first);
}

bool CAppendixP::DoParseFile(std::istream& stream) {
  vu_config::CRefusedReading::ThrowIfRefused(*this);
  // A stream that has already failed delivers no reading, not an empty one.
  if (stream.fail()) return false;
  ++m_nParseCount;
  if (!CMarketDataConfigurationFile::DoParseFile(stream)) return false;
  // A stream error cut the reading short: the names it did not reach stay.
  if (stream.bad()) return false;
  RemoveUnread();
  return true;
}

void CAppendixP::RemoveUnread() {
  for (FieldMap::iterator it = m_mapFields.begin(); it != m_mapFields.end();) {
    if (it->second == m_nParseCount) {
      ++it;
      continue;
    }
    ReportRemoval(*this, m_pNotifier, it->first);
    it = m_mapFields.erase(it);
  }
}

void CAppendixP::ParseLine(const std::string& strLine) {
  if (strLine[0] == '#') return;
  std::string strField(strLine);
  norv::StringStrip(strField, norv::String::eStripBoth, ' ');
  if (strField.find(' ') != std::string::npos) {
    norv::LogErr("Line ignored in %s file: %s ", GetFileName().c_str(), strLine.c_str());
    return;
  }
  const std::pair<FieldMap::iterator, bool> inserted =
      m_mapFields.emplace(std::move(strField), m_nParseCount);
  if (!inserted.second) {
    inserted.first->second = m_nParseCount;
    return;
  }
  if (!m_pNotifier) return;
  const vu_partial::CNotifierCall call(*this);
  m_pNotifier->OnFieldAdded(inserted.first->first);
}
