#pragma once
// A server command that ends, with everything it started, when its channel's input ends. sshd does not end a
// command when the channel closes: it waits for the command to exit, so one that prints nothing (a grep over a
// large tree) would run on, and hold its channel, until it was done.
#include <string>
#include <string_view>

namespace velmar::ssh {

// `command` (POSIX shell) run by /bin/sh beside a watcher of the channel's input: once our end-of-file or close
// reaches it, the channel's process group gets SIGTERM (sshd gives each session channel a session of its own);
// where the group is not the channel's alone, only the command's shell is ended. The exit status is the command's.
std::string stoppable_command(std::string_view command);

}  // namespace velmar::ssh
