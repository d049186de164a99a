// The director's settings: the environment over the command line, the
// defaults under KELO_HOME, and the checks of the ports and the profile
// directory.
#include "servers/lum/daemon/LumDaemon.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/lum/support/KeloHome.h"
#include "servers/lum/support/LumErrors.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorUtil.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

const int32_t HIGHEST_PORT = 65535;
const auto SLOW_START_WAIT = std::chrono::seconds(100);

// Replaces the value when the variable is set; true then.
bool readVariable(const char* name, ACE_CString& value) {
    const char* found = std::getenv(name);
    // A variable that is set but empty still counts as set: it replaces the value with an empty
    // text, and true is returned.
    if (found) value = found;
    return found != nullptr;
}

// A port text: an integer text (vor::isInteger) read in base 10, 1 to 65535.
bool readPort(const ACE_CString& text, int32_t& port) {
    if (!vor::isInteger(text)) return false;
    const long value = std::strtol(vor::trim(text).c_str(), nullptr, 10);
    // strtol answers a number too long for its type with LONG_MAX or LONG_MIN, so that falls
    // outside the range as well. "65535" passes; "0" and "65536" do not, and port then keeps its
    // old value.
    if (value < 1 || value > HIGHEST_PORT) return false;
    port = static_cast<int32_t>(value);
    return true;
}

void raiseEvent(int32_t event, const ACE_CString& text1, const ACE_CString& text2, const ACE_CString& text3,
                const ACE_CString& text4) {
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(event, text1, text2, text3, text4, ""));
}

}  // namespace

// Overwrites a setting only where its variable is set, so values already in settings_ survive
// otherwise. The defaults of the log file and the profile directory come last, once nothing else
// can fill them.
void LumDaemon::readEnvironment() {
    Settings& s = settings_;
    readVariable("LUM_ADMIN_PORT", s.adminPortText);
    readVariable("LUM_SDK_PORT", s.sdkPortText);
    s.driverSet = readVariable("LUM_SDK_TRANSPORT", s.driver);
    s.driverArgumentSet = readVariable("LUM_SDK_TRANSPORT_ARG", s.driverArgument);
    s.driverOptionsSet = readVariable("LUM_SDK_TRANSPORT_OPT", s.driverOptions);
    readVariable("SDK_TRANSPORT", s.clientTransport);
    readVariable("SDK_TRANSPORT_ARG", s.clientTransportArgument);
    readVariable("SDK_TRANSPORT_OPT", s.clientTransportOptions);
    readVariable("ORK_SDK_TRANSPORT", s.orkTransport);
    readVariable("ORK_SDK_TRANSPORT_ARG", s.orkTransportArgument);
    readVariable("ORK_SDK_TRANSPORT_OPT", s.orkTransportOptions);
    ACE_CString threads;
    if (readVariable("LUM_ADMIN_THREAD_POOL_SIZE", threads)) s.adminThreads = std::atoi(threads.c_str());
    ACE_CString seconds;
    if (readVariable("LUM_ADMIN_IO_TIMEOUT", seconds)) s.adminIoTimeout = std::atoi(seconds.c_str());
    // seconds is reused from here on without being cleared. That works because it is read only
    // after readVariable has just filled it.
    if (readVariable("LUM_ADMIN_REQUEST_TIMEOUT", seconds)) s.adminRequestTimeout = std::atoi(seconds.c_str());
    if (readVariable("LUM_ADMIN_REGLOCK_WAIT", seconds)) s.adminRegLockWait = std::atoi(seconds.c_str());
    if (readVariable("LUM_ADMIN_REQUEST_DEADLINE", seconds)) s.adminRequestDeadline = std::atoi(seconds.c_str());
    ACE_CString count;
    if (readVariable("LUM_ADMIN_MAX_CONNECTIONS", count)) s.adminMaxConnections = std::atoi(count.c_str());
    if (readVariable("LUM_ADMIN_MAX_PEER_CONNECTIONS", count)) s.adminMaxPeerConnections = std::atoi(count.c_str());
    if (readVariable("LUM_ADMIN_MAX_REQUEST_BYTES", count)) s.adminMaxRequestBytes = std::atoi(count.c_str());
    readVariable("LUM_LOG_PROPERTY_FILE", s.logConfigFile);
    readVariable("LUM_APP_PROFILE_DIR", s.profileDirectory);
    readVariable("LUM_APP_PROFILE_SCHEMA", s.profileSchema);
    // A debugging aid: time to attach to the process before it goes on.
    if (std::getenv("LUM_SLOW_DEBUG_STARTUP")) std::this_thread::sleep_for(SLOW_START_WAIT);
    ACE_CString audit;
    // Case does not matter: "on" becomes "ON" and switches the log on. Another value, such as "1"
    // or "true", switches it off, while an unset variable leaves the setting alone.
    if (readVariable("LUM_AUDIT_LOG", audit)) {
        vor::toUpperCase(audit);
        s.auditLogOn = audit == "ON";
    }
    ACE_CString soap12;
    if (readVariable("LUM_ADMIN_SOAP12_ANSWERS", soap12)) {
        vor::toUpperCase(soap12);
        s.adminSoap12Answers = soap12 == "ON";
    }
    // Tested by length, not by whether the variable was set, so an empty variable also ends up
    // with the default.
    if (s.logConfigFile.length() == 0) s.logConfigFile = lum::keloHome() + "//conf//lum.log4j.properties";
    if (s.profileDirectory.length() == 0) s.profileDirectory = lum::keloHome() + "//profiles";
}

// Stops at the first failure, in the order admin port, SDK port, profile directory, so one start
// reports one problem. On success the parsed numbers are in adminPort and sdkPort.
void LumDaemon::validateSettings() {
    Settings& s = settings_;
    const ACE_CString host = vor::getHostName();
    if (!readPort(s.adminPortText, s.adminPort)) {
        const ACE_CString reason("Invalid value specified for admin port. Port must be a number in the range of 1 - 65535.");
        // The event has to go out before throwError, which leaves the method. It carries the text
        // as given, since adminPort was not written.
        raiseEvent(vor::EVENT_SOA_LUM_EXIT_ADMIN_PORT, s.adminPortText, host, reason, "");
        vor::throwError(lum::ADMIN_PORT_INVALID, "", VOR_LOCATION, {s.adminPortText, host, reason});
    }
    if (!readPort(s.sdkPortText, s.sdkPort)) {
        const ACE_CString reason("Invalid value specified for SDK port. Port must be a number in the range of 1 - 65535.");
        raiseEvent(vor::EVENT_SOA_LUM_EXIT_SDK_PORT, s.sdkPortText, host, reason, "");
        vor::throwError(lum::SDK_PORT_INVALID, "", VOR_LOCATION, {s.sdkPortText, host, reason});
    }
    if (!vor::isReadWritable(s.profileDirectory)) {
        // A failed creation leaves its error as the last error. It is taken and deleted here
        // because the check below decides the outcome and reports it.
        if (VorDirectoryCreator::createDirectories(s.profileDirectory, 0775) < 0) delete vor::takeLastError();
    }
    // Checked again whatever happened above: a directory that exists but cannot be read and
    // written ends here too.
    if (!vor::isReadWritable(s.profileDirectory)) {
        const ACE_CString user = vor::getUserName();
        const ACE_CString reason("Cannot create or acccess profiles directory.");
        raiseEvent(vor::EVENT_SOA_LUM_EXIT_PROFILES_DIR, s.profileDirectory, host, user, reason);
        vor::throwError(lum::PROFILES_DIR_INVALID, "", VOR_LOCATION, {s.profileDirectory, host, user, reason});
    }
}
