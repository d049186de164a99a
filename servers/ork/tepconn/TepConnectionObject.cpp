// The connection object's life: construction, binding to the instance
// manager's channel, registration, clean-up and removal, the messaging
// layer's hooks, the accessors and destruction.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "messaging/core/Channel.h"
#include "messaging/calls/Stub.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/VorAssert.h"
#include "common/wire/VorVersion.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

using tepconn::logger;
using tepconn::textOf;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

// "<major>.<minor>", the form versions take in the mismatch error.
ACE_CString shortVersion(const VorVersion& version) {
    return toString(version.getMajor()) + "." + toString(version.getMinor());
}

}  // namespace

Ref<IVorTep> TepConnectionObject::create(const Ref<IARM>& arm, const Ref<IXrmRes>& resource,
                                         const ACE_CString& tepId, TepConnectionManager* manager) {
    TepConnectionManager& owner = manager ? *manager : *TepConnectionManager::instance();
    Ref<IVorTep> made(new TepConnectionObject(arm, resource, tepId, owner));
    // The count starts at one for the creator: the holder above keeps it.
    static_cast<TepConnectionObject*>(made.get())->dropReference();
    return made;
}

TepConnectionObject::TepConnectionObject(const Ref<IARM>& arm, const Ref<IXrmRes>& resource,
                                         const ACE_CString& tepId, TepConnectionManager& manager)
    : ITepSessionClient(nullptr), m_tepToRepresent(tepId), m_manager(manager), m_arm(arm), m_xrmRes(resource) {
    LOG4CXX_DEBUG(logger(), "Enter TepConnectionObject::TepConnectionObject() : m_tepToRepresent='" << tepId.c_str()
                                                                                                  << "'.");
    if (!arm) vor::throwError(tepconn::NO_ARM, "", TEP_LOCATION);
    if (!resource) {
        TEP_ASSERT_FAILED("res != 0");
        vor::throwError(tepconn::NO_RESOURCE, "", TEP_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), "Exit TepConnectionObject::TepConnectionObject() : m_tepToRepresent='" << tepId.c_str()
                                                                                                 << "'.");
}

TepConnectionObject::~TepConnectionObject() {
    LOG4CXX_DEBUG(logger(), "Enter TepConnectionObject::~TepConnectionObject() : "
                                << " m_cleanUp='" << (m_cleanUp ? 1 : 0) << "', m_tepToRepresent='"
                                << m_tepToRepresent.c_str() << "'.");
    std::vector<Ref<ITask>> tasks;
    dequeueTasks(tasks);
    for (const Ref<ITask>& task : tasks) {
        try {
            Ref<ISSN> session = task->getSession();
            if (!session) {
                TEP_ASSERT_FAILED("ssn != 0");
                continue;
            }
            session->requeueTask(task);
        } catch (VorException* e) {
            delete e->getErrorInfo();
            delete e;
        } catch (...) {
            // A session that cannot take its task back keeps the destructor from nothing else.
        }
    }
    {
        Guard guard(m_lock);
        m_arm = nullptr;
        m_xrmRes = nullptr;
        m_bond.session = nullptr;
    }
    if (m_stub) m_stub->destroy();
    m_stub = nullptr;
    if (m_proxy) m_proxy->destroy();
    m_proxy = nullptr;
    if (m_channel) m_channel->release();
    m_channel = nullptr;
    LOG4CXX_DEBUG(logger(), "Exit TepConnectionObject::~TepConnectionObject() : m_tepToRepresent='"
                                << m_tepToRepresent.c_str() << "'.");
}

