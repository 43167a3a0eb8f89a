#include "vellineutils/check/field_lookup.h"

#include <cstring>

#include "vellineutils/dictionary/field_names.h"

namespace {

// Identifiers of up to this many bytes are compared as one word.
constexpr std::size_t c_nShortIdBytes = 8;

std::uint64_t Load32(const char* pBytes) {
  std::uint32_t nWord = 0;
  std::memcpy(&nWord, pBytes, sizeof nWord);
  return nWord;
}

// The bytes of an identifier of 1 to 8 bytes in one word: the first four
// and the last four (which overlap below 8), or for fewer than four the
// first, middle and last byte. Of one length, the same bytes give the same
// word and different bytes a different one. 0 for a longer identifier.
std::uint64_t ShortKeyOf(const std::string& strId) {
  const std::size_t nSize = strId.size();
  const char* pBytes = strId.data();
  if (nSize >= 4 && nSize <= c_nShortIdBytes) {
    return Load32(pBytes) | Load32(pBytes + nSize - 4) << 32;
  }
  if (nSize == 0 || nSize > c_nShortIdBytes) return 0;
  const auto Byte = [pBytes](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(pBytes[i]));
  };
  return Byte(0) | Byte(nSize / 2) << 8 | Byte(nSize - 1) << 16;
}

// A short identifier's hash mixes its word; a longer one's is FNV-1a.
// Identifiers are short, and a good spread in the low bits is all that
// matters.
std::size_t HashOf(const std::string& strId, std::uint64_t nShortKey) {
  if (strId.size() <= c_nShortIdBytes) {
    const std::uint64_t nHash = (nShortKey ^ strId.size()) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(nHash ^ nHash >> 29);
  }
  std::uint64_t nHash = 14695981039346656037ull;
  for (const char ch : strId) {
    nHash = (nHash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(nHash);
}

// `strA == strB` for two identifiers of one length, without a call.
bool SameBytes(const std::string& strA, const std::string& strB) {
  for (std::size_t i = 0; i < strA.size(); ++i) {
    if (strA[i] != strB[i]) return false;
  }
  return true;
}

}  // namespace

inline std::size_t CFieldLookup::SlotOf(const std::string& strId, std::size_t nHash,
                                        std::uint64_t nShortKey) const {
  const std::size_t nMask = m_vecSlots.size() - 1;
  for (std::size_t i = nHash & nMask;; i = (i + 1) & nMask) {
    const SEntry& entry = m_vecSlots[i];
    if (!entry.bUsed) return i;
    if (entry.nHash != nHash || entry.nShortKey != nShortKey ||
        entry.strId.size() != strId.size()) {
      continue;
    }
    if (strId.size() <= c_nShortIdBytes || SameBytes(entry.strId, strId)) return i;
  }
}

const CFieldLookup::SEntry& CFieldLookup::Find(const std::string& strId) {
  const std::uint64_t nShortKey = ShortKeyOf(strId);
  const std::size_t nHash = HashOf(strId, nShortKey);
  if (!m_vecSlots.empty()) {
    const SEntry& entry = m_vecSlots[SlotOf(strId, nHash, nShortKey)];
    if (entry.bUsed) return entry;
  }
  return Remember(strId, nHash, nShortKey);
}

const CFieldLookup::SEntry& CFieldLookup::Remember(const std::string& strId, std::size_t nHash,
                                                   std::uint64_t nShortKey) {
  if (m_vecSlots.empty()) m_vecSlots.resize(64);
  if ((m_nUsed + 1) * 2 > m_vecSlots.size()) Grow();
  SEntry& entry = m_vecSlots[SlotOf(strId, nHash, nShortKey)];
  entry.strId = strId;
  entry.nHash = nHash;
  entry.nShortKey = nShortKey;
  entry.bUsed = true;
  entry.pItem = FindFieldByKey(m_dictionary, strId);
  if (const Appendix_AItem* pItem = entry.pItem) {
    entry.nLength = pItem->nFieldLength;
    entry.eType = pItem->eFieldType;
    entry.bPage = m_dictionary.IsPageField(pItem->nFid);
  }
  ++m_nUsed;
  return entry;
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
    if (entry.bUsed)
      m_vecSlots[SlotOf(entry.strId, entry.nHash, entry.nShortKey)] = std::move(entry);
  }
}
