// The plain end of a run: the exit code thrown as an int, which the driver returns from the
// process. Apart from errors.h so that helpers below the error path can end a run too.
#pragma once

// Ends the run with the exit code, without box, log line or clean-up.
[[noreturn]] void endRun(int exitCode);