void TepConnectionObject::init(tranzo::Channel* channel) {
    LOG4CXX_DEBUG(logger(), "Enter " << "TepConnectionObject::init(...) " << " with parameters m_tepToRepresent='"
                                     << m_tepToRepresent.c_str() << "'.");
    if (channel == nullptr) return;
    {
        Guard guard(m_lock);
        if (m_stub == nullptr) {
            m_keepAlive.heard();
            m_channel = channel->reference();
            m_proxy = new ITepSessionProxy(ITepSession::InterfaceNameTable[0], channel);
            setProxy(m_proxy);
            m_stub = new tranzo::Stub(ITepSessionResp::InterfaceNameTable[0], channel);
            ACE_Unbounded_Set<tranzo::Call*> prototypes;
            ITepSessionResp::registerPrototypes(prototypes);
            const int bound = m_stub->bind(prototypes, static_cast<ITepSessionResp::CallCompletionImp*>(this));
            if (bound != 0)
                LOG4CXX_WARN(logger(), "TepConnectionObject::init(...) " << " the answers of m_tepToRepresent='"
                                                                          << m_tepToRepresent.c_str()
                                                                          << "' cannot be received: bind result "
                                                                          << bound << ".");
            LOG4CXX_DEBUG(logger(), " Finished: " << "TepConnectionObject::init(...) " << " m_tepToRepresent='"
                                                  << m_tepToRepresent.c_str() << "'.");
            return;
        }
    }
    // A second instance manager under a live id would take the first one's
    // place silently: the new connection is closed and the first stays.
    LOG4CXX_WARN(logger(), "TepConnectionObject::init(...) " << " m_tepToRepresent='" << m_tepToRepresent.c_str()
                                                             << "' is already bound to a connection; the new "
                                                                "connection under that id is closed.");
    channel->reference()->destroy();
}

void TepConnectionObject::Register(Owned<ACE_CString> tepId, Owned<ACE_CString> tepInfo, Owned<VorVersion> version) {
    const char* scope = "TepConnectionObject::Register() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter...");
    // The instance manager receives from the moment it registers: what was
    // held back for it can go now, and nothing else once it is deregistered.
    bool deregisterNow = false;
    bool cleaning = false;
    {
        Guard guard(m_lock);
        m_registered = true;
        deregisterNow = std::exchange(m_deregisterOnRegister, false);
        cleaning = m_cleanUp;
    }
    if (deregisterNow) {
        Ref<IVorTep> self(this);
        if (TEP_GUARDED([&] {
                sendDeregister(scope);
                return 0;
            }) < 0)
            delete vor::takeLastError();
    }
    if (cleaning) {
        LOG4CXX_DEBUG(logger(), scope << "m_tepToRepresent='" << m_tepToRepresent.c_str()
                                      << "' is being deregistered: it is allocated nothing.");
        return;
    }
    if (getState() != 0) {
        LOG4CXX_WARN(logger(), scope << "the registration of m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "' did not arrive whole (state " << getState()
                                     << "). Tep rejected to register.");
        return;
    }
    if (!tepId) TEP_ASSERT_FAILED("tepId != 0 || tepId->length() != 0");
    if (!tepId || tepId->length() == 0) {
        LOG4CXX_DEBUG(logger(), scope << "Error tepId received, tepId='" << textOf(tepId.get()) << "' tepInfo='"
                                      << textOf(tepInfo.get()) << "'. Tep rejected to register.");
        return;
    }
    std::ostringstream versionText;
    if (version) versionText << *version;
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: tepId='" << tepId->c_str() << "' tepInfo='"
                                  << textOf(tepInfo.get()) << "' version='" << versionText.str() << "'");
    const VorVersion& own = vor::productVersion();
    const ACE_CString info = tepInfo ? *tepInfo : ACE_CString();
    if (version && version->isCompatible(own)) {
        {
            Guard guard(m_lock);
            m_tepPid = info;
        }
        setLogLevel();
        allocateService();
        LOG4CXX_DEBUG(logger(), scope << "Exit...");
        return;
    }
    const ACE_CString received = version ? shortVersion(*version) : ACE_CString("0.0");
    VorActionsInfo noDecision;
    const ACE_CString failedId("-1");
    notifyOnReady(new VorErrorInfo(tepconn::VERSION_MISMATCH, TEP_LOCATION, "", "Error - Version Mismatched.",
                                   vor::ArgList{*tepId, received, shortVersion(own)}),
                  &info, &failedId, &noDecision);
    Guard guard(m_lock);
    m_tepPid = info;
}

void TepConnectionObject::DeregisterResult(Owned<IVorErrorInfo> error) {
    const char* scope = "TepConnectionObject::DeregisterResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter.");
    if (error) LOG4CXX_DEBUG(logger(), scope << " Got error: '" << error->getName().c_str() << "'");
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

