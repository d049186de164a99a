/*
 * Makes the drivers that internal links run on and rewrites SSL argument texts for them. The
 * environment setting decides between plain TCP and the SSL driver, and the drivers made here also
 * get the internal dead-peer bound before they are handed out. The outgoing driver is shared and
 * made once under the same static object lock as the process's driver; the other functions give
 * each caller a new one.
 */
#include "messaging/core/InternalLinks.h"

#include "messaging/core/DeadPeerTimeout.h"
#include "messaging/core/IODriver.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace tranzo {

const char* const INTERNAL_TLS_SETTING = "KELO_INTERNAL_TLS";

namespace {

const char SSL_DRIVER[] = "TCPIPv4SSL";
const char SSL_PREFIX[] = "SSL[";
// First, so that the setting cannot name them again: the first of a key counts.
const char RULE_KEYS[] = "SERVER_AUTH=HOST,CLIENT_AUTH=REQUIRE";
const char* const LOCAL_KEYS[] = {"CERTIFICATE", "PRIVATE_KEY", "CLIENT_AUTH"};

std::atomic<IODriver*> outgoingDriver{nullptr};

ACE_CString settingArgument() { return internalTlsArgument(std::getenv(INTERNAL_TLS_SETTING)); }

IODriver* newDriverFromSettings() {
    // The environment is read anew for each driver, so a changed setting reaches only drivers made
    // afterwards.
    const ACE_CString argument = settingArgument();
    IODriver* io = argument.length() == 0 ? new IODriver(0, nullptr, nullptr, nullptr)
                                          : new IODriver(0, SSL_DRIVER, argument.c_str(), nullptr);
    io->noticeDeadPeerWithin(internalLinkTimeout());
    return io;
}

bool isLocalKey(const std::string& pair) {
    const std::string name = pair.substr(0, pair.find('='));
    for (const char* key : LOCAL_KEYS)
        if (name == key) return true;
    return false;
}

}  // namespace

ACE_CString internalTlsArgument(const char* setting) {
    if (setting == nullptr || *setting == '\0') return ACE_CString();
    // The setting "CAFILE=ca" becomes "SSL[SERVER_AUTH=HOST,CLIENT_AUTH=REQUIRE,CAFILE=ca]".
    return ACE_CString(SSL_PREFIX) + RULE_KEYS + "," + setting + "]";
}

IODriver* newInternalLinkDriver() { return newDriverFromSettings(); }

IODriver* newInternalLinkDriverToClientPort(const char* driver, const char* argument, const char* options) {
    IODriver* io = new IODriver(0, driver, argument, options);
    io->noticeDeadPeerWithin(internalLinkTimeout());
    return io;
}

IODriver* internalLinkDriver() {
    IODriver* io = outgoingDriver.load();
    if (io) return io;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, *lock, nullptr);
    io = outgoingDriver.load();
    if (io) return io;
    io = newDriverFromSettings();
    // Stored even when the driver failed to load, so a non-null result can still have a null
    // driver(), and it stays that way until finiInternalLinkDriver.
    outgoingDriver.store(io);
    return io;
}

void finiInternalLinkDriver() { delete outgoingDriver.exchange(nullptr); }

// Walks the pairs between the first "[" and the last "]" and joins those that are kept:
// "SSL[CAFILE=ca,CLIENT_AUTH=REQUIRE,PRIVATE_KEY=k]" becomes "SSL[CAFILE=ca]". A null argument
// gives an empty text.
ACE_CString argumentForPeers(const char* argument) {
    if (argument == nullptr) return ACE_CString();
    const std::string text(argument);
    const size_t open = text.find('[');
    const size_t close = text.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return ACE_CString(argument);
    std::string kept;
    size_t from = open + 1;
    while (from < close) {
        size_t end = text.find(',', from);
        // The last pair has no "," before the bracket; a comma found behind the bracket must not
        // stretch it.
        if (end == std::string::npos || end > close) end = close;
        const std::string pair = text.substr(from, end - from);
        if (!isLocalKey(pair)) kept += (kept.empty() ? "" : ",") + pair;
        from = end + 1;
    }
    const std::string result = text.substr(0, open + 1) + kept + text.substr(close);
    return ACE_CString(result.c_str());
}

}  // namespace tranzo
