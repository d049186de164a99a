// A request to the local agent ("start:<id>:<command line>", "kill:<id>:",
// "status", ...), as the agent's accept loop reads it from a connection:
// split, and made into the command it names (which is not run).
#include "solo/agent/commands/Command.h"
#include "solo/agent/commands/CommandFactory.h"
#include "fuzz/FuzzSupport.h"

#include <ace/SOCK_Stream.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The accept loop reads up to the request's NUL byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ACE_CString request(text.c_str());
    ACE_CString word, id, commandLine;
    CommandFactory::splitRequest(request, word, id, commandLine);
    ACE_SOCK_Stream connection;
    Ref<Command> command;
    CommandFactory::instance()->getCommand(request, &connection, "/nonexistent/kelo-home", command);
    return 0;
}
