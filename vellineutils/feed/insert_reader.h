// Reading insert messages in place over the caller's bytes: a splitter that
// cuts a stream into messages, and a pull reader that walks one message's
// header and fields. Neither copies, allocates nor calls a virtual function;
// every view points into the bytes given, every offset counts from them.
//
// A stream is a run of messages, each
//   prefix GS header RS id US value RS id US value ... FS
// The prefix is whatever comes before the GS and belongs to the message it
// precedes. A message ends at the first FS after its GS. The decoder
// (CKestVellineDecoder) reads each message with CInsertReader, so that a
// client using these sees exactly what the decoder sees.
//
//   CMessageSplitter splitter;
//   SMessageSpan span;
//   while (splitter.Next(pData, nLength, true, span) == CMessageSplitter::eMessage) {
//     CInsertReader reader(pData + span.nGS, span.nEnd - span.nGS, span.nGS);
//     for (const SInsertField& field : reader) { ... field.id, field.value ... }
//     if (reader.Fault()) { ... reader.Fault()->szReason ... }
//   }
#ifndef VELLINEUTILS_FEED_INSERT_READER_H_
#define VELLINEUTILS_FEED_INSERT_READER_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "vellineutils/export.h"
#include "vellineutils/feed/insert_format.h"

namespace insert_format {

// The offset of a place that does not exist.
constexpr std::size_t c_nNoOffset = static_cast<std::size_t>(-1);

// Where one message of a stream stands.
struct SMessageSpan {
  std::size_t nStart = 0;         // its first byte: the byte after the previous message
  std::size_t nGS = c_nNoOffset;  // its GS; c_nNoOffset for bytes that hold no message
  std::size_t nEnd = 0;           // one past its last byte, its FS when bComplete
  // The first GS after its own, before its end: a message start where a
  // field was expected (most often an FS was lost); c_nNoOffset for none.
  std::size_t nInnerGS = c_nNoOffset;
  bool bComplete = false;  // it ends with its FS

  // True when the span holds a message (a GS).
  bool HasMessage() const { return nGS != c_nNoOffset; }
  // The span's length in bytes.
  std::size_t Length() const { return nEnd - nStart; }
};

// Cuts a stream into messages as its bytes arrive. Offsets count from the
// stream's first byte. The caller keeps the stream's bytes in a buffer that
// it may grow at the end and drop at the front (Drop); the splitter
// remembers what it has looked at, so each byte is scanned once however the
// stream is cut.
class VELLINEUTILS_API CMessageSplitter {
 public:
  // What the next call found.
  enum EStep {
    eMessage,   // `span` is the next message: complete, or (bFinal) the open rest
    eNeedMore,  // the rest holds no complete message yet: call again with more bytes
    eEnd        // bFinal and nothing is left but bytes without a GS, in `span`
  };

  // Finds the next message, from the end of the last one found, among the
  // `nLength` bytes at `pData`: the stream's bytes from Base() on. With
  // bFinal they are all there are: an open message at the end is handed
  // out incomplete, and then eEnd with the stray bytes after the last
  // message (an empty span when there are none).
  EStep Next(const unsigned char* pData, std::size_t nLength, bool bFinal, SMessageSpan& span);

  // Where the next message begins: the bytes that the messages found so
  // far took (and, after eEnd, all).
  std::size_t Consumed() const { return m_nStart; }
  // The GS of the message being looked for, once seen; c_nNoOffset before.
  std::size_t OpenGS() const { return m_nGS; }
  // The caller dropped the first `nBytes` of its buffer, none that the
  // splitter has not looked at: the buffer now begins at Base().
  void Drop(std::size_t nBytes) { m_nBase += nBytes; }
  std::size_t Base() const { return m_nBase; }
  // Forgets the message being looked for: the next one begins at
  // `nStart`, a byte of the buffer or its end.
  void Restart(std::size_t nStart);

