// The C interface: the page-feed parser and the insert decoder.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/c/c_parser_handle.h"
#include "vellineutils/c/c_records.h"
#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/feed/printable.h"
#include "vellineutils/feed/velline_parser.h"

// A decoder that delivers its events to the C callbacks, or, while it
// decodes into records, to its recorder.
struct vu_decoder final : CKestVellineDecoder {
  // The callback table is copied, so the caller's struct may go once the decoder exists. pUserData
  // is kept as a bare pointer and must stay valid for as long as callbacks use it.
  vu_decoder(const vu_decoder_callbacks& callbacks, void* pUserData)
      : m_callbacks(callbacks), m_pUserData(pUserData) {}

  // The parser is handed over for this one call and not kept in this struct, so each message can
  // bring its own.
  bool Decode(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser) {
    return ParseInsert(pData, nLength, &parser);
  }
  void Abort() { AbortParsing(); }

  // Decodes one message into `recorder`'s records instead of the callbacks.
  bool DecodeInto(vu::CDecodeRecorder& recorder, const unsigned char* pData, std::uint32_t nLength,
                  const CVellineParser& parser) {
    m_pRecorder = &recorder;
    const bool bDecoded = Decode(pData, nLength, parser);
    m_pRecorder = nullptr;
    return bDecoded;
  }
  vu::CDecodeRecorder& Recorder() { return m_recorder; }
  const vu::CDecodeRecorder& Recorder() const { return m_recorder; }

 protected:
  void OnFieldId(const std::string& strFieldId) override {
    if (m_pRecorder) {
      m_pRecorder->AddField(strFieldId);
    } else if (m_callbacks.on_field_id) {
      // The pointer leads into strFieldId, so a callback that needs the id later must copy it.
      m_callbacks.on_field_id(this, m_pUserData, strFieldId.data(), strFieldId.size());
    }
  }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    if (m_pRecorder) {
      m_pRecorder->AddValue(pData, nLength);
    } else if (m_callbacks.on_field_value) {
      m_callbacks.on_field_value(this, m_pUserData, pData, nLength);
    }
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    if (m_pRecorder) {
      // The recorder takes the position first, the callback below takes the data first.
      m_pRecorder->AddPiece(nPosition, pData, nLength);
    } else if (m_callbacks.on_field_partial_update) {
      m_callbacks.on_field_partial_update(this, m_pUserData, pData, nPosition, nLength);
    }
  }
  void OnFieldEmptyPartialUpdate() override {
    if (m_pRecorder) {
      m_pRecorder->AddEmptyPartialUpdate();
    } else if (m_callbacks.on_field_empty_partial_update) {
      m_callbacks.on_field_empty_partial_update(this, m_pUserData);
    } else {
      // Without a callback the base class handles this event, whereas the other events are dropped
      // when theirs is missing.
      CKestVellineDecoder::OnFieldEmptyPartialUpdate();
    }
  }
  // The recorder plays no part here, so the callback is asked for names in both modes. The result
  // is a reference, so it must name something that outlives the call: the id passed in or the
  // member string.
  const std::string& LookupFieldName(const std::string& strFieldId) override {
    if (!m_callbacks.lookup_field_name) return strFieldId;
    // Starts at 0, so a callback that returns a name but sets no length gives an empty name.
    std::size_t nLength = 0;
    const char* pName = m_callbacks.lookup_field_name(this, m_pUserData, strFieldId.data(),
                                                      strFieldId.size(), &nLength);
    if (!pName) return strFieldId;
    // Copying frees the callback from keeping its buffer alive; the next lookup overwrites the
    // copy, and with it what an earlier returned reference shows.
    m_strFieldName.assign(pName, nLength);
    return m_strFieldName;
  }

 private:
  vu_decoder_callbacks m_callbacks;
  void* m_pUserData;
  std::string m_strFieldName;  // the last name from lookup_field_name
  // One recorder lives as long as the decoder and serves each vu_decoder_decode_records call.
  vu::CDecodeRecorder m_recorder;
  vu::CDecodeRecorder* m_pRecorder = nullptr;  // while decoding into records
};

extern "C" {

vu_status vu_parser_create(unsigned char chOneByteCSI, unsigned char chTwoByteCSI1,
                           unsigned char chTwoByteCSI2, unsigned char chPositionTerminator,
                           unsigned char chRepeatTerminator, vu_parser** ppParser,
                           vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppParser, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    *ppParser = new vu_parser{CVellineParser(chOneByteCSI, chTwoByteCSI1, chTwoByteCSI2,
                                             chPositionTerminator, chRepeatTerminator)};
    return vu::Succeed(pError);
  });
}

void vu_parser_destroy(vu_parser* pParser) { delete pParser; }

void vu_parser_set_use_two_byte_csi(vu_parser* pParser, int bUseTwoByteCSI) {
  if (pParser) pParser->parser.SetUseTwoByteCSI(bUseTwoByteCSI != 0);
}

// The answer is in *pPartial, while the status only tells whether the question could be asked:
// data that is no partial update gives VU_OK and 0.
vu_status vu_parser_is_partial_update(const vu_parser* pParser, const unsigned char* pData,
                                      size_t nLength, int bAtStartOnly, int* pPartial,
                                      vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pParser && pPartial, pError, "parser or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pPartial = vu::ToInt(pParser->parser.IsPartialUpdate(
        pData, static_cast<std::uint32_t>(nLength), bAtStartOnly != 0));
    return vu::Succeed(pError);
  });
}

