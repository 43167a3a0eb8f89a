// The dictionary's two indexes: names (CAppendixA::CNameIndex) and FIDs
// (CAppendixA::FidMap), open-addressing hash tables with linear probing.
#include <functional>

#include "vellineutils/dictionary/appendix_a.h"

namespace {

const std::size_t c_nFirstSlots = 64;

std::size_t HashOf(std::string_view svName) { return std::hash<std::string_view>()(svName); }

}  // namespace

std::size_t CAppendixA::CNameIndex::Probe(std::string_view svName, std::size_t nHash) const {
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (std::size_t i = nHash & nMask;; i = (i + 1) & nMask) {
    const SSlot& slot = m_vecSlots[i];
    if (slot.pItem == nullptr) return i;
    if (slot.nHash == nHash && slot.pItem->strName == svName) return i;
  }
}

void CAppendixA::CNameIndex::Grow() {
  std::vector<SSlot> vecOld(m_vecSlots.empty() ? c_nFirstSlots : m_vecSlots.size() * 2,
                            SSlot{0, nullptr});
  vecOld.swap(m_vecSlots);
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (const SSlot& slot : vecOld) {
    if (slot.pItem == nullptr) continue;
    std::size_t i = slot.nHash & nMask;
    while (m_vecSlots[i].pItem != nullptr) i = (i + 1) & nMask;
    m_vecSlots[i] = slot;
  }
}

bool CAppendixA::CNameIndex::Insert(const Appendix_AItem* pItem) {
  if ((m_nCount + 1) * 2 > m_vecSlots.size()) Grow();
  const std::size_t nHash = HashOf(pItem->strName);
  SSlot& slot = m_vecSlots[Probe(pItem->strName, nHash)];
  if (slot.pItem != nullptr) return false;
  slot = SSlot{nHash, pItem};
  ++m_nCount;
  return true;
}

const Appendix_AItem* CAppendixA::CNameIndex::Find(std::string_view svName) const {
  if (m_nCount == 0) return nullptr;
  return m_vecSlots[Probe(svName, HashOf(svName))].pItem;
}

// ---- the FID index (CAppendixA::FidMap)

namespace {

// The slots are chosen by the low bits of the hash, so every bit of the FID
// must reach them: FIDs that differ only in their high bits (multiples of
// 65536, say) would otherwise share one slot and its probe run. The 32-bit
// finaliser of MurmurHash3 mixes all bits into all bits.
std::size_t HashOfFid(std::int32_t nFid) {
  std::uint32_t nHash = static_cast<std::uint32_t>(nFid);
  nHash ^= nHash >> 16;
  nHash *= 0x85EBCA6Bu;
  nHash ^= nHash >> 13;
  nHash *= 0xC2B2AE35u;
  nHash ^= nHash >> 16;
  return nHash;
}

}  // namespace

std::size_t CAppendixA::FidMap::Probe(std::int32_t nFid) const {
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (std::size_t i = HashOfFid(nFid) & nMask;; i = (i + 1) & nMask) {
    const std::uint32_t nPlace = m_vecSlots[i];
    if (nPlace == 0 || m_vecEntries[nPlace - 1].first == nFid) return i;
  }
}

void CAppendixA::FidMap::Grow() {
  m_vecSlots.assign(m_vecSlots.empty() ? c_nFirstSlots : m_vecSlots.size() * 2, 0);
  for (std::size_t nPlace = 0; nPlace < m_vecEntries.size(); ++nPlace) {
    m_vecSlots[Probe(m_vecEntries[nPlace].first)] = static_cast<std::uint32_t>(nPlace + 1);
  }
}

bool CAppendixA::FidMap::Insert(std::int32_t nFid, const Appendix_AItem* pItem) {
  if ((m_vecEntries.size() + 1) * 2 > m_vecSlots.size()) Grow();
  std::uint32_t& nPlace = m_vecSlots[Probe(nFid)];
  if (nPlace != 0) return false;
  m_vecEntries.emplace_back(nFid, pItem);
  nPlace = static_cast<std::uint32_t>(m_vecEntries.size());
  return true;
}

const Appendix_AItem* CAppendixA::FidMap::Find(std::int32_t nFid) const {
  if (m_vecEntries.empty()) return nullptr;
  const std::uint32_t nPlace = m_vecSlots[Probe(nFid)];
  return nPlace == 0 ? nullptr : m_vecEntries[nPlace - 1].second;
}
