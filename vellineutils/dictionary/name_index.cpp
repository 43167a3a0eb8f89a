// The dictionary's name index (CAppendixA::CNameIndex).
#include <functional>

#include "vellineutils/dictionary/appendix_a.h"

namespace {

// Must be a power of two, because slots are picked with size - 1 as a bit mask; doubling keeps it
// so.
const std::size_t c_nFirstSlots = 64;

std::size_t HashOf(std::string_view svName) { return std::hash<std::string_view>()(svName); }

}  // namespace

// Needs a non-empty table with a free slot, or the loop would not end for an absent name. With 64
// slots, hash 130 starts at slot 2, then tries 3.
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
  // The larger table is allocated before the swap, so a failed allocation leaves the index
  // unchanged.
  vecOld.swap(m_vecSlots);
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (const SSlot& slot : vecOld) {
    if (slot.pItem == nullptr) continue;
    // With 128 slots, hash 70 moves from slot 6 to 70.
    std::size_t i = slot.nHash & nMask;
    while (m_vecSlots[i].pItem != nullptr) i = (i + 1) & nMask;
    m_vecSlots[i] = slot;
  }
}

bool CAppendixA::CNameIndex::Insert(const Appendix_AItem* pItem) {
  // Growing comes before probing, since it would invalidate the slot reference.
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
