/*
 * Gives C callers a catalogue text as a heap string and takes that string back. A failed lookup is
 * no error to the caller: the default text is returned instead. Each created message must go back
 * through keloDestroyI18NMessage, which pairs the free with the strdup made here.
 */
#include "KeloEntryPoints.h"

#include "ApiRaise.h"
#include "ErrorBoundary.h"
#include "KeloAPI.h"
#include "KeloErrors.h"
#include "KeloI18n.h"
#include "VorException.h"

#include <cstdlib>
#include <cstring>

// Catalogue texts for callers outside the library.
using namespace kelo;

namespace {
const char KELO_MESSAGES_UNIT[] = "KeloEntryPoints";
}

extern "C" {

int32_t keloCreateI18NMessage(int32_t messageId, const char* defaultText, const char* argument1,
                              const char* argument2, const char* argument3, const char* argument4,
                              const char* argument5, const char* argument6, const char* argument7,
                              const char* argument8, const char* argument9, const char* argument10,
                              const char* argument11, char** message) {
    return runBoundary(KELO_MESSAGES_UNIT, __LINE__, [&]() -> int32_t {
        if (!message) raise(KELO_E_NULL_ARGUMENT, "message", KELO_MESSAGES_UNIT, __LINE__);
        *message = nullptr;
        // The arguments end at the first null one.
        vor::ArgList arguments;
        // With "a", null, "c" the list holds just "a": a gap hides all later arguments.
        for (const char* argument : {argument1, argument2, argument3, argument4, argument5, argument6, argument7,
                                     argument8, argument9, argument10, argument11}) {
            if (!argument) break;
            arguments.push_back(ACE_CString(argument));
        }
        // Declared outside the lookup because chosen may point into it until strdup has copied it.
        ACE_CString text;
        const char* chosen = defaultText ? defaultText : "";
        KeloI18n* catalogue = KeloAPI::i18n();
        // On a failed lookup the thread's last error is taken and deleted, so that it does not
        // linger after the default text has replaced it.
        if (catalogue && catalogue->i18n(messageId, arguments, text) == 0)
            chosen = text.c_str();
        else
            delete vor::takeLastError();
        *message = strdup(chosen);
        if (!*message) raise(KELO_E_ALLOCATION, "keloCreateI18NMessage.message", KELO_MESSAGES_UNIT, __LINE__);
        return 0;
    });
}

int32_t keloDestroyI18NMessage(char** message) {
    return runBoundary(KELO_MESSAGES_UNIT, __LINE__, [&]() -> int32_t {
        if (!message) raise(KELO_E_NULL_ARGUMENT, "message", KELO_MESSAGES_UNIT, __LINE__);
        // Freeing null does nothing and the pointer is cleared afterwards, so a second call with
        // the same variable is harmless.
        std::free(*message);
        *message = nullptr;
        return 0;
    });
}

}  // extern "C"
