/*
 * Writes JSON straight into an output buffer, and builds from that the members that describe a
 * message and its fields. The flag m_bNeedComma carries state between calls: an opening bracket, a
 * key and a line end clear it, a closing bracket sets it, and each value or key calls BeforeValue
 * first. Strings are copied in runs of plain bytes, with only the rest examined one at a time.
 * Since malformed UTF-8 is replaced in a JSON string, the message functions add the same bytes in
 * hexadecimal where the text alone would lose them.
 */
#include "messages/json_writer.h"

#include <algorithm>
#include <cstring>

namespace {

const char c_achHexDigits[] = "0123456789ABCDEF";

// The length of the UTF-8 sequence at the start of `bytes`, or 0 when the
// bytes there are no well-formed sequence.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const unsigned char ch = static_cast<unsigned char>(bytes[0]);
  std::size_t nLength = 0;
  // These bound the second byte, where overlong forms, surrogates and values past U+10FFFF show:
  // E0 9F BF would be a three-byte form of U+07FF, so E0 needs at least A0 next. C0 and C1 could
  // only start overlong forms, and no branch takes them.
  unsigned char chLow = 0x80;
  unsigned char chHigh = 0xBF;
  if (ch >= 0xC2 && ch <= 0xDF) {
    nLength = 2;
  } else if (ch >= 0xE0 && ch <= 0xEF) {
    nLength = 3;
    if (ch == 0xE0) chLow = 0xA0;
    if (ch == 0xED) chHigh = 0x9F;  // no surrogates
  } else if (ch >= 0xF0 && ch <= 0xF4) {
    nLength = 4;
    if (ch == 0xF0) chLow = 0x90;
    if (ch == 0xF4) chHigh = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < nLength) return 0;
  for (std::size_t i = 1; i < nLength; ++i) {
    const unsigned char chNext = static_cast<unsigned char>(bytes[i]);
    if (chNext < (i == 1 ? chLow : 0x80) || chNext > (i == 1 ? chHigh : 0xBF)) return 0;
  }
  return nLength;
}

// The bytes that stand for themselves in a JSON string: printable ASCII
// other than the quote and the backslash.
struct CPlainBytes {
  bool m_abPlain[256] = {};
  CPlainBytes() {
    // DEL (0x7F) is plain too, since JSON requires escapes only below 0x20 and for the quote and
    // the backslash.
    for (int ch = 0x20; ch < 0x80; ++ch) m_abPlain[ch] = ch != '"' && ch != '\\';
  }
};
const CPlainBytes c_plain;

bool IsPlain(unsigned char ch) { return c_plain.m_abPlain[ch]; }

// The length of the run of plain bytes at the start of `bytes`.
std::size_t PlainRun(std::string_view bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && IsPlain(static_cast<unsigned char>(bytes[n]))) ++n;
  return n;
}

}  // namespace

void CJsonWriter::Open(char ch) {
  BeforeValue();
  m_output.Put(ch);
  m_bNeedComma = false;
}

void CJsonWriter::Close(char ch) {
  m_output.Put(ch);
  m_bNeedComma = true;
}

void CJsonWriter::Key(std::string_view key) {
  BeforeValue();
  m_output.Put('"');
  m_output.Write(key);
  m_output.Write(std::string_view("\":", 2));
  m_bNeedComma = false;
}

void CJsonWriter::String(std::string_view bytes) {
  BeforeValue();
  std::size_t i = PlainRun(bytes);
  // When the run ends early or is long, the plain part is written first and WriteEscaped gets the
  // rest, which is empty for a long plain string.
  if (i == bytes.size() && i <= 1024) {
    // The common case, in one copy.
    char* p = m_output.Room(i + 2);
    p[0] = '"';
    std::memcpy(p + 1, bytes.data(), i);
    p[i + 1] = '"';
    m_output.Commit(i + 2);
    return;
  }
  m_output.Put('"');
  m_output.Write(bytes.substr(0, i));
  WriteEscaped(bytes.substr(i));
  m_output.Put('"');
}

void CJsonWriter::BeginString() {
  BeforeValue();
  m_output.Put('"');
}

void CJsonWriter::StringPart(std::string_view bytes) {
  const std::size_t nPlain = PlainRun(bytes);
  m_output.Write(bytes.substr(0, nPlain));
  WriteEscaped(bytes.substr(nPlain));
}

void CJsonWriter::WriteEscaped(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char ch = static_cast<unsigned char>(bytes[i]);
    if (ch == '"' || ch == '\\') {
      m_output.Put('\\');
      m_output.Put(static_cast<char>(ch));
      ++i;
    } else if (ch < 0x20) {
      const char* const szShort = ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : ch == '\t' ? "\\t" : "";
      if (*szShort) {
        m_output << szShort;
      } else {
        m_output << "\\u00" << c_achHexDigits[ch >> 4] << c_achHexDigits[ch & 0x0F];
      }
      ++i;
    } else if (const std::size_t nLength = Utf8SequenceLength(bytes.substr(i))) {
      m_output.Write(bytes.substr(i, nLength));
      i += nLength;
    } else {
      m_output << "\\ufffd";
      ++i;
    }
    const std::size_t nPlain = PlainRun(bytes.substr(i));
    m_output.Write(bytes.substr(i, nPlain));
    i += nPlain;
  }
}

