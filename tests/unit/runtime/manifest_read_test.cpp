/*
 * Pins how manifest text is read into a RawManifest: which inputs are refused, with the exact
 * message and position, and what accepted ones yield. Refusals go through fault_of, which turns
 * the reader's exception into text, while accepted manifests are checked member by member. Both
 * the object form and the positional array form are covered.
 */
#include "runtime/manifest_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Text that reads without error gives "accepted", so a fault that goes unnoticed shows up as a
// mismatch. Exceptions other than JsonReadError are let through and fail the test.
std::string fault_of(const std::string& text) {
  try {
    read_raw_manifest(text);
  } catch (const JsonReadError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(ManifestRead, EachFaultIsNamedWithItsPlace) {
  struct Case {
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n\t", "EOF while parsing a value at line 2 column 1"},
      // A byte-order mark is not white space to this reader.
      {"\xEF\xBB\xBF{\"id\":\"a\",\"name\":\"b\"}", "expected value at line 1 column 1"},
      {"{\"id\":\"a\"}", "missing field `name` at line 1 column 10"},
      {"{\n  \"name\": \"b\"\n}", "missing field `id` at line 3 column 1"},
      {"{\"id\":\"a\",\"id\":\"b\",\"name\":\"c\"}", "duplicate field `id` at line 1 column 15"},
      {"{\"id\":\"a\",\"name\":\"b\",\"version\":null}", "invalid type: null, expected a string at line 1 column 35"},
      {"{\"id\":\"a\",\"name\":\"b\",\"main\":null}", "invalid type: null, expected a string at line 1 column 32"},
      {"{\"id\":5,\"name\":\"b\"}", "invalid type: integer `5`, expected a string at line 1 column 7"},
      {"{\"id\":\"a\",\"name\":\"b\",\"permissions\":\"x\"}",
       "invalid type: string \"x\", expected a sequence at line 1 column 38"},
      {"{\"id\":\"a\",\"name\":\"b\",\"permissions\":null}",
       "invalid type: null, expected a sequence at line 1 column 39"},
      {"{\"id\":\"a\",\"name\":\"b\",\"permissions\":[\"ui:panel\",1]}",
       "invalid type: integer `1`, expected a string at line 1 column 49"},
      {"[\"a\"]", "invalid length 1, expected struct RawManifest with 8 elements at line 1 column 5"},
      {"[]", "invalid length 0, expected struct RawManifest with 8 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct RawManifest at line 1 column 1"},
      {"\"x\"", "invalid type: string \"x\", expected struct RawManifest at line 1 column 3"},
      {"{\"id\":\"a\",\"name\":\"b\"} x", "trailing characters at line 1 column 23"},
      {"{\"id\":\"a\",\"name\":\"b\",}", "trailing comma at line 1 column 21"},
      {"{\"id\":\"a\" \"name\":\"b\"}", "expected `,` or `}` at line 1 column 11"},
      {"{\"id\":\"a\",\"name\":\"b\",\"x\":{\"y\":[1,]}}", "trailing comma at line 1 column 33"},
      {"{\"id\":\"a\",\"name\":\"b\",\"x\":tru}", "expected ident at line 1 column 29"},
      {"{\"id\":\"a\",\"name\":\"b\",\"x\":01}", "invalid number at line 1 column 27"},
      {"{\"id\":\"a\nb\",\"name\":\"b\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"id\":\"a", "EOF while parsing a string at line 1 column 8"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 129"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of(c.text), c.fault) << c.text;
}

TEST(ManifestRead, TakesEveryMemberAndIgnoresOthers) {
  // Unknown members are skipped whole: the repeated "id" inside "extra" is no duplicate and does
  // not touch the manifest's own id. White space after the closing brace is accepted, and
  // permission names are not checked at this stage.
  RawManifest m = read_raw_manifest(
      "{\"id\":\"com.example.a\",\"name\":\"A\",\"version\":\"1.2\",\"description\":null,\"author\":\"Ann\","
      "\"main\":\"src/a.js\",\"engine\":\"^1\",\"permissions\":[\"ui:panel\",\"anything\"],"
      "\"extra\":{\"id\":1,\"id\":2,\"deep\":[true,false,null,-1.5e3,\"\\u00e9\\ud83d\\ude00\"]}}\r\n");
  EXPECT_EQ(m.id, "com.example.a");
  EXPECT_EQ(m.name, "A");
  EXPECT_EQ(m.version, "1.2");
  EXPECT_EQ(m.description, std::nullopt);
  EXPECT_EQ(m.author, "Ann");
  EXPECT_EQ(m.main, "src/a.js");
  EXPECT_EQ(m.engine, "^1");
  EXPECT_EQ(m.permissions, (std::vector<std::string>{"ui:panel", "anything"}));

  // Id and name are enough. An absent author reads as nullopt, whereas a description that is
  // present but empty stays a value.
  RawManifest defaults = read_raw_manifest("{\"name\":\"\",\"id\":\"\",\"description\":\"\"}");
  EXPECT_EQ(defaults.version, "");
  EXPECT_EQ(defaults.main, "");
  EXPECT_EQ(defaults.description, "");
  EXPECT_EQ(defaults.author, std::nullopt);
  EXPECT_TRUE(defaults.permissions.empty());

  // Array elements fill the members in order: id, name, version, description, author, main,
  // engine, permissions. Trailing ones may be left out, as the last three are here.
  RawManifest by_position = read_raw_manifest("[\"i\", \"n\", \"3\", null, \"x\"]");
  EXPECT_EQ(by_position.id, "i");
  EXPECT_EQ(by_position.version, "3");
  EXPECT_EQ(by_position.author, "x");
  EXPECT_EQ(by_position.main, "");
  // Eight elements fill the struct; column 31 is the comma that announces a ninth.
  EXPECT_EQ(fault_of("[\"i\",\"n\",\"\",null,null,\"\",\"\",[],9]"),
            "invalid length 9, expected fewer elements in array at line 1 column 31");
}

}  // namespace
}  // namespace velmar
