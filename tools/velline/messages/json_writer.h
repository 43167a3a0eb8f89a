// Writing --json output: one JSON object per message, on one line, straight
// into the tool's output.
#ifndef VELLINE_TOOLS_MESSAGES_JSON_WRITER_H_
#define VELLINE_TOOLS_MESSAGES_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/output.h"
#include "messages/message_input.h"
#include "messages/naming_decoder.h"

// JSON text written piece by piece. The writer puts the commas between
// members and elements; the caller keeps keys and values in order.
class CJsonWriter {
 public:
  explicit CJsonWriter(COutput& output) : m_output(output) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next member: one of the tool's own plain words, written
  // without looking for bytes to escape.
  void Key(std::string_view key);
  template <std::size_t N>
  void Key(const char (&achKey)[N]) {
    // The length is known here, so the copies are a few moves.
    char* p = m_output.Room(N + 3);
    std::size_t n = 0;
    if (m_bNeedComma) p[n++] = ',';
    p[n++] = '"';
    std::memcpy(p + n, achKey, N - 1);
    n += N - 1;
    p[n++] = '"';
    p[n++] = ':';
    m_output.Commit(n);
    m_bNeedComma = false;
  }
  // Bytes as a JSON string: bytes that are no UTF-8 become U+FFFD (the
  // "hex" members carry such bytes exactly).
  void String(std::string_view bytes);
  // A string written in parts, the same as String() of the parts joined
  // when no part ends inside a UTF-8 sequence (each part is judged alone).
  void BeginString();
  void StringPart(std::string_view bytes);
  void EndString() { m_output.Put('"'); }
  void Number(std::int64_t nValue);
  void Bool(bool bValue);
  void Null();
  // The bytes as a string of hexadecimal digits, two upper-case digits a
  // byte.
  void Hex(std::string_view bytes);
  // Ends the line of one object.
  void EndLine();

 private:
  // The bytes of a string, from a byte that is not plain: escapes, UTF-8
  // sequences and U+FFFD for bytes that are no UTF-8.
  void WriteEscaped(std::string_view bytes);
  void Open(char ch);
  void Close(char ch);
  void BeforeValue() {
    if (m_bNeedComma) m_output.Put(',');
    m_bNeedComma = true;
  }

  COutput& m_output;
  bool m_bNeedComma = false;
};

// The members that every object about a message begins with: file,
// message, offset, length, header (and header_hex when it is no UTF-8),
// complete and error.
void WriteMessageMembers(CJsonWriter& json, const CInsertMessage& message,
                         const CNamingDecoder& decoder);

// "text" and "hex" members for the bytes, as an object.
void WriteBytesObject(CJsonWriter& json, std::string_view bytes);

// Whether String() writes the bytes as they are: whether they are UTF-8.
bool IsUtf8(std::string_view bytes);

// The member `key` with the bytes as a string, then, when that text is not
// the bytes (they are no UTF-8), the member `hexKey` with them in
// hexadecimal, so that a reader of the JSON gets the bytes back.
void WriteTextMember(CJsonWriter& json, std::string_view key, std::string_view hexKey,
                     std::string_view bytes);

// The id, fid and name members of a field (and id_hex after id, when the
// identifier is no UTF-8): fid and name from the dictionary, null when it
// does not hold the field.
void WriteFieldKeys(CJsonWriter& json, const CDecodedField& field);

#endif  // VELLINE_TOOLS_MESSAGES_JSON_WRITER_H_
