// The director connector: the request thread, registration, heartbeat and
// re-registration, and the director link they share.
#include "servers/ork/frontend/director/OrkLumConnector.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "common/logging/ErrorLog.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "servers/ork/frontend/director/IOrkRegisterRespServer.h"
#include "base/KeloI18n.h"
#include "messaging/core/MessagingUrl.h"
#include "servers/ork/frontend/director/OrkAdminTask.h"
#include "servers/ork/admin/OrkAdminManager.h"
#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_string.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

const int32_t MSG_CONNECT_FAILED = 38010;   // director URL, manager URL, the system's text
const int32_t MSG_TASK_NOT_STARTED = 34023;  // what failed, the system's text
// Three minutes, handed to connect(). It is separate from the registration limit, which starts
// only after the connection is up.
const int32_t CONNECT_TIMEOUT_MS = 180000;
const uint32_t REGISTER_MODE = 3;
// Without the terminating zero; init() adds one byte for it, which makes a buffer of 128.
const long MAX_HOST_NAME = 127;

VOR_LOGGER_REF(orkLumConnectorLogger, "ork.OrkLumConnector")

// A limit in seconds from the environment, or the default.
std::chrono::seconds secondsSetting(const char* name, long defaultSeconds) {
    const char* text = std::getenv(name);
    const long value = text ? toLong(text) : 0;
    // An unset variable, zero and negative values give the default. With a default of 180, "30"
    // gives 30 seconds and "-5" gives 180.
    return std::chrono::seconds(value > 0 ? value : defaultSeconds);
}

// Gives an empty text instead of null, so the result can be passed on and logged. The pointer
// leads into the process environment and holds only while that variable is not changed.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

ACE_CString systemText(int32_t result) {
    // Takes error numbers of either sign: -110 and 110 give the same text.
    const char* text = ACE_OS::strerror(result < 0 ? -result : result);
    return text ? text : "ERROR";
}

}  // namespace

// Takes the link apart from its users down to the channel: the pending connect is cancelled first,
// then the server with its stub and the proxy go, and the channel comes last because the others
// work on it. Members may be null, as startup() can fail before the server exists.
DirectorLink::~DirectorLink() {
    if (connector) {
        connector->cancel(channel);
        connector->destroy();
    }
    if (server) server->destroy();
    if (proxy) proxy->destroy();
    if (channel) channel->destroy();
}

OrkLumConnector* OrkLumConnector::instance() {
    // Never destroyed: the signal thread and messaging threads may reach it
    // until the process ends.
    static OrkLumConnector* const connector =
        new OrkLumConnector(DirectorLinkParts{*OrkAdminManager::instance(), *ARMManager::instance(),
                                              *frontend::OrkFrontEnd::instance(), *TepConnectionManager::instance(),
                                              *RUDResManager::instance()});
    return connector;
}

OrkLumConnector::OrkLumConnector(const DirectorLinkParts& parts) : m_parts(parts) {}

OrkLumConnector::~OrkLumConnector() {
    // Runs the clean-up only when nobody has done so before.
    if (!m_cleanedUp) cleanup();
}

// URL, ID and attributes are set before open() starts the request thread. True means only that the
// thread runs; the director is contacted in startup().
bool OrkLumConnector::init(const ACE_CString& urlToLUM, const ACE_CString& orkId) {
    m_urlToLUM = urlToLUM;
    m_orkId = orkId;
    char host[MAX_HOST_NAME + 1] = "";
    if (gethostname(host, sizeof host) != 0) host[0] = '\0';
    // gethostname need not terminate a name that it had to cut, so the last byte is set in any
    // case.
    host[MAX_HOST_NAME] = '\0';
    // Emptied first, so that a second init() does not add three more entries. The order is process
    // ID, host name, start time in seconds. Later registrations send the same values again,
    // including this first time.
    m_attributes.clear();
    m_attributes.push_back(vor::getPidString());
    m_attributes.push_back(host);
    m_attributes.push_back(toString(static_cast<long long>(time(nullptr))));
    LOG4CXX_DEBUG(orkLumConnectorLogger(), ".......m_urlToLUM='" << m_urlToLUM.c_str() << "', m_orkId='" << m_orkId.c_str() << "'");
    const int result = open();
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "Open result " << result);
    return result == 0;
}

