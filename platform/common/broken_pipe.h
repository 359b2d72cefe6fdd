// The exit status of a process whose output's reader has gone away: the
// one a POSIX shell shows for a program ended by SIGPIPE (128 + 13). The
// POSIX stand-in and the Windows stream services both end the process
// with it, as a closed console window ends a console program.
#ifndef CONSOLE_BROKEN_PIPE_H
#define CONSOLE_BROKEN_PIPE_H

#include "console_kernel.h"

namespace console_lines {

const UINT brokenPipeStatus = 141;

} // namespace console_lines

#endif
