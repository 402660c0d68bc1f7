/*
 * Reads JSON values into C++ types strictly, throwing a JsonReadError that tells what was found
 * and what was expected. The readers check the kind of the value first and, for integers, whether
 * it fits the target; describe_unexpected words the found value for both errors.
 * read_record_members spreads a record, given as an object or an array, into one list in field
 * order, which the caller then reads by position.
 */
#include "runtime/json_read.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace velmar {
namespace {

// Floats print with a decimal point even when integral ("2.0"), as the page's
// error texts have always shown them.
std::string float_text(double number) {
  // NaN and the infinities are answered before formatting, since their text has no point or
  // exponent and the check below could add .0 to it.
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  std::string text = fmt::format("{}", number);
  // 3.0 formats as 3 and becomes 3.0 again, while 1.5 and 1e+30 already show that they are floats.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const Json& value, std::string_view null_text) {
  switch (value.type()) {
    case Json::value_t::null:
      return std::string(null_text);
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      // Read as unsigned, since a number above 9223372036854775807 would turn negative as an
      // int64_t.
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string:
      // Dumping through Json adds the quotes and escapes, so a line break inside the text cannot
      // split the message.
      return fmt::format("string {}", Json(value.get<std::string>()).dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unknown value";
}

void throw_invalid_type(const Json& value, std::string_view expected) {
  throw JsonReadError(fmt::format("invalid type: {}, expected {}", describe_unexpected(value), expected));
}

// For a value of the right kind that does not fit: 70000 read as uint16_t reports integer 70000,
// expected u16.
void throw_invalid_value(const Json& value, std::string_view expected) {
  throw JsonReadError(fmt::format("invalid value: {}, expected {}", describe_unexpected(value), expected));
}

void throw_missing_field(std::string_view field) {
  throw JsonReadError(fmt::format("missing field `{}`", field));
}

void throw_invalid_length(std::size_t length, std::string_view expected) {
  throw JsonReadError(fmt::format("invalid length {}, expected {}", length, expected));
}

std::string JsonReader<std::string>::read(const Json& value) {
  if (!value.is_string()) throw_invalid_type(value, "a string");
  return value.get<std::string>();
}

bool JsonReader<bool>::read(const Json& value) {
  if (!value.is_boolean()) throw_invalid_type(value, "a boolean");
  return value.get<bool>();
}

namespace {

template <class U>
U read_unsigned(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > std::numeric_limits<U>::max()) throw_invalid_value(value, name);
    return static_cast<U>(number);
  }
  // The parser stores non-negative integers as unsigned, but a Json built from a signed C++
  // integer keeps the signed kind, so a plain 5 can arrive here too.
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    // The sign is tested before the cast: -1 cast to unsigned is 18446744073709551615 and would
    // pass as a u64.
    if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<U>::max())
      throw_invalid_value(value, name);
    return static_cast<U>(number);
  }
  throw_invalid_type(value, name);
}

}  // namespace

std::uint64_t JsonReader<std::uint64_t>::read(const Json& value) {
  return read_unsigned<std::uint64_t>(value, "u64");
}
std::uint32_t JsonReader<std::uint32_t>::read(const Json& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}
std::uint16_t JsonReader<std::uint16_t>::read(const Json& value) {
  return read_unsigned<std::uint16_t>(value, "u16");
}

std::int64_t JsonReader<std::int64_t>::read(const Json& value) {
  // is_number_integer is true for unsigned numbers as well; they are kept out here so that they
  // reach the range test below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw_invalid_value(value, "i64");
    return static_cast<std::int64_t>(number);
  }
  throw_invalid_type(value, "i64");
}

double JsonReader<double>::read(const Json& value) {
  // Integers are accepted too; past 2^53 they may be rounded to the nearest double.
  if (!value.is_number()) throw_invalid_type(value, "f64");
  return value.get<double>();
}

std::vector<Json> read_record_members(const Json& value, std::string_view struct_name,
                                      std::initializer_list<std::string_view> fields) {
  std::vector<Json> members;
  members.reserve(fields.size());
  if (value.is_object()) {
    for (auto field : fields) {
      auto found = value.find(std::string(field));
      if (found == value.end()) throw_missing_field(field);
      // Pushed in the order of the fields, not of the object, so both forms can be indexed alike.
      // Members not listed are ignored, and a listed one that is null counts as present.
      members.push_back(*found);
    }
    return members;
  }
  if (value.is_array()) {
    // An array carries no names, so its length must match exactly: with nine fields, eight
    // elements and ten are both refused, each with its own text.
    if (value.size() < fields.size())
      throw_invalid_length(value.size(), fmt::format("struct {} with {} elements", struct_name, fields.size()));
    if (value.size() > fields.size()) throw_invalid_length(value.size(), "fewer elements in array");
    for (const auto& member : value) members.push_back(member);
    return members;
  }
  throw_invalid_type(value, fmt::format("struct {}", struct_name));
}

}  // namespace velmar
