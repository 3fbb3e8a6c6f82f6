// The plain end of a run: the exit code thrown as an int.
#include "core/end_run.h"

void endRun(int exitCode) { throw exitCode; }
