#include "servers/ork/tepconn/TepConnectionManager.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/tepconn/TepConnectionObject.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <string>

namespace {

VOR_LOGGER_REF(tepConnectionManagerLogger, "ork.tepconnection.TepConnectionManager")

// The table's lock held shared or exclusive for one scope.
class ReadGuard {
public:
    explicit ReadGuard(pthread_rwlock_t& lock) : lock_(lock) { pthread_rwlock_rdlock(&lock_); }
    ~ReadGuard() { pthread_rwlock_unlock(&lock_); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    pthread_rwlock_t& lock_;
};

class WriteGuard {
public:
    explicit WriteGuard(pthread_rwlock_t& lock) : lock_(lock) { pthread_rwlock_wrlock(&lock_); }
    ~WriteGuard() { pthread_rwlock_unlock(&lock_); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    pthread_rwlock_t& lock_;
};

// The finish trace of the registrations.
void logExit(const char* operation, int32_t hr, const ACE_CString& tepId) {
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), "Exit " << operation << "hr='" << hr << "' severity='" << (hr < 0 ? 1 : 0) << "' code='"
                                    << vor::messageId(hr) << "', tepId='" << tepId.c_str() << "'");
}

}  // namespace

TepConnectionManager* TepConnectionManager::instance() {
    static TepConnectionManager* const manager = new TepConnectionManager();
    return manager;
}

TepConnectionManager::TepConnectionManager() { pthread_rwlock_init(&m_mapLock, nullptr); }

TepConnectionManager::~TepConnectionManager() { pthread_rwlock_destroy(&m_mapLock); }

bool TepConnectionManager::init(const ACE_CString& listenUrl) {
    m_ioDriver = tranzo::newInternalLinkDriver();
    m_urlTepListen = listenUrl;
    m_initialized = true;
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), ".......m_urlTepListen='" << m_urlTepListen.c_str() << "'");
    return true;
}

bool TepConnectionManager::startup() {
    const ACE_CString host = vor::getHostName();
    m_acceptor = new tranzo::ChannelAcceptor(m_urlTepListen.c_str(), host.c_str(), m_ioDriver);
    // Only the stack's own instance managers connect here.
    m_acceptor->setOwnerOnly(true);
    m_acceptor->addHandler(this);
    if (m_acceptor->accept(0) != 0) {
        LOG4CXX_DEBUG(tepConnectionManagerLogger(), "Acceptor for main tep listener was not created.");
        return false;
    }
    startKeepAlive();
    return true;
}

ACE_CString TepConnectionManager::getListenUrl() {
    if (m_acceptor && m_initialized) m_acceptor->getConnectAddr(m_listenUrl);
    return m_listenUrl;
}

bool TepConnectionManager::clean() {
    if (m_acceptor) {
        m_acceptor->cancel();
        m_acceptor->destroy();
        m_acceptor = nullptr;
    }
    delete m_ioDriver;
    m_ioDriver = nullptr;
    return true;
}

int32_t TepConnectionManager::notifyAboutShutdown(bool& agreed) {
    agreed = true;
    return 0;
}

int32_t TepConnectionManager::shutdownRollBack() { return 0; }

int32_t TepConnectionManager::registerResource(const Ref<IARM>& arm, const ACE_CString& tepId,
                                               const Ref<IXrmRes>& resource) {
    const char* operation = "TepConnectionManager::registerResource(...) ";
    if (tepId.length() == 0) vor::throwError(tepconn::TEP_ID_EMPTY, "", VOR_LOCATION);
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), "Enter " << operation << " with paramenters TepID='" << tepId.c_str() << "'");
    Ref<IVorTep> replaced;
    const int32_t hr = VOR_GUARDED([&] {
        if (!arm) vor::throwError(tepconn::NO_ARM, "", VOR_LOCATION);
        if (!resource) {
            vor::assertFailed("res != 0", __FILE__, __LINE__);
            vor::throwError(tepconn::NO_RESOURCE, "", VOR_LOCATION);
        }
        Ref<IVorTep> tep = TepConnectionObject::create(arm, resource, tepId, this);
        WriteGuard guard(m_mapLock);
        Ref<IVorTep>& entry = m_registeredSResMap[tepId];
        replaced = entry;
        entry = tep;
        return 0;
    });
    // The replaced object may go here, outside the table's lock.
    replaced = nullptr;
    logExit(operation, hr, tepId);
    return hr;
}

