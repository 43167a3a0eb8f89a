#include "vellineutils/check/field_lookup.h"

#include <charconv>

namespace {

// FNV-1a: identifiers are short, and a good spread is all that matters.
std::size_t HashOf(const std::string& strId) {
  std::uint64_t nHash = 14695981039346656037ull;
  for (const char ch : strId) {
    nHash = (nHash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(nHash);
}

// True when `strKey` is a 32-bit FID written in decimal (an optional '-',
// then digits only); the number is stored in `nFid`.
bool ParseDecimalFid(const std::string& strKey, std::int32_t& nFid) {
  if (strKey.empty() || strKey[0] == '+') return false;
  const char* pEnd = strKey.data() + strKey.size();
  const std::from_chars_result result = std::from_chars(strKey.data(), pEnd, nFid);
  return result.ec == std::errc() && result.ptr == pEnd;
}

// `strA == strB` without a call: identifiers are a few bytes long.
bool SameBytes(const std::string& strA, const std::string& strB) {
  if (strA.size() != strB.size()) return false;
  for (std::size_t i = 0; i < strA.size(); ++i) {
    if (strA[i] != strB[i]) return false;
  }
  return true;
}

}  // namespace

const Appendix_AItem* CFieldLookup::LookUp(const CAppendixA& dictionary,
                                           const std::string& strId, bool& bByFid) {
  const Appendix_AItem* pItem = dictionary.GetItem(strId);
  std::int32_t nFid = 0;
  bByFid = !pItem && ParseDecimalFid(strId, nFid);
  return bByFid ? dictionary.GetItem(nFid) : pItem;
}

const CFieldLookup::SEntry& CFieldLookup::Find(const std::string& strId) {
  if (m_vecSlots.empty()) m_vecSlots.resize(64);
  const std::size_t nHash = HashOf(strId);
  std::size_t nSlot = SlotOf(strId, nHash);
  if (m_vecSlots[nSlot].bUsed) return m_vecSlots[nSlot];
  if ((m_nUsed + 1) * 2 > m_vecSlots.size()) {
    Grow();
    nSlot = SlotOf(strId, nHash);
  }
  SEntry& entry = m_vecSlots[nSlot];
  entry.strId = strId;
  entry.nHash = nHash;
  entry.bUsed = true;
  bool bByFid = false;
  entry.pItem = LookUp(m_dictionary, strId, bByFid);
  if (const Appendix_AItem* pItem = entry.pItem) {
    entry.nLength = pItem->nFieldLength;
    entry.eType = pItem->eFieldType;
    entry.bPage = bByFid ? pItem->nPageWidth != 0 && pItem->nPageRow != 0
                         : m_dictionary.IsPageField(pItem->nFid);
  }
  ++m_nUsed;
  return entry;
}

std::size_t CFieldLookup::SlotOf(const std::string& strId, std::size_t nHash) const {
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (std::size_t i = nHash & nMask;; i = (i + 1) & nMask) {
    const SEntry& entry = m_vecSlots[i];
    if (!entry.bUsed || (entry.nHash == nHash && SameBytes(entry.strId, strId))) return i;
  }
}

// Twice the room, or, at the most entries, the same room emptied.
void CFieldLookup::Grow() {
  if (m_nUsed >= c_nMostEntries) {
    for (SEntry& entry : m_vecSlots) entry.bUsed = false;
    m_nUsed = 0;
    return;
  }
  std::vector<SEntry> vecOld(m_vecSlots.size() * 2);
  vecOld.swap(m_vecSlots);
  for (SEntry& entry : vecOld) {
    if (entry.bUsed) m_vecSlots[SlotOf(entry.strId, entry.nHash)] = std::move(entry);
  }
}
