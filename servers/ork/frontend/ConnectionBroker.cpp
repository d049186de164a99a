/*
 * Receives the listener's accept results and routes each new channel by the peer's name, either to
 * the director or to a new ConnectionMngr. Accept errors are sorted into those only traced, those
 * logged at a limited rate and those raised as an event. It also watches two memory boundary
 * elements and suspends the connections in the table when the first rises too high, resuming them
 * when both are back. init subscribes to these elements and cleanup ends the subscription. lock_
 * guards the registration and serialises the boundary events, while the levels are atomics that
 * isHalted reads without it.
 */
#include "servers/ork/frontend/ConnectionBroker.h"

#include "servers/ork/boundary/BoundaryManager.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "servers/ork/frontend/ConnectionMngr.h"
#include "servers/ork/frontend/ConnectionTable.h"
#include "servers/ork/frontend/Connection.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "platform/peercred/PeerCredentials.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <new>

namespace frontend {

namespace {

VOR_LOGGER_REF(connectionBrokerLogger, "ork.frontend.ConnectionBroker")

const char* const MEMORY = "AvailableMemory";
const char* const ADDRESS_SPACE = "AvailableVirtualAddressSpace";
// The limit itself still counts as normal: level 3 keeps the front end running, level 4 halts it.
const uint32_t HALT_ABOVE = 3;

// Gives "host:port". The port is stored in network byte order and must be swapped for printing:
// the bytes 0x1F 0x90 read as 8080. host starts out empty, so a failed conversion leaves only
// ":port".
std::string addressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

// Accepts exactly "LUM" or anything starting with "LUM>". "LUM>a" matches, while "LUMX" and a null
// name do not and are treated as ordinary clients.
bool isDirectorName(const char* peerName) {
    return peerName != nullptr && (std::strcmp(peerName, "LUM") == 0 || std::strncmp(peerName, "LUM>", 4) == 0);
}

ConnectionBroker::ConnectionBroker(OrkFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

// Harmless after an explicit cleanup, since that has already set the registration to 0.
ConnectionBroker::~ConnectionBroker() { cleanup(); }

void ConnectionBroker::init() {
    uint64_t registration = 0;
    // Called before lock_ is taken, because onEventTriggered needs the same lock and the boundary
    // manager should not be entered while holding it.
    boundaryManager::BoundaryManager::instance()->registerEventHandler(this, {MEMORY, ADDRESS_SPACE}, registration);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    registration_ = registration;
}

void ConnectionBroker::cleanup() {
    uint64_t registration;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The id is read and zeroed in one locked step, so of two concurrent cleanups only one
        // unregisters. 0 stands for not registered. The unregister call itself runs outside the
        // lock.
        registration = registration_;
        registration_ = 0;
    }
    if (registration != 0) boundaryManager::BoundaryManager::instance()->unregister(registration);
}

uint64_t ConnectionBroker::getRegistration() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return registration_;
}

tranzo::CompletionHandler* ConnectionBroker::reference() {
    incRef();
    return this;
}

int ConnectionBroker::release() {
    const int32_t count = decRef();
    // The broker deletes itself with its last reference, so it must live on the heap. The count is
    // kept in a local because no member may be touched after the delete.
    if (count < 1) delete this;
    return count;
}

void ConnectionBroker::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    if (code != 0) {
        LOG4CXX_DEBUG(connectionBrokerLogger(), "ConnectionBroker::accept_CB() : the listener reported error " << code << ".");
        // Codes of -1 and above, other than 0, end here with the debug line only. A code of -5
        // would go on to the checks below.
        if (code >= -1) return;
        if (tranzo::ChannelAcceptor::isOneConnectionsEnd(code)) {
            // The listener goes on accepting: no listener failure to report.
            uint64_t heldBack = 0;
            // allow decides whether a line may be written now and fills heldBack with the number
            // kept back since the last one. With 12 held back, the line adds "and 12 more since
            // the last such line".
            if (connectionEndLines_.allow(heldBack))
                LOG4CXX_WARN(connectionBrokerLogger(),
                             "ConnectionBroker::accept_CB() : a client's connection ended before its handshake (result "
                                 << code << ")"
                                 << (heldBack ? ", and " + std::to_string(heldBack) + " more since the last such line"
                                              : std::string())
                                 << "; the listener goes on accepting.");
            return;
        }
        const ACE_CString address = frontEnd_.getListenAddr();
        const vor::ArgList arguments{address, toString(code)};
        VorErrorInfo error(ACCEPT_FAILED, VOR_LOCATION, "", "Communication failure in accepting new client.", arguments);
        vor::logError(connectionBrokerLogger(), log4cxx::Level::getError(), error);
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SYS_ORK_CLIENT_ACCEPT_FAILED, address, toString(code)));
        return;
    }
    LOG4CXX_DEBUG(connectionBrokerLogger(), "ConnectionBroker::accept_CB() : accepted a channel from '" << (peerName ? peerName : "")
                                                                                       << "'.");
    if (isDirectorName(peerName)) {
        if (!admitsDirector(peerName, channel)) return;  // not referenced: the channel closes
        // The director gets a reference of its own, so the channel outlives this callback.
        frontEnd_.rules().director->takeDirectorChannel(channel->reference());
        return;
    }
    // The nothrow form turns lack of memory into a null pointer, so no bad_alloc from this
    // allocation passes through the listener's callback. The broker keeps no pointer to the
    // manager.
    ConnectionMngr* manager = new (std::nothrow) ConnectionMngr(channel);
    if (manager == nullptr)
        LOG4CXX_DEBUG(connectionBrokerLogger(), "ConnectionBroker::accept_CB() : no connection manager could be created for '"
                                    << (peerName ? peerName : "") << "'.");
}

