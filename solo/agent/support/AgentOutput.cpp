#include "solo/agent/support/AgentOutput.h"

#include "solo/agent/support/AgentSettings.h"
#include "base/KeloI18n.h"

#include <ace/Init_ACE.h>

#include <cstdio>
#include <cstdlib>

namespace {
void write(FILE* stream, const ACE_CString& text) {
    AgentState& state = agentState();
    if (state.libraryMode) {
        if (state.hostCallback) state.hostCallback(text.c_str());
        return;
    }
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}
}  // namespace

void printMessage(const ACE_CString& text) { write(stdout, text); }

void printError(const ACE_CString& text) { write(stderr, text); }

void agentExit(int32_t status) {
    AgentState& state = agentState();
    if (state.libraryMode) {
        if (state.listening) {
            state.stopRequested = true;
            return;
        }
        throw static_cast<int>(status);
    }
    ACE::fini();
    KeloI18n::instance()->cleanup();
    std::exit(status);
}
