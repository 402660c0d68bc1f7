/*
 * Parses a manifest straight into a RawManifest in one forward pass, without building a tree of
 * the whole document. read_document picks the object or the positional form; these walk their
 * brackets through read_members or read_elements, whose callbacks must consume exactly one value
 * per call, and both store it through read_field_at. Values come from read_value, which recurses
 * into nested containers and also checks the unknown members that are then dropped. Position and
 * depth are shared state, so the place fail reports depends on how much has been taken when it is
 * called.
 */
#include "runtime/manifest_read.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace velmar {
namespace {

// Counts open brackets, the manifest's own included: 128 may be open at once and the next one is
// refused, which bounds the recursion of read_value.
constexpr int kDepthLimit = 128;
constexpr std::string_view kStructName = "struct RawManifest";
// The order matters: an index here is also the case in read_field_at, the position in the array
// form and the slot in `seen`.
constexpr std::array<std::string_view, 8> kFields = {"id",   "name", "version", "description",
                                                     "author", "main", "engine",  "permissions"};

// One pass over the text; line and column follow the last byte taken.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  RawManifest read_document() {
    skip_space();
    if (at_end()) fail("EOF while parsing a value");
    RawManifest manifest;
    if (peek() == '{') {
      read_object_manifest(manifest);
    } else if (peek() == '[') {
      read_array_manifest(manifest);
    } else {
      Json value = read_value();
      fail(fmt::format("invalid type: {}, expected {}", describe_unexpected(value), kStructName));
    }
    skip_space();
    if (!at_end()) {
      // Taking the stray byte before failing makes the reported column the one of that byte.
      take();
      fail("trailing characters");
    }
    return manifest;
  }

 private:
  [[noreturn]] void fail(std::string_view what) const {
    throw JsonReadError(fmt::format("{} at line {} column {}", what, line_, column_));
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Neither peek nor take checks bounds, so at_end must be ruled out before either is called.
  char peek() const { return text_[pos_]; }
  char take() {
    char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else {
      // Columns count bytes, not characters: an "é" in UTF-8 advances the column by two.
      ++column_;
    }
    return c;
  }
  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) take();
  }

  // A field's value read with the typed readers, faults placed after the value.
  template <class T>
  T read_field() {
    // Kept outside the try: faults from read_value already carry their position, and catching them
    // here would append a second one.
    Json value = read_value();
    try {
      return read_json<T>(value);
    } catch (const JsonReadError& error) {
      fail(error.what());
    }
  }

  void read_field_at(RawManifest& m, std::size_t index) {
    switch (index) {
      case 0: m.id = read_field<std::string>(); break;
      case 1: m.name = read_field<std::string>(); break;
      case 2: m.version = read_field<std::string>(); break;
      case 3: m.description = read_field<std::optional<std::string>>(); break;
      case 4: m.author = read_field<std::optional<std::string>>(); break;
      case 5: m.main = read_field<std::string>(); break;
      case 6: m.engine = read_field<std::string>(); break;
      // Index 7, permissions. The whole array is parsed before its items are checked, so a wrong
      // item is reported at the array's end, not at the item.
      default: {
        Json value = read_value();
        if (!value.is_array()) fail(fmt::format("invalid type: {}, expected a sequence", describe_unexpected(value)));
        for (const Json& item : value) {
          if (!item.is_string()) {
            fail(fmt::format("invalid type: {}, expected a string", describe_unexpected(item)));
          }
          m.permissions.push_back(item.get<std::string>());
        }
      }
    }
  }

  void read_object_manifest(RawManifest& m) {
    std::array<bool, kFields.size()> seen{};
    read_members([&](const std::string& key) {
      // Linear search; an index equal to the size means the key is unknown.
      std::size_t index = 0;
      while (index < kFields.size() && kFields[index] != key) ++index;
      if (index == kFields.size()) {
        // The value still has to be consumed, or read_members would find it where it expects a
        // comma or the closing brace.
        read_value();
        return;
      }
      if (seen[index]) fail(fmt::format("duplicate field `{}`", key));
      seen[index] = true;
      read_field_at(m, index);
    });
    // Only id and name are required; other absent fields keep their defaults (empty string,
    // nullopt, empty list). The brace is already consumed here, so the fault is placed just after
    // the object.
    if (!seen[0]) fail("missing field `id`");
    if (!seen[1]) fail("missing field `name`");
  }

  void read_array_manifest(RawManifest& m) {
    std::size_t count = 0;
    read_elements([&] {
      // Fires on a ninth element, before it is read: count is 8 and the text says "invalid length
      // 9".
      if (count == kFields.size()) fail(fmt::format("invalid length {}, expected fewer elements in array", count + 1));
      read_field_at(m, count++);
    });
    // Positions 0 and 1 are id and name, so `["a"]` fails with length 1 while `["a", "b"]` is
    // enough.
    if (count < 2) fail(fmt::format("invalid length {}, expected {} with 8 elements", count, kStructName));
  }

  // An object from its "{": `member` is called with each key and reads the value itself.
  template <class Member>
  void read_members(Member&& member) {
    // Takes the opening brace unchecked; the caller has already peeked at it.
    take();
    ++depth_;
    skip_space();
    if (!at_end() && peek() == '}') {
      take();
    } else {
      while (true) {
        skip_space();
        if (at_end()) fail("EOF while parsing an object");
        // An empty object was handled above, so a closing brace here can only follow a comma.
        if (peek() == '}') fail("trailing comma");
        if (peek() != '"') {
          take();
          fail("key must be a string");
        }
        std::string key = read_string();
        expect_colon();
        member(key);
        if (!after_member('}')) break;
      }
    }
    // Skipped when something throws, which is harmless because a Reader is not used again after a
    // fault.
    --depth_;
  }

  // An array from its "[": `element` reads each value.
  template <class Element>
  void read_elements(Element&& element) {
    take();
    ++depth_;
    skip_space();
    if (!at_end() && peek() == ']') {
      take();
    } else {
      while (true) {
        skip_space();
        if (at_end()) fail("EOF while parsing a list");
        if (peek() == ']') fail("trailing comma");
        element();
        if (!after_member(']')) break;
      }
    }
    --depth_;
  }

  // After a member or element: true when a "," follows, false at the closing bracket.
  bool after_member(char close) {
    skip_space();
    if (at_end()) fail(close == '}' ? "EOF while parsing an object" : "EOF while parsing a list");
    char c = take();
    if (c == ',') return true;
    if (c == close) return false;
    fail(close == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
  }

  void expect_colon() {
    skip_space();
    if (at_end()) fail("EOF while parsing an object");
    if (take() != ':') fail("expected `:`");
  }

  Json read_value() {
    skip_space();
    if (at_end()) fail("EOF while parsing a value");
    // Tested before descending, and only for brackets: scalars are still accepted at the deepest
    // level.
    if (depth_ >= kDepthLimit && (peek() == '[' || peek() == '{')) {
      take();
      fail("recursion limit exceeded");
    }
    switch (peek()) {
      case '"': return Json(read_string());
      case '{': return read_object();
      case '[': return read_array();
      case 't': return read_literal("true", Json(true));
      case 'f': return read_literal("false", Json(false));
      case 'n': return read_literal("null", Json(nullptr));
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return read_number();
        take();
        fail("expected value");
    }
  }

  // Members of a value the manifest does not name: well-formed, otherwise unchecked.
  Json read_object() {
    Json object = Json::object();
    // A key repeated inside such an object is not refused; the later value overwrites the earlier
    // one. Only the manifest's own fields are checked for duplicates.
    read_members([&](const std::string& key) { object[key] = read_value(); });
    return object;
  }

  Json read_array() {
    Json array = Json::array();
    read_elements([&] { array.push_back(read_value()); });
    return array;
  }

  // Stops right after the word, so `truex` passes here and fails at the `x` in whichever caller
  // looks for a separator.
  Json read_literal(std::string_view word, Json value) {
    for (char expected : word) {
      if (at_end()) fail("EOF while parsing a value");
      if (take() != expected) fail("expected ident");
    }
    return value;
  }

  // Checks the JSON grammar by hand while advancing, then converts the span from `start` to pos_.
  // from_chars alone would let through forms such as `01`.
  Json read_number() {
    const std::size_t start = pos_;
    bool integral = true;
    if (peek() == '-') take();
    if (at_end()) fail("EOF while parsing a value");
    if (peek() == '0') {
      take();
      if (!at_end() && peek() >= '0' && peek() <= '9') {
        take();
        fail("invalid number");
      }
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') take();
    } else {
      take();
      fail("invalid number");
    }
    if (!at_end() && peek() == '.') {
      integral = false;
      take();
      if (at_end() || peek() < '0' || peek() > '9') fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') take();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      take();
      if (!at_end() && (peek() == '+' || peek() == '-')) take();
      if (at_end() || peek() < '0' || peek() > '9') fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') take();
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Negative integers become int64 and the others uint64, which keeps them exact. One too large
    // for its type, such as 18446744073709551616, falls through and is read as a double.
    if (integral) {
      if (*first == '-') {
        std::int64_t number = 0;
        if (std::from_chars(first, last, number).ec == std::errc()) return Json(number);
      } else {
        std::uint64_t number = 0;
        if (std::from_chars(first, last, number).ec == std::errc()) return Json(number);
      }
    }
    double number = 0;
    auto result = std::from_chars(first, last, number);
    if (result.ec == std::errc::result_out_of_range) fail("number out of range");
    return Json(number);
  }

  unsigned read_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) fail("EOF while parsing a string");
      char c = take();
      // Each digit pushes the earlier ones up four bits: `00e9` ends as 0xE9.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        fail("invalid escape");
      }
    }
    return value;
  }

  // Picks the shortest UTF-8 form by range, six payload bits per continuation byte: 0xE9 becomes
  // C3 A9, and 0x1F600 becomes F0 9F 98 80.
  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string read_string() {
    take();  // "
    std::string out;
    while (true) {
      if (at_end()) fail("EOF while parsing a string");
      char c = take();
      if (c == '"') return out;
      // The cast is needed where char is signed: bytes of multi-byte UTF-8 characters would be
      // negative and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_end()) fail("EOF while parsing a string");
      switch (take()) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t unit = read_hex4();
          if (unit >= 0xDC00 && unit <= 0xDFFF) fail("lone leading surrogate in hex escape");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at_end() || peek() != '\\') fail("unexpected end of hex escape");
            take();
            if (at_end() || take() != 'u') fail("unexpected end of hex escape");
            char32_t low = read_hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, unit);
          break;
        }
        default:
          fail("invalid escape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
  int depth_ = 0;
};

}  // namespace

RawManifest read_raw_manifest(std::string_view text) { return Reader(text).read_document(); }

}  // namespace velmar
