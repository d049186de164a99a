/*
 * Owns the listener for client channels and hands what it accepts to the broker. init builds the
 * listener, startup begins accepting, notifyAboutShutdown stops it, shutdownRollBack brings it
 * back and cleanup destroys it. started_ and stopped_ tell a listener that never accepted from one
 * that was cancelled, which decides how a rollback proceeds. That state is kept under the
 * recursive lock_, while the serving rules have a lock of their own.
 */
#include "servers/ork/frontend/OrkFrontEnd.h"

#include "messaging/core/ChannelAcceptor.h"
#include "servers/ork/frontend/Connection.h"
#include "servers/ork/frontend/ConnectionTable.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/MessagingUrl.h"
#include "interfaces/client/ReceiverNames.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <new>

namespace frontend {

namespace {

VOR_LOGGER_REF(orkFrontEndLogger, "ork.frontend.OrkFrontEnd")

typedef std::lock_guard<std::recursive_mutex> Guard;

// Atomic, so the maker can be exchanged while other threads are creating connections.
std::atomic<ACE_CString (*)()> guidMaker{&corvCDRMarshal::newReceiverName};

void logResult(const char* operation, int32_t result) {
    // Splits a result into sign and low 24 bits: ACCEPT_FAILED, 0x89007929, is shown as sev 1,
    // code 31017.
    LOG4CXX_DEBUG(orkFrontEndLogger(), operation << " : result " << result << ", sev " << (result < 0 ? 1 : 0) << ", code "
                                      << (static_cast<uint32_t>(result) & 0xffffff) << ".");
}

// The port of a "host:port" text; empty when there is none.
ACE_CString portOf(const ACE_CString& address) {
    // Searches from the end, so colons earlier in the address do not matter: "host:5000" gives
    // "5000".
    const ACE_CString::size_type colon = address.rfind(':');
    return colon == ACE_CString::npos ? ACE_CString() : address.substring(colon + 1);
}

}  // namespace

OrkFrontEnd* OrkFrontEnd::instance() {
    // Never destroyed: messaging threads may reach it until the process ends;
    // the daemon's clean-up has stopped it by then.
    static OrkFrontEnd* const frontEnd = new OrkFrontEnd();
    return frontEnd;
}

OrkFrontEnd::OrkFrontEnd() : broker_(new ConnectionBroker(*this)) {}

ACE_CString OrkFrontEnd::newGuid() { return guidMaker.load()(); }

void OrkFrontEnd::setGuidMaker(ACE_CString (*maker)()) {
    // Null restores the default maker, so newGuid always has a function to call.
    guidMaker.store(maker ? maker : &corvCDRMarshal::newReceiverName);
}

void OrkFrontEnd::setRules(const ServingRules& rules) {
    // Separate from lock_, so a connect reading the rules does not wait while the listener is
    // being started or stopped.
    std::lock_guard<std::mutex> guard(rulesLock_);
    rules_ = rules;
}

ServingRules OrkFrontEnd::rules() {
    std::lock_guard<std::mutex> guard(rulesLock_);
    return rules_;
}

void OrkFrontEnd::init(const ACE_CString& portToListen, tranzo::IODriver* io) {
    Guard guard(lock_);
    io_ = io;
    listenUrl_ = portToListen.length() > 0 ? portToListen : (io ? io->anyAddress() : ACE_CString());
    listenAddress_ = "";
    started_ = false;
    stopped_ = false;
    listener_ = new (std::nothrow) tranzo::ChannelAcceptor(listenUrl_.c_str(), vor::getHostName().c_str(), io);
    // The broker registers before it becomes the listener's handler, so it is ready when the first
    // channel arrives. Nothing is accepted until startup.
    broker_->init();
    if (listener_) listener_->addHandler(broker_.get());
}

// The caller holds lock_. Without a listener the result is 0 but started_ stays false, so success
// has to be read from started_.
int32_t OrkFrontEnd::startAccepting() {
    if (listener_ == nullptr || !broker_) return 0;
    const int32_t result = listener_->accept(0);
    if (result == 0) started_ = true;
    return result;
}

void OrkFrontEnd::startup() {
    int32_t result;
    {
        Guard guard(lock_);
        result = startAccepting();
        // Tests started_ and not the result, which is also 0 when there is no listener. The
        // reporting below runs after the lock is released.
        if (started_) return;
    }
    LOG4CXX_DEBUG(orkFrontEndLogger(), "OrkFrontEnd::startup() : FrontEnd startup error !!");
    // A listener that never started has no address of its own: the one it
    // was asked for says which listener failed.
    ACE_CString address = getListenAddr();
    if (address.length() == 0) address = listenUrl_;
    const vor::ArgList arguments{address, toString(result)};
    VorErrorInfo error(ACCEPT_FAILED, VOR_LOCATION, "", "Communication failure in accepting new client.", arguments);
    vor::logError(orkFrontEndLogger(), log4cxx::Level::getError(), error);
    // The failure is reported three ways: the log entry above, this system event and the exception
    // that ends the call.
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(vor::EVENT_SYS_ORK_CLIENT_ACCEPT_FAILED, address, toString(result)));
    vor::throwError(ACCEPT_FAILED, "", VOR_LOCATION, arguments);
}