int32_t TepConnectionObject::cleanUp() {
    const char* scope = "TepConnectionObject::cleanUp() ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "  m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    // The removal below may drop the table's reference while this call still runs.
    Ref<IVorTep> self(this);
    const int32_t hr = TEP_GUARDED([&] {
        {
            Guard guard(m_lock);
            if (m_cleanUp) return 0;
            m_cleanUp = true;
        }
        sendDeregister(scope);
        return 0;
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "'.");
    return hr;
}

int32_t TepConnectionObject::cleanUpOnceRegistered() {
    {
        Guard guard(m_lock);
        if (!m_registered && !m_cleanUp) {
            m_cleanUp = true;
            m_deregisterOnRegister = true;
            LOG4CXX_DEBUG(logger(), "TepConnectionObject::cleanUpOnceRegistered() m_tepToRepresent='"
                                        << m_tepToRepresent.c_str() << "' is deregistered once it registers.");
            return 1;
        }
    }
    return cleanUp();
}

void TepConnectionObject::sendDeregister(const char* scope) {
    if (Deregister(int16_t(0)) == 0) return;
    removeObject();
    LOG4CXX_DEBUG(logger(), scope << "deregister submit failed. " << " m_tepToRepresent='" << m_tepToRepresent.c_str()
                                  << "'.");
    vor::throwError(tepconn::DEREGISTER_NOT_SENT, "", TEP_LOCATION);
}

void TepConnectionObject::removeObject() {
    LOG4CXX_DEBUG(logger(), "Enter " << "TepConnectionObject::removeObject() :" << " m_tepToRepresent='"
                                     << m_tepToRepresent.c_str() << "'.");
    m_manager.removeResource(Ref<IVorTep>(this));
}

void TepConnectionObject::notify(tranzo::Call* call, int32_t) {
    if (call == nullptr) return;
    const bool deregister = std::strcmp(call->getName().c_str(), "Deregister") == 0;
    delete call;
    if (deregister) removeObject();
}

void TepConnectionObject::complete(int32_t error, tranzo::Call* call) {
    if (error == 0) heard();
    ITepSessionResp::CallCompletionImp::complete(error, call);
    if (error == 0) return;
    {
        Guard guard(m_lock);
        if (m_linkError == 0) m_linkError = error;
    }
    notifyOnTepCommLost(isCleanUp() ? nullptr
                                    : new VorErrorInfo(tepconn::COMMUNICATION_LOST, TEP_LOCATION, "", "",
                                                       vor::ArgList()));
}

tranzo::CallCompletion* TepConnectionObject::reference() {
    addReference();
    return static_cast<ITepSessionResp::CallCompletionImp*>(this);
}

int TepConnectionObject::release() { return dropReference(); }

int TepConnectionObject::destroy() {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::destroy" << " enter.");
    const int remaining = dropReference();
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::destroy" << " exit.");
    return remaining;
}

void TepConnectionObject::setCleanUp() {
    Guard guard(m_lock);
    m_cleanUp = true;
}

bool TepConnectionObject::isCleanUp() {
    Guard guard(m_lock);
    return m_cleanUp;
}

bool TepConnectionObject::registerForCommLost() {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::registerForCommLost" << " enter.");
    bool first = false;
    {
        Guard guard(m_lock);
        first = !m_commLost;
        m_commLost = true;
    }
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::registerForCommLost" << " exit.  NotifyCommLost<" << (first ? 1 : 0)
                                                                         << ">");
    return first;
}

void TepConnectionObject::notifyArmIfReclaimed(const Ref<ISSN>& session) {
    Ref<IARM> arm;
    {
        Guard guard(m_lock);
        if (!m_reclaimed) return;
        arm = m_arm;
    }
    if (arm) arm->onTepReclaim(Ref<IVorTep>(this), session);
}

int32_t TepConnectionObject::getContextSeqNum() { return m_bond.contextSeqNum.load(); }

void TepConnectionObject::setContextSeqNum(const int32_t& sequenceNumber) {
    Guard guard(m_lock);
    m_bond.contextSeqNum = sequenceNumber;
}

// Written once at registration on a messaging thread, read on any: the lock
// keeps the text whole.
ACE_CString TepConnectionObject::getTepPid() {
    Guard guard(m_lock);
    return m_tepPid;
}

bool TepConnectionObject::isReclaimed() { return m_reclaimed.load(std::memory_order_acquire); }

bool TepConnectionObject::isAvailable() {
    Guard guard(m_lock);
    return !m_reclaimed && !m_cleanUp && !m_commLost && !m_commLostPending;
}

Ref<ISSN> TepConnectionObject::getSsn() {
    Guard guard(m_lock);
    return m_bond.session;
}
