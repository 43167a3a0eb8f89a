// The insert decoder: turns one Velline insert message into field events for
// a derived class, and can keep a readable protocol log of each message.
//
// An insert message is
//   prefix GS header RS id US value RS id US value ... FS
// with GS 0x1D, RS 0x1E, US 0x1F and FS 0x1C. The prefix is ignored; the
// header holds at most 31 bytes besides US; an identifier at most 111 bytes;
// a value at most 479 bytes after its last US or GS, each of which discards
// the bytes of the value before it. Bytes after FS are ignored.
//
// Events of one field: OnFieldId when its US arrives; when its RS or FS
// arrives, exactly one OnFieldValue, or one OnFieldPartialUpdate per piece,
// or one OnFieldEmptyPartialUpdate. Values reach the events with their
// repeat sequences expanded (CVellineParser). Sequences are found as the
// parser finds them, also with a terminator that is a digit, where "d d T"
// counts as a sequence (velline_parser.h); a reader that ends every
// sequence at a third digit reads such a value otherwise. Event arguments are valid only
// during the call. All events are delivered from inside ParseInsert, on the
// caller's thread.
//
// The decoder reads the message once and does not copy it; its scratch
// buffers keep their capacity from field to field and from message to
// message, so a warmed-up decoder decodes without allocating.
//
// Threads: different decoders may decode at the same time, also with one
// shared parser; one decoder, its protocol log and its switch are used by one
// thread at a time. Lines it logs reach the sink one at a time (log_sink.h).
#ifndef VELLINEUTILS_FEED_KEST_VELLINE_DECODER_H_
#define VELLINEUTILS_FEED_KEST_VELLINE_DECODER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vellineutils/export.h"
#include "vellineutils/feed/velline_parser.h"

class VELLINEUTILS_API CKestVellineDecoder {
 public:
  // Protocol logging disabled, empty log.
  CKestVellineDecoder();
  // Copy the logging setting, the decode flags and the log text; the copy
  // delivers its events to itself.
  CKestVellineDecoder(const CKestVellineDecoder& other);
  CKestVellineDecoder& operator=(const CKestVellineDecoder& other);
  virtual ~CKestVellineDecoder();

  // Switches the protocol log on or off. The text is emptied at the start of
  // the next decode that runs with logging on; a change made from an event
  // applies from the next logged step on.
  void EnableProtocolLogging(bool bEnable);

  // The log text of the last decode, zero-terminated: for each field CR LF,
  // four spaces, its name, " = " and its value part, which is "[value]",
  // or "[position,[data]]" for each piece, or "[]" for a field without a
  // value. Values and data show up to their first zero byte. The empty
  // string while logging is disabled. Valid until the next ParseInsert,
  // assignment or destruction of this decoder.
  const char* GetProtocolLogs();

 protected:
  // Decodes the `nLength` bytes at `pData` as one insert message and
  // delivers its events. True when no decode error came and AbortParsing
  // was not called; a decode error ends the decode at once, and events
  // delivered before it stand. A message that ends before its FS, or has no
  // GS, is no error. A null `pData` is an empty message. `pParser` must
  // point to a parser; it is used during the call only. Must not be called
  // from one of this decoder's own events (it then returns false at once).
  bool ParseInsert(const unsigned char* pData, std::uint32_t nLength,
                   const CVellineParser* pParser);

  // Delivers no further event in the current decode, which returns false.
  // With logging disabled the decode stops; with logging enabled it runs to
  // the end of the message so that the log is complete.
  void AbortParsing();

  virtual void OnFieldId(const std::string& strFieldId) = 0;
  // An empty value arrives as the single byte 0 with length 1.
  virtual void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) = 0;
  // `nPosition` is 0 to 99; pieces come in message order, not sorted.
  virtual void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                    std::uint32_t nLength) = 0;
  // A partial update without pieces. By default logs the debug message
  // "Empty partial update ignored".
  virtual void OnFieldEmptyPartialUpdate();
  // The field's name in the protocol log; by default the identifier itself.
  // Called only while logging is enabled, once per field. The reference
  // must stay valid until the call's caller has used it, which is at once.
  virtual const std::string& LookupFieldName(const std::string& strFieldId);

 private:
  class CKestVellineDecoderImpl {
   public:
    explicit CKestVellineDecoderImpl(CKestVellineDecoder* pDecoder);
    CKestVellineDecoderImpl(CKestVellineDecoder* pDecoder, const CKestVellineDecoderImpl& other);
    CKestVellineDecoderImpl(const CKestVellineDecoderImpl&) = delete;
    CKestVellineDecoderImpl& operator=(const CKestVellineDecoderImpl&) = delete;
    virtual ~CKestVellineDecoderImpl();

    // Copies the flags and the log text, keeps the target decoder.
    void CopyStateFrom(const CKestVellineDecoderImpl& other);
    bool ParseInsert(const unsigned char* pData, std::uint32_t nLength,
                     const CVellineParser* pParser);
    void AbortParsing();
    void EnableProtocolLogging(bool bEnable) { m_bProtocolLogging = bEnable; }
    const char* GetProtocolLogs() const;

   private:
    void EndField(const unsigned char* pRaw, std::uint32_t nRaw, const CVellineParser* pParser);
    void NotifyFieldId(const std::string& strFieldId);
    void NotifyFieldValue(const unsigned char* pData, std::uint32_t nLength);
    void NotifyFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                  std::uint32_t nLength);

    bool m_bProtocolLogging;
    bool m_bContinueParsing;
    bool m_bNotify;
    bool m_bValueLogged;
    CKestVellineDecoder* m_pDecoder;
    std::string m_strProtocolLogs;

    // Per-decode scratch; never copied, capacity kept.
    bool m_bDecoding;
    std::string m_strFieldId;
    std::vector<unsigned char> m_vecOctets;
    std::vector<CVellineParser::PartialUpdatePosition> m_vecPositions;
    // Unused since the log's text is built in protocol_log.h; kept so that
    // the decoder's size stays as clients built it.
    std::string m_strPieceText;
    std::string m_strPieceLog;
  };

  CKestVellineDecoderImpl m_impl;
};

#endif  // VELLINEUTILS_FEED_KEST_VELLINE_DECODER_H_