// Asks the listener only while it is accepting and otherwise returns the last address it gave,
// which is empty if it never started. Callers may already hold lock_, since it is recursive.
ACE_CString OrkFrontEnd::getListenAddr() {
    Guard guard(lock_);
    if (listener_ && started_) {
        ACE_CString address;
        if (listener_->getConnectAddr(address) == 0) listenAddress_ = address;
    }
    return listenAddress_;
}

bool OrkFrontEnd::isStarted() {
    Guard guard(lock_);
    return started_;
}

int32_t OrkFrontEnd::notifyAboutShutdown(bool& ready) {
    ready = true;
    const int32_t result = VOR_GUARDED([this]() -> int32_t {
        Guard guard(lock_);
        getListenAddr();  // keeps the address for the rollback
        if (listener_ && started_) {
            listener_->cancel();
            // Set only when a running listener was cancelled; the rollback then has to replace it.
            stopped_ = true;
        }
        started_ = false;
        return 0;
    });
    logResult("OrkFrontEnd::notifyAboutShutdown()", result);
    return result;
}

int32_t OrkFrontEnd::shutdownRollBack() {
    const int32_t result = VOR_GUARDED([this]() -> int32_t {
        Guard guard(lock_);
        // Nothing to do without a listener or while it still accepts, so a rollback without a
        // preceding shutdown changes nothing.
        if (listener_ == nullptr || started_) return 0;
        if (stopped_)
            reopenListener();
        else
            startAccepting();
        return 0;
    });
    logResult("OrkFrontEnd::shutdownRollBack()", result);
    return result;
}

// A listener that has stopped cannot accept again: a new one takes its
// place, on the same address and port.
void OrkFrontEnd::reopenListener() {
    ACE_CString address, driver, argument, options;
    if (tranzo::parseUrl(listenUrl_.c_str(), address, driver, argument, options) != 0) return;
    const ACE_CString port = portOf(listenAddress_);
    const ACE_CString::size_type colon = address.rfind(':');
    // Keeps the configured host but takes the port that was really in use: a configured "host:0"
    // whose last known address ended in ":40123" is reopened as "host:40123".
    if (port.length() > 0 && colon != ACE_CString::npos) address = address.substring(0, colon + 1) + port;
    ACE_CString url;
    if (tranzo::buildUrl(address.c_str(), driver.c_str(), argument.c_str(), options.c_str(), url) != 0) return;
    // Done only after the new address has been built, so a parse or build failure leaves the old
    // listener in place.
    destroyListener();
    listener_ = new (std::nothrow) tranzo::ChannelAcceptor(url.c_str(), vor::getHostName().c_str(), io_);
    if (listener_ == nullptr) return;
    listener_->addHandler(broker_.get());
    startAccepting();
}

// The caller holds lock_. A listener that notifyAboutShutdown cancelled has started_ false, so it
// is not cancelled a second time.
void OrkFrontEnd::destroyListener() {
    if (listener_ == nullptr) return;
    if (started_) listener_->cancel();
    started_ = false;
    stopped_ = false;
    listener_->destroy();
    listener_ = nullptr;
}

void OrkFrontEnd::cleanup() {
    {
        Guard guard(lock_);
        destroyListener();
    }
    // The listener is gone by now, so the broker unregisters after accepting has ended, and
    // outside lock_.
    broker_->cleanup();
}

void OrkFrontEnd::dump() {
    LOG4CXX_INFO(orkFrontEndLogger(), "OrkFrontEnd::dump() - start:");
    // Runs under the table lock, so other threads cannot add or remove connections during the
    // dump.
    ConnectionTable::instance()->forEach([](Connection& connection) { connection.dump(); });
    LOG4CXX_INFO(orkFrontEndLogger(), "OrkFrontEnd::dump() - finished.");
}

}  // namespace frontend
