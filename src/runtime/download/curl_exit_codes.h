// What curl's exit codes mean, in the words the log and the error box use.
#pragma once

// The message of a curl exit code; "Unhandled exit status." for every code without one.
const char* curlExitCodeMessage(int code);