// A peer's name is its own choice: the director's channel may shut the
// process down and start applications, so it is taken only from the stack
// owner's processes, and never when no director runs this process.
bool ConnectionBroker::admitsDirector(const char* peerName, tranzo::Channel* channel) {
    sockaddr_in local{}, remote{};
    // A null channel and a failed address query are handled alike: the log says "an unknown
    // address" and no uid is looked up.
    const bool addressed = channel != nullptr && channel->getAddresses(local, remote) == 0;
    const std::string from = addressed ? addressText(remote) : std::string("an unknown address");
    // One copy of the rules serves all the checks below, so they agree even if the front end's
    // rules change meanwhile.
    const ServingRules rules = frontEnd_.rules();
    if (rules.standalone || rules.director == nullptr) {
        LOG4CXX_WARN(connectionBrokerLogger(), "ConnectionBroker::accept_CB() : channel '" << peerName << "' from " << from
                                                                           << " closed: no director runs this session manager.");
        return false;
    }
    // Both ends of the connection are passed, since together they identify it. The uid stays empty
    // when the addresses or the peer look-up are not available.
    const std::optional<uid_t> uid =
        addressed && rules.peers ? rules.peers->peerUid(local, remote) : std::optional<uid_t>();
    if (peercred::isOwnerOrRoot(uid)) return true;
    LOG4CXX_WARN(connectionBrokerLogger(), "ConnectionBroker::accept_CB() : channel '"
                               << peerName << "' from " << from << " (uid " << peercred::uidText(uid)
                               << ") closed: only the stack's own user may open the director's channel.");
    return false;
}

void ConnectionBroker::connect_CB(int32_t, const char*, tranzo::Channel*) {
    // A string literal is never null, so its negation is false and the assertion fails whenever it
    // is evaluated, carrying the text along. The same holds for the two callbacks below.
    VOR_ASSERT(!"Enter ConnectionBroker::connect_CB(): internal error - not implemented.");
}

void ConnectionBroker::receive_CB(int32_t, const char*, ACE_Message_Block*, tranzo::Channel*) {
    VOR_ASSERT(!"Enter ConnectionBroker::receive_CB() : internal error - not implemented.");
}

void ConnectionBroker::send_CB(void*, int32_t, tranzo::Channel*) {
    VOR_ASSERT(!"Enter ConnectionBroker::send_CB() : internal error - not implemented.");
}

// Returns 0 when the level was taken over, 1 for an element it does not watch, -1 for a null
// element, or the failure of getName. lock_ is held through the whole pass over the connections,
// so a suspend and a resume cannot overlap.
int32_t ConnectionBroker::onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) {
    const uint32_t level = static_cast<uint32_t>(event);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ACE_CString name;
    if (element == nullptr) return -1;
    const int32_t named = element->getName(name);
    if (named < 0) return named;
    std::atomic<uint32_t>* own;
    uint32_t other;
    if (name == MEMORY) {
        own = &memoryLevel_;
        other = addressSpaceLevel_;
    } else if (name == ADDRESS_SPACE) {
        own = &addressSpaceLevel_;
        other = memoryLevel_;
    } else {
        return 1;
    }
    // Only the first element to rise above 3 and the last to come back
    // change anything; the order is broker, connection table, connection.
    if (*own > HALT_ABOVE) {
        // Falling from 4 to 2 resumes the connections if the other level is 1, but not if it is 5,
        // since that element still demands the halt.
        if (level <= HALT_ABOVE && other <= HALT_ABOVE)
            ConnectionTable::instance()->forEach([](Connection& connection) { connection.resume(); });
    } else if (level > HALT_ABOVE && other <= HALT_ABOVE) {
        // Rising from 2 to 4 suspends the connections if the other level is 1. With the other at 5
        // they were suspended already.
        ConnectionTable::instance()->forEach([](Connection& connection) { connection.suspend(); });
    }
    *own = level;
    return 0;
}

bool ConnectionBroker::isHalted() {
    // Either element is enough to halt. Taking no lock lets callers ask even while a boundary
    // event is being handled.
    return memoryLevel_ > HALT_ABOVE || addressSpaceLevel_ > HALT_ABOVE;
}

}  // namespace frontend