int OrkLumConnector::open(void*) {
    if (activate(THR_NEW_LWP | THR_JOINABLE, m_threadCount) != 0) {
        LOG4CXX_ERROR(orkLumConnectorLogger(), vor::formatMessage(MSG_TASK_NOT_STARTED, "Failed to open task handler.",
                                                   systemText(errno))
                                    .c_str());
        return -1;
    }
    // ACE counts the marks in bytes, and a waiting request counts with the size of its AdminTask
    // block, not with the texts it owns.
    msg_queue()->high_water_mark(QUEUE_WATER_MARK);
    msg_queue()->low_water_mark(QUEUE_WATER_MARK);
    return 0;
}

// ACE calls this when a thread leaves svc().
int OrkLumConnector::close(u_long) {
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::close() : the request thread has ended.");
    return 0;
}

// Builds the URL at which clients reach this manager, from the front end's listen address and the
// transport settings. It fails when there is no listen address yet or when buildUrl refuses the
// parts.
bool OrkLumConnector::managerUrl(ACE_CString& url) {
    const ACE_CString address = m_parts.frontEnd.getListenAddr();
    const char* driver = environment("ORK_SDK_TRANSPORT");
    // Clients get the argument without this host's certificate and key files.
    const ACE_CString forPeers = tranzo::argumentForPeers(environment("ORK_SDK_TRANSPORT_ARG"));
    // Points into forPeers, which therefore has to live until the URL is built and logged.
    const char* argument = forPeers.c_str();
    const char* options = environment("ORK_SDK_TRANSPORT_OPT");
    if (address.length() != 0 && tranzo::buildUrl(address.c_str(), driver, argument, options, url) == 0) return true;
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "Creating ORK's URL failed. Addr='" << address.c_str() << "', Driver='" << driver
                                                                 << "', Arg='" << argument << "', Opt='" << options
                                                                 << "'.");
    return false;
}

// Returns a counted reference, not a bare pointer: the caller's copy keeps the link alive while
// another thread replaces it.
DirectorLinkRef OrkLumConnector::currentLink() {
    std::lock_guard<std::mutex> guard(m_linkLock);
    return m_link;
}

void OrkLumConnector::replaceLink(const DirectorLinkRef& link) {
    // Declared outside the inner block so that it is destroyed after the guard. Ending a link
    // destroys server and channel, and m_linkLock must not be held while they wind down.
    DirectorLinkRef old;
    {
        std::lock_guard<std::mutex> guard(m_linkLock);
        old = m_link;
        m_link = link;
    }
    // The old link ends here, or with its last user, outside the lock.
}

void OrkLumConnector::destroyLumConnection() { replaceLink(DirectorLinkRef()); }

int OrkLumConnector::send(const std::function<int(IOrkRegisterClient&)>& call) {
    // The local reference keeps the server alive during the call. The server is still null while
    // startup() is connecting, and then the answer is -9 as well.
    DirectorLinkRef link = currentLink();
    if (!link || !link->server) return -9;
    return call(*link->server);
}

// Needs a link whose server is set. Start-up, heartbeat and re-registration all send through here,
// so the director gets the same ID, attributes and mode each time.
int OrkLumConnector::registerOver(const DirectorLinkRef& link, const ACE_CString& url) {
    return link->server->registerORKEx(m_orkId, url, &m_attributes, REGISTER_MODE);
}

