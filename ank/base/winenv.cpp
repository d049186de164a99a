// Least form of the platform layer's process start-up: on Linux the socket
// library and the object layer need no starting, so there is nothing to do
// yet; the process-utilities issue completes it behind this name.
#include "qrt_env.h"

extern "C" int initWinEnv_(void) { return 0; }