 private:
  std::size_t m_nBase = 0;   // the stream's offset of the buffer's first byte
  std::size_t m_nStart = 0;  // the next message's first byte
  std::size_t m_nScan = 0;   // the bytes before it have been looked at
  std::size_t m_nGS = c_nNoOffset;
  std::size_t m_nInnerGS = c_nNoOffset;
};

// Where and why a message breaks the format: the byte at which a decoder
// stops. The reason is static text, such as "longer than 479 bytes" or "RS
// in the identifier".
struct SReadFault {
  // The section the fault lies in.
  enum ESection { eHeader, eIdentifier, eValue };
  ESection eSection = eHeader;  // the section of the byte
  std::size_t nOffset = 0;      // of the byte at which the reading stops
  std::size_t nField = 0;       // the field, counted from 1; 0 in the header
  const char* szReason = "";    // why, as static text
};

// One field of a message. `value` is the raw value: the bytes after the
// value's last US or GS (each discards what came before it), its repeat
// sequences not expanded.
struct SInsertField {
  std::size_t nField = 0;        // counted from 1
  std::string_view id;           // the identifier's bytes
  std::size_t nIdOffset = 0;     // the offset of its first byte
  std::string_view value;        // the raw value
  std::size_t nValueOffset = 0;  // the offset of its first byte
  // The value ended at its RS or FS. False when the message ended first or
  // broke the format after the identifier: `value` is then what came.
  bool bHasValue = false;

  // The raw value's bytes, as the decoder and the parser take them.
  const unsigned char* ValueBytes() const {
    return reinterpret_cast<const unsigned char*>(value.data());
  }
};

// Reads one message: its header, then its fields one at a time (Next, or
// a range-for). Fields are read as the decoder reads them: a section is
// too long when one more byte arrives at its limit, a separator out of
// place ends the reading with a fault, and bytes after the FS are not
// looked at.
class VELLINEUTILS_API CInsertReader {
 public:
  // Over the `nLength` bytes at `pData`, a message from its prefix or its
  // GS on; `nBase` is added to every offset (the place of pData[0] in a
  // larger buffer).
  CInsertReader(const unsigned char* pData, std::size_t nLength, std::size_t nBase = 0);

  // Whether the bytes hold a GS.
  bool HasMessage() const { return m_nGS != c_nNoOffset; }
  // The header's raw bytes (its US bytes among them) and their offset: up
  // to the header's RS, or the end or fault that came first.
  std::string_view Header() const { return m_header; }
  std::size_t HeaderOffset() const { return m_nBase + m_nHeaderStart; }
  // Its GS, or c_nNoOffset.
  std::size_t GSOffset() const;

  // The next field into `field`; false when there is none: the message
  // ended (at its FS or at the end of the bytes) or broke the format.
  bool Next(SInsertField& field);

  // The fault that ended the reading, once reached; null while there is
  // none.
  const SReadFault* Fault() const { return m_bFault ? &m_fault : nullptr; }
  // Whether the reading reached the message's FS; then End() is one past it.
  bool Complete() const { return m_eState == eDone && !m_bFault && m_bSawFS; }
  std::size_t End() const { return m_nBase + m_nEnd; }

  // Range-for over the fields.
  class iterator {
   public:
    // The types of a standard input iterator.
    using value_type = SInsertField;
    using reference = const SInsertField&;
    using pointer = const SInsertField*;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;
    // The end of the fields; or the first field that `pReader` reads.
    iterator() = default;
    explicit iterator(CInsertReader* pReader) : m_pReader(pReader) { ++*this; }
    // The field read last.
    reference operator*() const { return m_field; }
    pointer operator->() const { return &m_field; }
    // Reads the next field; the end when there is none.
    iterator& operator++() {
      if (m_pReader && !m_pReader->Next(m_field)) m_pReader = nullptr;
      return *this;
    }
    // Equal when both are the end, or both read through one reader.
    bool operator==(const iterator& other) const { return m_pReader == other.m_pReader; }
    bool operator!=(const iterator& other) const { return m_pReader != other.m_pReader; }

   private:
    CInsertReader* m_pReader = nullptr;
    SInsertField m_field;
  };
  // The first field (read now), and the end.
  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  enum EState { eFields, eDone };

  void ReadHeader();
  bool Fail(SReadFault::ESection eSection, std::size_t nOffset, const char* szReason);
  bool FailSeparator(SReadFault::ESection eSection, std::size_t nOffset);

  const unsigned char* m_pData;
  std::size_t m_nLength;
  std::size_t m_nBase;
  std::size_t m_nGS = c_nNoOffset;
  std::size_t m_nHeaderStart = 0;
  std::string_view m_header;
  std::size_t m_nPos = 0;  // the next field's first byte
  std::size_t m_nEnd = 0;  // one past the last byte read
  std::size_t m_nField = 0;
  EState m_eState = eDone;
  bool m_bFault = false;
  bool m_bSawFS = false;
  SReadFault m_fault;
};

// The name of a separator byte ("FS", "GS", "RS", "US"), or null.
VELLINEUTILS_API const char* SeparatorName(unsigned char ch);

}  // namespace insert_format

#endif  // VELLINEUTILS_FEED_INSERT_READER_H_
