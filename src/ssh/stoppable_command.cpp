#include "ssh/stoppable_command.hpp"

#include "ssh/shell_quote.hpp"

#include <fmt/format.h>

namespace velmar::ssh {

std::string stoppable_command(std::string_view command) {
  // The input moves to fd 3 for the watcher alone: a background job's input would be /dev/null. In the watcher,
  // $$ is the wrapper's pid and $PPID its parent's; the group is the channel's when one of them leads it.
  const std::string job = fmt::format(
      "exec 3<&0 </dev/null\n"
      "{{ {}\n}} & p=$!\n"
      "{{ read -r _ <&3; g=$(ps -o pgid= -p $$ 2>/dev/null | tr -d ' '); "
      "if [ \"$g\" = \"$$\" ] || [ \"$g\" = \"$PPID\" ]; then kill -TERM 0; else kill -TERM \"$p\"; fi; }} "
      "2>/dev/null & w=$!\n"
      "exec 3<&-\n"
      "wait \"$p\"; s=$?\n"
      "kill \"$w\" 2>/dev/null\n"
      "exit \"$s\"",
      command);
  return "/bin/sh -c " + single_quoted(job);
}

}  // namespace velmar::ssh
