#include "vellineutils/c/c_records.h"

#include <cstring>

#include "vellineutils/feed/insert_format.h"

namespace vu {
namespace {

using namespace insert_format;

// Where the decoder stops in a message that it rejects.
struct SDecodeError {
  std::uint32_t nKind = 0;  // a VU_RECORD_ERROR_ kind; 0 for none
  std::size_t nOffset = 0;  // from the message's GS
  std::string strReason;
};

const char* SeparatorName(unsigned char ch) {
  switch (ch) {
    case c_chFS: return "FS";
    case c_chGS: return "GS";
    case c_chRS: return "RS";
    default: return "US";
  }
}

// Follows only the separators and the counts of a message from its GS, so
// it finds a fault in exactly the messages that the decoder rejects: a
// section past its limit (the header's US bytes not counted; a value counted
// from its last US or GS) or a separator where the section cannot hold it.
SDecodeError FindDecodeError(const unsigned char* pData, std::size_t nLength) {
  SDecodeError error;
  std::uint32_t nKind = VU_RECORD_ERROR_HEADER;
  std::size_t nCount = 0;
  auto fail = [&](std::size_t i, std::string strReason) {
    error.nKind = nKind;
    error.nOffset = i;
    error.strReason = std::move(strReason);
    return error;
  };
  for (std::size_t i = 1; i < nLength; ++i) {
    const unsigned char ch = pData[i];
    const bool bSeparator = ch >= c_chFS && ch <= c_chUS;
    if (nKind == VU_RECORD_ERROR_HEADER) {
      if (nCount > c_nMaxHeader) return fail(i, "longer than 31 bytes (US not counted)");
      if (ch == c_chFS || ch == c_chGS) {
        return fail(i, std::string(SeparatorName(ch)) + " in the header");
      }
    } else if (nKind == VU_RECORD_ERROR_IDENTIFIER) {
      if (nCount > c_nMaxFieldId) return fail(i, "longer than 111 bytes");
      if (bSeparator && ch != c_chUS) {
        return fail(i, std::string(SeparatorName(ch)) + " in the identifier");
      }
    } else {
      if (nCount > c_nMaxValue) return fail(i, "longer than 479 bytes");
      if (ch == c_chFS) break;
    }
    if (ch == c_chRS) {
      nKind = VU_RECORD_ERROR_IDENTIFIER;
      nCount = 0;
    } else if (ch == c_chUS && nKind == VU_RECORD_ERROR_IDENTIFIER) {
      nKind = VU_RECORD_ERROR_VALUE;
      nCount = 0;
    } else if (nKind == VU_RECORD_ERROR_VALUE && (ch == c_chUS || ch == c_chGS)) {
      nCount = 0;
    } else if (ch != c_chUS) {
      ++nCount;
    }
  }
  return error;
}

// The header from the GS up to the first RS, FS or GS, its US bytes left out.
std::string HeaderOf(const unsigned char* pData, std::size_t nLength) {
  std::string strHeader;
  for (std::size_t i = 1; i < nLength; ++i) {
    const unsigned char ch = pData[i];
    if (ch == c_chRS || ch == c_chFS || ch == c_chGS) break;
    if (ch != c_chUS) strHeader += static_cast<char>(ch);
  }
  return strHeader;
}

const unsigned char* Find(const unsigned char* pData, std::size_t nFrom, std::size_t nLength,
                          unsigned char ch) {
  return static_cast<const unsigned char*>(std::memchr(pData + nFrom, ch, nLength - nFrom));
}

}  // namespace

void CDecodeRecorder::Add(std::uint32_t nKind, std::uint32_t nNumber, const void* pText,
                          std::size_t nLength) {
  m_vecRecords.push_back({nKind, nNumber, static_cast<std::uint32_t>(m_strText.size()),
                          static_cast<std::uint32_t>(nLength)});
  m_strText.append(static_cast<const char*>(pText), nLength);
}

void CDecodeRecorder::Record(const unsigned char* pData, std::size_t nStart, std::size_t nGS,
                             std::size_t nEnd, bool bComplete, const DecodeFn& fnDecode) {
  const std::size_t nMessage = m_vecRecords.size();
  m_vecRecords.push_back({VU_RECORD_MESSAGE, 0, static_cast<std::uint32_t>(nStart),
                          static_cast<std::uint32_t>(nEnd - nStart)});
  const unsigned char* pMessage = pData + nGS;
  const std::uint32_t nLength = static_cast<std::uint32_t>(nEnd - nGS);
  const std::string strHeader = HeaderOf(pMessage, nLength);
  Add(VU_RECORD_HEADER, 0, strHeader.data(), strHeader.size());
  // The decode's records come after the error and the log, which are known
  // only once it ran: they are moved behind them.
  const std::size_t nFirstEvent = m_vecRecords.size();
  const std::pair<bool, const char*> decoded = fnDecode(pMessage, nLength);
  std::vector<vu_decode_record> vecEvents(m_vecRecords.begin() + nFirstEvent, m_vecRecords.end());
  m_vecRecords.resize(nFirstEvent);
  if (!decoded.first) {
    const SDecodeError error = FindDecodeError(pMessage, nLength);
    if (error.nKind != 0) {
      Add(error.nKind, static_cast<std::uint32_t>(nGS - nStart + error.nOffset),
          error.strReason.data(), error.strReason.size());
    }
  }
  if (*decoded.second) Add(VU_RECORD_PROTOCOL_LOG, 0, decoded.second, std::strlen(decoded.second));
  m_vecRecords.insert(m_vecRecords.end(), vecEvents.begin(), vecEvents.end());
  m_vecRecords[nMessage].number =
      (decoded.first ? std::uint32_t{VU_MESSAGE_DECODED} : 0u) |
      (bComplete ? std::uint32_t{VU_MESSAGE_COMPLETE} : 0u);
}

vu_decode_records CDecodeRecorder::DecodeStream(const unsigned char* pData, std::size_t nLength,
                                                bool bFinal, std::size_t nMaxMessages,
                                                const DecodeFn& fnDecode) {
  m_vecRecords.clear();
  m_strText.clear();
  std::size_t nStart = 0;
  for (std::size_t nMessages = 0;
       nStart < nLength && (nMaxMessages == 0 || nMessages < nMaxMessages); ++nMessages) {
    const unsigned char* pGS = Find(pData, nStart, nLength, c_chGS);
    if (!pGS) {
      if (bFinal) nStart = nLength;
      break;
    }
    const std::size_t nGS = static_cast<std::size_t>(pGS - pData);
    const unsigned char* pFS = Find(pData, nGS + 1, nLength, c_chFS);
    if (!pFS && !bFinal) break;
    const std::size_t nEnd = pFS ? static_cast<std::size_t>(pFS - pData) + 1 : nLength;
    Record(pData, nStart, nGS, nEnd, pFS != nullptr, fnDecode);
    nStart = nEnd;
  }
  return {m_vecRecords.data(), m_vecRecords.size(),
          reinterpret_cast<const unsigned char*>(m_strText.data()), m_strText.size(), nStart};
}

}  // namespace vu
