/*
 * Makes text one shell word by rewriting each single quote: it's comes out of single_quoted as
 * 'it'\''s', empty text as ''.
 */
#include "ssh/shell_quote.hpp"

namespace velmar::ssh {

std::string escape_for_single_quotes(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '\'') {
      escaped += "'\\''";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string single_quoted(std::string_view text) { return "'" + escape_for_single_quotes(text) + "'"; }

}  // namespace velmar::ssh