vu_status vu_parser_get_partial_update_positions(const vu_parser* pParser,
                                                 const unsigned char* pData, size_t nLength,
                                                 vu_partial_update_position* pPositions,
                                                 size_t nCapacity, size_t* pCount,
                                                 vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pParser && pCount && (pPositions || nCapacity == 0), pError,
                     "parser, array or count pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    std::vector<CVellineParser::PartialUpdatePosition> vecPositions;
    pParser->parser.GetPartialUpdatePositions(pData, static_cast<std::uint32_t>(nLength),
                                              vecPositions);
    *pCount = vecPositions.size();
    for (std::size_t i = 0; i < vecPositions.size() && i < nCapacity; ++i) {
      pPositions[i] = {vecPositions[i].nPositionOffset, vecPositions[i].nPositionLength,
                       vecPositions[i].nDataOffset, vecPositions[i].nDataLength};
    }
    if (vecPositions.size() > nCapacity)
      return vu::Fail(pError, VU_ERROR_BUFFER, "array too small");
    return vu::Succeed(pError);
  });
}

vu_status vu_parser_expand_compressed_octets(const vu_parser* pParser, const unsigned char* pData,
                                             size_t nLength, unsigned char* pOctets,
                                             size_t nCapacity, size_t* pExpandedLength,
                                             vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pParser && pExpandedLength && (pOctets || nCapacity == 0), pError,
                     "parser, buffer or length pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    std::vector<unsigned char> vecOctets;
    if (nLength != 0) {
      pParser->parser.ExpandCompressedOctets(pData, static_cast<std::uint32_t>(nLength), vecOctets);
    }
    *pExpandedLength = vecOctets.size();
    const std::size_t nCopied = vecOctets.size() < nCapacity ? vecOctets.size() : nCapacity;
    if (nCopied != 0) std::memcpy(pOctets, vecOctets.data(), nCopied);
    if (nCopied < vecOctets.size()) return vu::Fail(pError, VU_ERROR_BUFFER, "buffer too small");
    return vu::Succeed(pError);
  });
}

vu_status vu_decoder_create(const vu_decoder_callbacks* pCallbacks, void* pUserData,
                            vu_decoder** ppDecoder, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pCallbacks && ppDecoder, pError, "callbacks or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    *ppDecoder = new vu_decoder(*pCallbacks, pUserData);
    return vu::Succeed(pError);
  });
}

// Must not be called from a callback of the same decoder, because its parse is still running on
// the object. Null is accepted.
void vu_decoder_destroy(vu_decoder* pDecoder) { delete pDecoder; }

vu_status vu_decoder_parse_insert(vu_decoder* pDecoder, const vu_parser* pParser,
                                  const unsigned char* pData, size_t nLength, int* pDecoded,
                                  vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDecoder && pParser && pDecoded, pError,
                     "decoder, parser or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pDecoded =
        vu::ToInt(pDecoder->Decode(pData, static_cast<std::uint32_t>(nLength), pParser->parser));
    return vu::Succeed(pError);
  });
}

// Callbacks get the decoder as their first argument, so one of them can call this in the middle of
// a parse.
void vu_decoder_abort_parsing(vu_decoder* pDecoder) {
  if (pDecoder) pDecoder->Abort();
}

void vu_decoder_enable_protocol_logging(vu_decoder* pDecoder, int bEnable) {
  if (pDecoder) pDecoder->EnableProtocolLogging(bEnable != 0);
}

vu_status vu_decoder_decode_records(vu_decoder* pDecoder, const vu_parser* pParser,
                                    const unsigned char* pData, size_t nLength, int bFinal,
                                    size_t nMaxMessages, vu_decode_records* pResult,
                                    vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDecoder && pParser && pResult, pError,
                     "decoder, parser or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    vu::CDecodeRecorder& recorder = pDecoder->Recorder();
    const CVellineParser& parser = pParser->parser;
    *pResult = recorder.DecodeStream(pData, nLength, bFinal != 0, nMaxMessages,
                                     [&](const unsigned char* pMessage, std::uint32_t nMessage) {
                                       const bool bDecoded = pDecoder->DecodeInto(
                                           recorder, pMessage, nMessage, parser);
                                       return std::make_pair(bDecoded, pDecoder->GetProtocolLogs());
                                     });
    return vu::Succeed(pError);
  });
}

vu_status vu_decoder_get_places(const vu_decoder* pDecoder, vu_decode_places* pPlaces,
                                vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDecoder && pPlaces, pError, "decoder or places pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    *pPlaces = pDecoder->Recorder().Places();
    return vu::Succeed(pError);
  });
}

const char* vu_decoder_get_protocol_logs(vu_decoder* pDecoder, size_t* pLength) {
  // A null decoder reads as an empty log, which gives strlen a string to measure.
  const char* szLogs = pDecoder ? pDecoder->GetProtocolLogs() : "";
  if (pLength) *pLength = std::strlen(szLogs);
  return szLogs;
}

vu_status vu_printable(const unsigned char* pData, size_t nLength, char* pBuffer, size_t nSize,
                       size_t* pTextLength, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pTextLength != nullptr, pError, "length pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    return vu::CopyText(Printable(std::string_view(reinterpret_cast<const char*>(pData), nLength)),
                        pBuffer, nSize, pTextLength, pError);
  });
}

const char* vu_section_name(int nSection) {
  switch (nSection) {
    case VU_SECTION_HEADER:
      return insert_format::SectionName(insert_format::SFormatFault::eHeader);
    case VU_SECTION_IDENTIFIER:
      return insert_format::SectionName(insert_format::SFormatFault::eIdentifier);
    case VU_SECTION_VALUE:
      return insert_format::SectionName(insert_format::SFormatFault::eValue);
  }
  return "";
}

}  // extern "C"
