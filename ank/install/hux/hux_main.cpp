// The web console manager: starts the console server, registers its URL
// with the orchestration daemon and watches it until something fails.
#include "ank/install/hux/lifecycle.h"
#include "ank/install/hux/startup.h"

#include <libxml/parser.h>

#include <signal.h>

#include <cstdlib>

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    // Once for the process, at its end: the event plug-ins may share libxml2.
    std::atexit(xmlCleanupParser);
    huxStartup(argc, argv);
    runLifecycle();
}
