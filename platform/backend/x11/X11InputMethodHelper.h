#pragma once
// The input-method helper: the process that TX11InputMethodLink forks to
// talk to an input method server, so that the program never waits on the
// server itself. It opens its own X connection and the method XMODIFIERS
// names in the user's character-type locale (its own process's, so the
// program's locale never changes), makes a context for each window the
// program asks for, offers it the keys the program sends, and sends back
// the answers, the keys the method hands back and the text it commits. It
// ends when the method's server goes away, when the program closes the
// socket, or with the program.

#include <sys/types.h>

#include <string>

namespace pickchar {

// Runs in the child of fork(); never returns. `socket` is its end of the
// link, `display` the program's display, `parent` the program's pid.
[[noreturn]] void RunInputMethodHelper(int socket, const std::string& display, pid_t parent);

}  // namespace pickchar
