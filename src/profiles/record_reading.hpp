#pragma once
// The reading rules that a profile and its sub-records share. A record comes
// as an object, read by member name, or as an array, read by position. Each
// reader has two forms: one takes the JSON value over and moves its texts out
// (J = Json), the other borrows it and copies (J = const Json).
#include "text/listing_order.hpp"
#include "runtime/json_read.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmar::profiles::reading {

template <class J>
concept JsonSource = std::same_as<std::remove_const_t<J>, Json>;

template <JsonSource J>
std::string text(J& value) {
  if (!value.is_string()) throw_invalid_type(value, "a string");
  if constexpr (std::is_const_v<J>) {
    return value.template get_ref<const std::string&>();
  } else {
    return std::move(value.template get_ref<std::string&>());
  }
}

// Null reads as absent; the empty text is present.
template <JsonSource J>
std::optional<std::string> optional_text(J& value) {
  if (value.is_null()) return std::nullopt;
  return text(value);
}

// The first element that fails ends the list, with that element's text alone.
template <JsonSource J, class ReadElement>
auto list(J& value, ReadElement read_element) {
  if (!value.is_array()) throw_invalid_type(value, "a sequence");
  std::vector<decltype(read_element(value))> elements;
  elements.reserve(value.size());
  for (auto& element : value) elements.push_back(read_element(element));
  return elements;
}

template <JsonSource J>
std::vector<std::string> texts(J& value) {
  return list(value, [](auto& element) { return text(element); });
}

// A record's name ("struct Favorite"), its member names in declared order,
// and how many leading members are required.
struct RecordShape {
  std::string_view name;
  std::span<const std::string_view> members;
  std::size_t required;
};

// Calls read_member(index, value) for each member present, then refuses the
// first required member that is missing.
//
// Object form: members are visited in ascending byte order of their names,
// whatever the order of the JSON text; other names are skipped with their
// values. A JSON value holds each name once (the parser kept the last of a
// repeated name), so no member is met twice.
//
// Array form: elements by position; a wrong type among them is reported
// before a wrong length.
template <JsonSource J, class ReadMember>
void read_record(J& value, const RecordShape& shape, ReadMember read_member) {
  if (value.is_object()) {
    std::vector<std::pair<const std::string*, J*>> present;
    present.reserve(value.size());
    for (auto member = value.begin(); member != value.end(); ++member)
      present.emplace_back(&member.key(), &member.value());
    std::sort(present.begin(), present.end(),
              [](const auto& a, const auto& b) { return text::bytes_less(*a.first, *b.first); });
    std::vector<bool> seen(shape.members.size(), false);
    for (const auto& [name, member_value] : present) {
      auto found = std::find(shape.members.begin(), shape.members.end(), *name);
      if (found == shape.members.end()) continue;
      auto index = static_cast<std::size_t>(found - shape.members.begin());
      read_member(index, *member_value);
      seen[index] = true;
    }
    for (std::size_t index = 0; index < shape.required; ++index) {
      if (!seen[index]) throw_missing_field(shape.members[index]);
    }
    return;
  }
  if (value.is_array()) {
    std::size_t reached = std::min(value.size(), shape.members.size());
    for (std::size_t index = 0; index < reached; ++index) read_member(index, value[index]);
    if (value.size() < shape.required)
      throw_invalid_length(value.size(), fmt::format("struct {} with {} elements", shape.name, shape.members.size()));
    if (value.size() > shape.members.size()) throw_invalid_length(value.size(), "fewer elements in array");
    return;
  }
  throw_invalid_type(value, fmt::format("struct {}", shape.name));
}

}  // namespace velmar::profiles::reading