void CJsonWriter::Number(std::int64_t nValue) {
  BeforeValue();
  m_output << nValue;
}

void CJsonWriter::Bool(bool bValue) {
  BeforeValue();
  m_output << (bValue ? "true" : "false");
}

void CJsonWriter::Null() {
  BeforeValue();
  m_output << "null";
}

void CJsonWriter::Hex(std::string_view bytes) {
  BeforeValue();
  m_output.Put('"');
  // Digits formed in place, a chunk at a time.
  while (!bytes.empty()) {
    // Two digits a byte: 3000 bytes go out as chunks of 1024, 1024 and 952, asking Room for at
    // most 2048 characters.
    const std::size_t nChunk = std::min<std::size_t>(bytes.size(), 1024);
    char* p = m_output.Room(2 * nChunk);
    for (std::size_t i = 0; i < nChunk; ++i) {
      const unsigned char uch = static_cast<unsigned char>(bytes[i]);
      p[2 * i] = c_achHexDigits[uch >> 4];
      p[2 * i + 1] = c_achHexDigits[uch & 0x0F];
    }
    m_output.Commit(2 * nChunk);
    bytes.remove_prefix(nChunk);
  }
  m_output.Put('"');
}

void CJsonWriter::EndLine() {
  m_output.Put('\n');
  m_bNeedComma = false;
}

// Writes members only: the caller opens the object before and closes it after.
void WriteMessageMembers(CJsonWriter& json, const CInsertMessage& message,
                         const CNamingDecoder& decoder) {
  json.Key("file");
  json.String(message.m_strSource);
  json.Key("message");
  json.Number(static_cast<std::int64_t>(message.m_nNumber));
  json.Key("offset");
  json.Number(static_cast<std::int64_t>(message.m_nOffset));
  json.Key("length");
  json.Number(static_cast<std::int64_t>(message.m_nLength));
  WriteTextMember(json, "header", "header_hex", HeaderText(message.m_bytes));
  json.Key("complete");
  json.Bool(message.m_bEndsWithFS);
  json.Key("error");
  if (!message.IsReadable()) {
    json.BeginObject();
    json.Key("section");
    json.String("input");
    json.Key("offset");
    // front() needs a fault to exist, so a message that is unreadable but not too long must carry
    // one.
    json.Number(static_cast<std::int64_t>(
        message.m_bTooLong ? message.m_nBytesOffset : message.m_vecFaults.front().m_nByteIndex));
    json.Key("reason");
    json.String(message.m_bTooLong ? UnreadableReason(message) + ": " + UnreadableDetail(message)
                                   : UnreadableDetail(message));
    json.EndObject();
  } else if (const CDecodeError* pError = decoder.Error()) {
    json.BeginObject();
    json.Key("section");
    json.String(insert_format::SectionName(pError->eSection));
    json.Key("offset");
    // The decoder counts from the start of the message's bytes; adding their offset gives a place
    // in the input: 100 and 7 give 107.
    json.Number(static_cast<std::int64_t>(message.m_nBytesOffset + pError->nOffset));
    json.Key("reason");
    json.String(pError->strReason);
    json.EndObject();
  } else {
    json.Null();
  }
}

void WriteBytesObject(CJsonWriter& json, std::string_view bytes) {
  json.BeginObject();
  json.Key("text");
  json.String(bytes);
  json.Key("hex");
  json.Hex(bytes);
  json.EndObject();
}

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
    } else if (const std::size_t nLength = Utf8SequenceLength(bytes.substr(i))) {
      i += nLength;
    } else {
      return false;
    }
  }
  return true;
}

void WriteTextMember(CJsonWriter& json, std::string_view key, std::string_view hexKey,
                     std::string_view bytes) {
  json.Key(key);
  json.String(bytes);
  if (IsUtf8(bytes)) return;
  json.Key(hexKey);
  json.Hex(bytes);
}

// The keys fid and name are written even when m_pItem is null, with null as their value, so
// readers need not test for them.
void WriteFieldKeys(CJsonWriter& json, const CDecodedField& field) {
  WriteTextMember(json, "id", "id_hex", field.m_strId);
  json.Key("fid");
  if (field.m_pItem) {
    json.Number(field.m_pItem->nFid);
  } else {
    json.Null();
  }
  json.Key("name");
  if (field.m_pItem) {
    json.String(field.m_pItem->strName);
  } else {
    json.Null();
  }
}
