#pragma once
// Typed reading of JSON values with the error wording the page expects
// ("invalid type: integer `5`, expected a string", "missing field `host`", ...).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar {

// Ordered: the page and stored files rely on member order.
using Json = nlohmann::ordered_json;

// The reader's description of why a value does not fit.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "integer `5`", "string \"x\"", "boolean `true`", "null", "sequence", "map", ...; some readers name null
// otherwise ("unit value").
std::string describe_unexpected(const Json& value, std::string_view null_text = "null");

[[noreturn]] void throw_invalid_type(const Json& value, std::string_view expected);
[[noreturn]] void throw_invalid_value(const Json& value, std::string_view expected);
[[noreturn]] void throw_missing_field(std::string_view field);
[[noreturn]] void throw_invalid_length(std::size_t length, std::string_view expected);

// Specialise read_json<T> for record types; the basic ones are below.
template <class T>
struct JsonReader;

template <class T>
T read_json(const Json& value) {
  return JsonReader<T>::read(value);
}

template <>
struct JsonReader<std::string> {
  static std::string read(const Json& value);
};
template <>
struct JsonReader<bool> {
  static bool read(const Json& value);
};
template <>
struct JsonReader<std::uint64_t> {
  static std::uint64_t read(const Json& value);
};
template <>
struct JsonReader<std::uint32_t> {
  static std::uint32_t read(const Json& value);
};
template <>
struct JsonReader<std::uint16_t> {
  static std::uint16_t read(const Json& value);
};
template <>
struct JsonReader<std::int64_t> {
  static std::int64_t read(const Json& value);
};
template <>
struct JsonReader<double> {
  static double read(const Json& value);
};
template <>
struct JsonReader<Json> {
  static Json read(const Json& value) { return value; }
};
template <class T>
struct JsonReader<std::optional<T>> {
  static std::optional<T> read(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return read_json<T>(value);
  }
};

// Reads a record given as an object or as an array of its members in order.
// `fields` are the member names in declaration order; `struct_name` is used in
// "struct Clip" / "struct Clip with 5 elements". Returns the members in order
// (null where an object lacked nothing; missing members raise). Unknown
// members are ignored.
std::vector<Json> read_record_members(const Json& value, std::string_view struct_name,
                                      std::initializer_list<std::string_view> fields);

}  // namespace velmar