// Connects to the director, registers the manager and waits for the answer; true only when the
// director confirmed. The calling thread is blocked meanwhile.
bool OrkLumConnector::startup() {
    ACE_CString url;
    if (!managerUrl(url)) {
        LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::startup() could not build the manager URL.");
        return false;
    }
    // The registration link is an internal one: plain TCP, or mutual TLS when set.
    tranzo::IODriver* io = tranzo::internalLinkDriver();
    if (io == nullptr || io->driver() == nullptr) {
        LOG4CXX_ERROR(orkLumConnectorLogger(), "OrkLumConnector::startup() "
                                    << vor::formatMessage(MSG_CONNECT_FAILED, m_urlToLUM, url, "no internal-link driver")
                                           .c_str());
        return false;
    }
    ACE_Auto_Event connected;
    DirectorLinkRef link(new DirectorLink());
    link->channel = new tranzo::Channel(vor::getHostName().c_str(), io);
    link->connector = new tranzo::ChannelConnector(io);
    link->proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], &connected);
    // Made current before the connect, still without a server; until that is set, send() answers
    // -9 and a heartbeat is ignored.
    replaceLink(link);
    // A nonzero result is an immediate refusal. Otherwise the outcome comes later, through the
    // event and getConnectResult().
    const int refused = link->connector->connect(m_urlToLUM.c_str(), link->channel, link->proxy, CONNECT_TIMEOUT_MS);
    if (refused != 0) {
        LOG4CXX_ERROR(orkLumConnectorLogger(), "OrkLumConnector::startup() "
                                    << vor::formatMessage(MSG_CONNECT_FAILED, m_urlToLUM, url, systemText(refused))
                                           .c_str());
        return false;
    }
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::startup() : waiting for the director at '" << m_urlToLUM.c_str() << "'.");
    // Has no limit of its own; the time limit is the one given to connect().
    connected.wait();
    // The proxy keeps the event's address: it is not asked to connect again.
    const int32_t connectResult = link->proxy->getConnectResult();
    if (connectResult != 0) {
        LOG4CXX_ERROR(orkLumConnectorLogger(), "OrkLumConnector::startup() "
                                    << vor::formatMessage(MSG_CONNECT_FAILED, m_urlToLUM, url,
                                                          systemText(connectResult))
                                           .c_str());
        return false;
    }
    link->server = new IOrkRegisterRespServer(link->channel, this, link->proxy);
    // The calls are bound before the registration goes out, or the director's answer could arrive
    // with nobody to take it.
    if (link->server->bind() != 0 || registerOver(link, url) != 0) {
        LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::startup() : registerORKEx could not be sent.");
        return false;
    }
    // A re-registration may replace the link meanwhile: its answer counts.
    const auto deadline = std::chrono::steady_clock::now() + secondsSetting("ORK_REGISTER_TIMEOUT", 180);
    for (;;) {
        // Waits only for the time left, so changing links does not extend the total. With 180
        // seconds and a link lost after 20, the next link has 160 to get its answer.
        const IOrkRegisterRespServer::Answer answer =
            link->server->waitForAnswer(deadline - std::chrono::steady_clock::now());
        if (answer == IOrkRegisterRespServer::REGISTERED || answer == IOrkRegisterRespServer::REFUSED) {
            LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::startup() : the director "
                                        << (answer == IOrkRegisterRespServer::REGISTERED ? "registered" : "refused")
                                        << " the session manager.");
            return answer == IOrkRegisterRespServer::REGISTERED;
        }
        DirectorLinkRef now = currentLink();
        // Reached when the channel was lost or the time ran out. The wait goes on only over a
        // different link that has a server, and only before the deadline.
        if (now && now != link && now->server && std::chrono::steady_clock::now() < deadline) {
            link = now;
            continue;
        }
        LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::startup() : "
                                    << (answer == IOrkRegisterRespServer::CHANNEL_LOST
                                            ? "the director channel ended before the registration was answered."
                                            : "the director did not answer the registration in time."));
        return false;
    }
}

void OrkLumConnector::notifyHeartbeatPing() {
    DirectorLinkRef link = currentLink();
    if (!link || !link->server) {
        LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::notifyHeartbeatPing() : " << " m_respServer is null.");
        return;
    }
    // The same URL as the start-up registration: the director hands it to clients.
    ACE_CString url;
    if (!managerUrl(url)) return;
    // A failed send is only logged; the next ping tries again.
    const int result = registerOver(link, url);
    if (result != 0) LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::notifyHeartbeatPing() : registerORKEx result " << result);
}

