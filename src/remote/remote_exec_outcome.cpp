/*
 * Hands trimming to the text module; the trimmed buffer must outlive the view.
 */
#include "remote/remote_exec_outcome.hpp"

#include "text/unicode_space.hpp"

namespace velmar::remote::admin {

std::string_view trim_white(std::string_view text) { return text::trim_unicode_space(text); }

}  // namespace velmar::remote::admin
