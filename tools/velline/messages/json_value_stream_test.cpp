#include "messages/json_value_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// "LINE:VALUE" for each value of the lines, newlines in a value as '|'.
std::vector<std::string> Values(const std::vector<std::string>& vecLines) {
  std::vector<std::string> vecValues;
  CJsonValueStream stream([&](std::string_view value, std::size_t nLine) {
    std::string strValue(value);
    for (char& ch : strValue) ch = ch == '\n' ? '|' : ch;
    vecValues.push_back(std::to_string(nLine) + ":" + strValue);
  });
  for (std::size_t i = 0; i < vecLines.size(); ++i) stream.Line(vecLines[i], i + 1);
  stream.Finish();
  return vecValues;
}

TEST(JsonValueStreamTest, ValuesOnOneLineOrSpreadOverMany) {
  EXPECT_EQ(Values({"{\"a\":1}", "", "  {\"b\":[1,{}]} {\"c\":2}"}),
            (std::vector<std::string>{"1:{\"a\":1}", "3:{\"b\":[1,{}]}", "3:{\"c\":2}"}));
  // As jq . prints: brackets and braces inside strings do not count.
  EXPECT_EQ(Values({"{", "  \"header\": \"Q}{[\\\"\",", "  \"fields\": []", "}"}),
            (std::vector<std::string>{"1:{|  \"header\": \"Q}{[\\\"\",|  \"fields\": []|}"}));
  // Something else than an object or an array is a value up to its line's
  // end; a value the text leaves open is handed on as it stands.
  EXPECT_EQ(Values({"42 {", "{\"a\":", "1"}), (std::vector<std::string>{"1:42 {", "2:{\"a\":|1|"}));
}

}  // namespace
