/*
 * Checks the exact text that CJsonWriter produces, by running small captureless lambdas against a
 * writer on a scratch file and comparing what the file then holds. One test feeds strings from
 * plain text to malformed UTF-8, and holds String(), StringPart() and IsUtf8() to agreeing with
 * one another. The other nests objects and arrays to pin down where commas fall. Input bytes reach
 * the lambdas through a global, so it has to be set before each run.
 */
#include "messages/json_writer.h"

#include <string>

#include <gtest/gtest.h>

#include "vellineutils/testing/scratch_file.h"

namespace {

// The text that a writer wrote to a file.
std::string Written(void (*fnWrite)(CJsonWriter&)) {
  velline_testing::ScratchFile file;
  EXPECT_NE(file.File(), nullptr);
  // EXPECT_NE records a failure but does not stop, so the missing file must be caught here before
  // its descriptor is used.
  if (!file.File()) return "";
  {
    COutput output(file.Descriptor());
    output.UseBinary();
    CJsonWriter json(output);
    fnWrite(json);
    output.Flush();
  }
  return file.Contents();
}

// A lambda that captures converts to no function pointer, which Written() takes, so the bytes are
// passed here.
std::string g_strBytes;

TEST(JsonWriterTest, StringsAreValidJsonWhateverTheBytes) {
  const struct {
    // A std::string, so that a case can hold a zero byte by giving its length.
    std::string m_strBytes;
    const char* m_szJson;
  } aCases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("\n\r\t\x01\x1F", 5), "\"\\n\\r\\t\\u0001\\u001F\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a\xE9z", "\"a\\ufffdz\""},                               // Latin-1, no UTF-8
      {"\xC3", "\"\\ufffd\""},                                   // cut short
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                        // overlong
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // beyond U+10FFFF
  };
  for (const auto& test : aCases) {
    g_strBytes = test.m_strBytes;
    EXPECT_EQ(Written([](CJsonWriter& json) { json.String(g_strBytes); }), test.m_szJson);
    // The text is the bytes, needing no hex beside it, exactly when no byte
    // became U+FFFD.
    EXPECT_EQ(IsUtf8(test.m_strBytes),
              std::string(test.m_szJson).find("\\ufffd") == std::string::npos);
    // Written in parts, after another value: the same as the parts joined.
    EXPECT_EQ(Written([](CJsonWriter& json) {
                json.BeginArray();
                // Leaves a comma due, so BeginString() must write it and the parts must add none.
                json.Null();
                json.BeginString();
                json.StringPart(g_strBytes);
                // Follows the lone C3 with a byte that cannot continue it, so split and joined
                // text both give one U+FFFD.
                json.StringPart("]");
                json.StringPart(g_strBytes);
                json.EndString();
                json.EndArray();
              }),
              Written([](CJsonWriter& json) {
                json.BeginArray();
                json.Null();
                json.String(g_strBytes + "]" + g_strBytes);
                json.EndArray();
              }));
  }
}

TEST(JsonWriterTest, PutsCommasBetweenMembersAndElements) {
  EXPECT_EQ(Written([](CJsonWriter& json) {
              json.BeginObject();
              json.Key("a");
              json.Number(-5);
              json.Key("b");
              json.BeginArray();
              json.Null();
              json.Bool(true);
              // An empty object must leave a comma due after it, though none is due inside: {},[].
              json.BeginObject();
              json.EndObject();
              json.BeginArray();
              json.EndArray();
              json.EndArray();
              json.Key("c");
              json.Hex(std::string("\x00\xAB", 2));
              json.EndObject();
              json.EndLine();
            }),
            "{\"a\":-5,\"b\":[null,true,{},[]],\"c\":\"00AB\"}\n");
}

}  // namespace