int32_t TepConnectionManager::unRegisterResource(const ACE_CString& tepId) {
    const char* operation = "TepConnectionManager::unRegisterResource(VorTepId tepID) ";
    if (tepId.length() == 0) {
        vor::setLastError(new VorErrorInfo(tepconn::TEP_ID_EMPTY, VOR_LOCATION, "", "", vor::ArgList()));
        return tepconn::TEP_ID_EMPTY;
    }
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), "Enter " << operation << ". Parameter tepId='" << tepId.c_str() << "'.");
    const int32_t hr = VOR_GUARDED([&] {
        Ref<IVorTep> tep;
        {
            WriteGuard guard(m_mapLock);
            const auto found = m_registeredSResMap.find(tepId);
            if (found == m_registeredSResMap.end()) {
                LOG4CXX_DEBUG(tepConnectionManagerLogger(), operation << " Tep with tepId='" << tepId.c_str()
                                                  << "' is not registered. Can not find it in a m_registeredSResMap. ");
                return 0;
            }
            tep = found->second;
        }
        if (!tep) {
            vor::assertFailed("tep != 0", __FILE__, __LINE__);
            vor::throwError(tepconn::TEP_MISSING, "", VOR_LOCATION);
        }
        // The entry stays until the object's deregistration has gone out.
        return tep->cleanUp();
    });
    logExit(operation, hr, tepId);
    return hr;
}

int32_t TepConnectionManager::unRegisterResource(const Ref<IVorTep>& tep) {
    const char* operation = "TepConnectionManager::unRegisterResource(IVorTepPtr tep) ";
    if (!tep) {
        vor::assertFailed("tep != 0", __FILE__, __LINE__);
        vor::throwError(tepconn::TEP_MISSING, "", VOR_LOCATION);
    }
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), "Enter " << operation << ". Parameter is  tep, tepId='" << tepId.c_str() << "'");
    const int32_t hr = VOR_GUARDED([&] { return tep->cleanUp(); });
    logExit(operation, hr, tepId);
    return hr;
}

void TepConnectionManager::removeResource(const Ref<IVorTep>& tep) {
    if (!tep) {
        vor::assertFailed("tep != 0", __FILE__, __LINE__);
        vor::throwError(tepconn::TEP_MISSING, "", VOR_LOCATION);
    }
    const ACE_CString tepId = tep->getTepId();
    Ref<IVorTep> erased;
    {
        WriteGuard guard(m_mapLock);
        const auto found = m_registeredSResMap.find(tepId);
        // An object replaced under its id must not take its successor's entry with it.
        if (found == m_registeredSResMap.end() || found->second.get() != tep.get()) {
            LOG4CXX_DEBUG(tepConnectionManagerLogger(), "TepConnectionManager::removeResource() : "
                                        << "Tep with tepId='" << tepId.c_str()
                                        << "' is not registered. Can not find it in a m_registeredSResMap. ");
        } else {
            erased = found->second;
            m_registeredSResMap.erase(found);
        }
    }
    // Dropped here, outside the lock: the object's destructor hands its tasks
    // back to their sessions, which may register and dispatch.
    erased = nullptr;
}

Ref<IVorTep> TepConnectionManager::find(const ACE_CString& tepId) {
    ReadGuard guard(m_mapLock);
    const auto found = m_registeredSResMap.find(tepId);
    return found == m_registeredSResMap.end() ? Ref<IVorTep>() : found->second;
}

void TepConnectionManager::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    const char* scope = "TepConnectionObject::accept_CB() : ";
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), scope << "Enter ");
    if (code != 0) {
        LOG4CXX_DEBUG(tepConnectionManagerLogger(), scope << "got error='" << code << "'");
        return;
    }
    const ACE_CString name(peerName ? peerName : "");
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), scope << " got connection from='" << name.c_str() << "'");
    if (channel == nullptr) return;
    Ref<IVorTep> tep;
    {
        ReadGuard guard(m_mapLock);
        const auto found = m_registeredSResMap.find(name);
        if (found != m_registeredSResMap.end()) tep = found->second;
    }
    if (!tep) {
        LOG4CXX_DEBUG(tepConnectionManagerLogger(), scope << " Tep with tepId='" << name.c_str()
                                      << "' is not registered. Can not find it in a m_registeredSResMap. ");
        return;
    }
    tep->init(channel);
    LOG4CXX_DEBUG(tepConnectionManagerLogger(), scope << "Exit ");
}

void TepConnectionManager::connect_CB(int32_t, const char*, tranzo::Channel*) {}

void TepConnectionManager::receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) {
    if (body) body->release();
}

void TepConnectionManager::send_CB(void*, int32_t, tranzo::Channel*) {}

tranzo::CompletionHandler* TepConnectionManager::reference() {
    VOR_LOG_ALL(tepConnectionManagerLogger(), "Enter ITepSessionAcceptor::getReference()");
    VOR_LOG_ALL(tepConnectionManagerLogger(), "Exit ITepSessionAcceptor::getReference()");
    return this;
}

int TepConnectionManager::release() {
    VOR_LOG_ALL(tepConnectionManagerLogger(), "Enter ITepSessionAcceptor::releaseReference()");
    VOR_LOG_ALL(tepConnectionManagerLogger(), "Exit ITepSessionAcceptor::releaseReference()");
    return 1;
}