int32_t OrkLumConnector::reconectFromLUM(tranzo::Channel* channel) {
    return VOR_GUARDED([&]() -> int32_t {
        if (channel == nullptr) return 0;
        {
            std::lock_guard<std::mutex> guard(m_linkLock);
            // Set before the registration is sent, so that a refusal finds it. It makes
            // notifyOrkRegisteredFailed() shut the manager down instead of ignoring the refusal.
            m_reRegistering = true;
        }
        DirectorLinkRef link(new DirectorLink());
        // The link owns the channel from here on, and its destructor destroys it.
        link->channel = channel;
        // Built directly on the given channel, so there is no connect to wait for as in startup().
        link->proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], channel);
        link->server = new IOrkRegisterRespServer(channel, this, link->proxy);
        const int bound = link->server->bind();
        // Made current before registerORKEx goes out, so that the new link is already in use when
        // the director answers. The old link is dropped even when the binding failed.
        replaceLink(link);
        if (bound != 0) {
            LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::reconectFromLUM() : the director's calls cannot be bound: " << bound);
            return 0;
        }
        ACE_CString url;
        if (!managerUrl(url)) {
            LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::reconectFromLUM() : the manager URL cannot be built.");
            return 0;
        }
        const int result = registerOver(link, url);
        if (result != 0) LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::reconectFromLUM() : registerORKEx result " << result);
        return 0;
    });
}

void OrkLumConnector::notifyOrkRegisteredFailed(const ACE_CString& orkId, IVorErrorInfo*) {
    {
        std::lock_guard<std::mutex> guard(m_linkLock);
        // During start-up the flag is not set, and startup() itself reads the refusal from the
        // server's answer.
        if (!m_reRegistering) return;
        // Cleared under the lock, so that one re-registration leads to one shutdown at most.
        m_reRegistering = false;
    }
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::notifyOrkRegisteredFailed() : the director refused manager '"
                                << orkId.c_str() << "'; shutting down.");
    // This can run inside a handler of the very server being dropped; the reference that
    // complete() holds keeps that server alive until the handler returns.
    destroyLumConnection();
    shutdown();
}

void OrkLumConnector::notifyorkUnregistered(const ACE_CString& orkId) {
    LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::notifyorkUnregistered() : manager '" << orkId.c_str()
                                                                                  << "' is unregistered.");
}

void OrkLumConnector::enqueue(AdminTask* task) {
    // The block only points to the task and does not copy it. Releasing the block therefore never
    // frees the task, which needs its own delete below or the unique_ptr in svc().
    ACE_Message_Block* block = new ACE_Message_Block(reinterpret_cast<char*>(task), sizeof(AdminTask), 0);
    block->wr_ptr(sizeof(AdminTask));
    // With priority 0 throughout, requests keep their order of arrival. The call waits while the
    // queue is above its high water mark.
    if (msg_queue()->enqueue_prio(block) < 0) {
        // Closed during the clean-up: dropped unanswered.
        block->release();
        delete task;
    }
}

int OrkLumConnector::svc() {
    for (;;) {
        ACE_Message_Block* block = nullptr;
        // getq fails once the queue has been deactivated, which ends the thread just as a stop
        // block does.
        if (getq(block) == -1 || block == nullptr) {
            LOG4CXX_DEBUG(orkLumConnectorLogger(), "OrkLumConnector::svc(): cannot get admin task from queue, exiting");
            m_svcExitEvent.signal();
            return 0;
        }
        // Checked before the cast below, because a stop block carries no AdminTask.
        if (block->msg_type() == ACE_Message_Block::MB_STOP) {
            block->release();
            m_svcExitEvent.signal();
            return 0;
        }
        // Takes back the pointer that enqueue() wrapped. The record is freed at the end of this
        // round, also when the query throws.
        std::unique_ptr<AdminTask> task(reinterpret_cast<AdminTask*>(block->base()));
        block->release();
        // What the query throws stays as the thread's last error.
        VOR_GUARDED([&]() -> int32_t {
            switch (task->kind) {
            case AdminTask::KELO_GETAPPINFO:
                LOG4CXX_DEBUG(orkLumConnectorLogger(), "KELO_GETAPPINFO processing");
                notifyGetAppInfo(*task);
                break;
            case AdminTask::KELO_GETSESSIONINFO:
                LOG4CXX_DEBUG(orkLumConnectorLogger(), "KELO_GETSESSIONINFO processing");
                notifyGetSessionInfo(*task);
                break;
            case AdminTask::KELO_GETTASKINFO:
                LOG4CXX_DEBUG(orkLumConnectorLogger(), "KELO_GETTASKINFO processing");
                notifyGetTaskInfo(*task);
                break;
            default:
                break;
            }
            return 0;
        });
    }
}
