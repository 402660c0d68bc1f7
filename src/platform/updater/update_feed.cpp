/*
 * Turns the feed's JSON into one platform's release, and orders two parsed versions. Reading stops
 * at the first problem, which unreadable throws with a common prefix, so a returned release has
 * passed each check. The signature is only required to be non-empty text here; its content is not
 * decoded.
 */
#include "platform/updater/update_feed.hpp"

#include "platform/https_client.hpp"
#include "runtime/json_read.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <tuple>

namespace velmar::platform {
namespace {

[[noreturn]] void unreadable(std::string_view reason) {
  throw std::runtime_error(fmt::format("flux de mise à jour illisible : {}", reason));
}

// The reference points into the object, which must outlive it. The where prefix places the error,
// as in "linux-x86_64 : missing field `url`".
const Json& member(const Json& object, std::string_view name, std::string_view where) {
  auto found = object.find(std::string(name));
  if (found == object.end()) unreadable(fmt::format("{}missing field `{}`", where, name));
  return *found;
}

// An optional field may be absent or null and then reads as empty, but a value read_json refuses
// still fails the whole feed.
std::string text_member(const Json& object, std::string_view name, std::string_view where, bool optional) {
  auto found = object.find(std::string(name));
  if (found == object.end() || (optional && found->is_null())) {
    if (optional) return {};
    unreadable(fmt::format("{}missing field `{}`", where, name));
  }
  try {
    return read_json<std::string>(*found);
  } catch (const JsonReadError& error) {
    unreadable(fmt::format("{}`{}` : {}", where, name, error.what()));
  }
}

}  // namespace

UpdateRelease read_update_feed(std::string_view body, std::string_view platform) {
  if (body.size() > kUpdateFeedLimit) unreadable(fmt::format("plus de {} octets", kUpdateFeedLimit));
  // With exceptions off, malformed JSON comes back as a discarded value, tested next.
  Json feed = Json::parse(body, nullptr, false);
  if (feed.is_discarded()) unreadable("ce n'est pas du JSON");
  if (!feed.is_object()) unreadable(fmt::format("un objet est attendu, pas {}", describe_unexpected(feed)));

  UpdateRelease release;
  release.version = text_member(feed, "version", "", false);
  auto parsed = text::parse_release_version(release.version);
  if (!parsed) unreadable(fmt::format("version « {} » invalide", release.version));
  release.parsed_version = *parsed;
  release.notes = text_member(feed, "notes", "", true);
  release.pub_date = text_member(feed, "pub_date", "", true);

  const Json& platforms = member(feed, "platforms", "");
  if (!platforms.is_object())
    unreadable(fmt::format("`platforms` : un objet est attendu, pas {}", describe_unexpected(platforms)));
  // Only the requested platform's entry is examined, so a faulty entry for another one does not
  // matter.
  auto entry = platforms.find(std::string(platform));
  if (entry == platforms.end()) unreadable(fmt::format("aucune version pour {}", platform));
  if (!entry->is_object())
    unreadable(fmt::format("`{}` : un objet est attendu, pas {}", platform, describe_unexpected(*entry)));
  std::string where = fmt::format("{} : ", platform);
  release.url = text_member(*entry, "url", where, false);
  if (!is_https_url(release.url)) unreadable(fmt::format("{}adresse refusée, https seulement : {}", where, release.url));
  release.signature = text_member(*entry, "signature", where, false);
  // An empty string passes text_member, so it is refused here.
  if (release.signature.empty()) unreadable(fmt::format("{}signature vide", where));
  return release;
}

// Answers -1, 0 or 1 as a is older than, equal to or newer than b.
int compare_versions(const text::ReleaseVersion& a, const text::ReleaseVersion& b) {
  auto three = [](const text::ReleaseVersion& v) { return std::tie(v.major, v.minor, v.patch); };
  if (three(a) != three(b)) return three(a) < three(b) ? -1 : 1;
  // With equal numbers, 1.2.0-beta gives -1 against 1.2.0, and two plain releases give 0.
  if (!a.pre_release || !b.pre_release) {
    if (a.pre_release.has_value() == b.pre_release.has_value()) return 0;
    return a.pre_release ? -1 : 1;
  }
  // Dot-separated identifiers: numbers numerically and below words, words by their bytes, fewer parts first.
  std::string_view x = *a.pre_release;
  std::string_view y = *b.pre_release;
  while (true) {
    // Reached with all earlier parts equal: "beta" against "beta.1" runs out first and gives -1.
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
    auto cut = [](std::string_view& text) {
      auto dot = text.find('.');
      std::string_view part = text.substr(0, dot);
      text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
      return part;
    };
    std::string_view p = cut(x);
    std::string_view q = cut(y);
    bool p_number = p.find_first_not_of("0123456789") == std::string_view::npos;
    bool q_number = q.find_first_not_of("0123456789") == std::string_view::npos;
    if (p_number && q_number) {
      // Comparing lengths and then digits avoids converting, so no number can overflow: in
      // "beta.2" against "beta.10", "2" is shorter and comes first. This relies on numbers without
      // leading zeros.
      if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
      if (p != q) return p < q ? -1 : 1;
    } else if (p_number != q_number) {
      return p_number ? -1 : 1;
    } else if (p != q) {
      return p < q ? -1 : 1;
    }
  }
}

}  // namespace velmar::platform
