#include "interfaces/repository/RepositoryServiceStub.h"

#include "messaging/core/Channel.h"
#include "messaging/driver/DriverErrors.h"
#include "messaging/core/ChannelConnector.h"
#include "interfaces/marshal/ClientParts.h"
#include "common/logging/ErrorLog.h"
#include "messaging/core/IODriver.h"
#include "messaging/calls/Stub.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_sys_time.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace RepositoryServiceStub {

namespace {

VOR_LOGGER(logger, "RepositoryServiceStub.RepositoryService")

const int32_t NOT_SENT_OR_ANSWERED = static_cast<int32_t>(0x87014c1du);  // 85021: url
const int32_t CALL_FAILED = static_cast<int32_t>(0xd0014c1eu);           // 85022: method, code
const int32_t UNLIMITED = 2147483647;
const int32_t FIRST_ATTEMPT_SECONDS = 15;
const int32_t CONNECT_TIMEOUT_MS = 180 * 1000;
const char* const SHUTDOWN_WORD = "dummy";
const int32_t PEER_CLOSED = -tranzodrv::ERR_NOTCONN;
const int32_t PEER_RESET = -tranzodrv::ERR_CONNRESET;

// "addModule" of "RepositoryService::addModule()".
ACE_CString methodOf(const char* scope) {
    std::string method(scope);
    const size_t start = method.rfind("::");
    if (start != std::string::npos) method.erase(0, start + 2);
    const size_t end = method.find('(');
    if (end != std::string::npos) method.erase(end);
    return method.c_str();
}

int32_t environmentSeconds(const char* name) {
    const char* value = std::getenv(name);
    return value ? toLong(value) : 0;
}

// The deadline 'seconds' from now, for the absolute waits of ACE's events.
ACE_Time_Value deadlineIn(int32_t seconds) { return ACE_OS::gettimeofday() + ACE_Time_Value(seconds); }

// The proxy of one connect. It keeps the connect event alive for as long as
// a connect callback can reach it, also after the client gave up waiting.
class ConnectProxy : public IRepositoryProxy {
public:
    explicit ConnectProxy(std::shared_ptr<ACE_Event> event)
        : IRepositoryProxy(IRepository::InterfaceNameTable[0], event.get()), event_(std::move(event)) {}

private:
    std::shared_ptr<ACE_Event> event_;
};

}  // namespace

RepositoryClientRouter::RepositoryClientRouter() {
    std::unique_ptr<tranzo::IODriver> driver(new (std::nothrow) tranzo::IODriver(1, nullptr, nullptr, nullptr));
    if (driver && driver->driver()) driver_ = std::move(driver);
}

RepositoryClientRouter* RepositoryClientRouter::instance() {
    static RepositoryClientRouter router;
    return &router;
}

RepositoryService::RepositoryService() {
    initTimeouts(environmentSeconds("BAX_CONNECTION_TIMEOUT"), environmentSeconds("BAX_REQUEST_TIMEOUT"));
}

RepositoryService::~RepositoryService() = default;

void RepositoryService::initTimeouts(int32_t connectionTimeout, int32_t requestTimeout) {
    const char* scope = "RepositoryService::initTimeouts()";
    VorTraceDebugger trace(logger(), scope);
    if (connectionTimeout > 0)
        connectionTimeout_ = connectionTimeout == 15 ? 16 : connectionTimeout;
    else if (connectionTimeout < 0)
        connectionTimeout_ = UNLIMITED;
    if (requestTimeout > 0)
        requestTimeout_ = requestTimeout;
    else if (requestTimeout < 0)
        requestTimeout_ = UNLIMITED;
    if (connectionTimeout != 0)
        LOG4CXX_DEBUG(logger(), scope << ": " << " Set connection timeout to: " << connectionTimeout_);
    if (requestTimeout != 0) LOG4CXX_DEBUG(logger(), scope << ": " << " Set request timeout to: " << requestTimeout_);
}

bool RepositoryService::isConnected() const {
    std::lock_guard<std::recursive_mutex> guard(partsLock_);
    return client_ != nullptr;
}

int RepositoryService::connect(const ACE_CString& url, bool singleAttempt, int32_t connectionTimeout) {
    const char* scope = "RepositoryService::connect()";
    VorTraceDebugger trace(logger(), scope);
    initTimeouts(connectionTimeout, 0);
    int32_t attempt = singleAttempt && connectionTimeout > 0 ? connectionTimeout : FIRST_ATTEMPT_SECONDS;
    tranzo::IODriver* io = RepositoryClientRouter::instance()->getIODriver();
    if (url.length() == 0 || io == nullptr) return -1;

    std::lock_guard<std::recursive_mutex> guard(partsLock_);
    disconnect(true);
    url_ = url;
    std::shared_ptr<ACE_Event> connected;
    try {
        connected = std::make_shared<ACE_Auto_Event>();
        channel_ = new tranzo::Channel(IRepository::InterfaceNameTable[0], io);
        connector_ = new tranzo::ChannelConnector(io);
        proxy_ = new ConnectProxy(connected);
    } catch (const std::bad_alloc&) {
        disconnect(false);
        return -1;
    }
    const int started = connector_->connect(url.c_str(), channel_, proxy_, CONNECT_TIMEOUT_MS);
    if (started != 0) {
        LOG4CXX_DEBUG(logger(), scope << ": " << "Connect server error: " << url.c_str() << ", " << started);
        disconnect(false);
        return -1;
    }
    for (;;) {
        const ACE_Time_Value deadline = deadlineIn(attempt);
        if (connected->wait(&deadline, 1) == 0 && proxy_->getConnectResult() == 0) break;
        if (attempt != connectionTimeout_ && !singleAttempt) {
            connector_->cancel(channel_);
            quickConnect_ = false;
            attempt = connectionTimeout_;
            // The next attempt connects the same channel again.
            if (connector_->connect(url.c_str(), channel_, proxy_, CONNECT_TIMEOUT_MS) == 0) continue;
        }
        LOG4CXX_DEBUG(logger(), scope << ": " << "Connect server timeout error: " << url.c_str());
        // Cancelled first, so no connect completes into a client that has
        // let go of its parts.
        disconnect(true);
        return -1;
    }
    try {
        stub_ = new tranzo::Stub(IRepositoryResp::InterfaceNameTable[0], channel_);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        IRepositoryResp::registerPrototypes(prototypes);
        if (stub_->bind(prototypes, this) != 0) {
            disconnect(true);
            return -1;
        }
        client_ = new IRepositoryClient(proxy_);
    } catch (const std::bad_alloc&) {
        disconnect(true);
        return -1;
    }
    return 0;
}

void RepositoryService::disconnect(bool cancelPending) {
    VorTraceDebugger trace(logger(), "RepositoryService::disconnect()");
    std::lock_guard<std::recursive_mutex> guard(partsLock_);
    clientparts::disconnect(connector_, stub_, client_, proxy_, channel_, cancelPending);
}

template <class Send>
IVorErrorInfo* RepositoryService::request(const char* scope, int32_t timeout, Send send, Answer& answer) {
    VorTraceDebugger trace(logger(), scope);
    const int32_t wait = timeout == 0 ? requestTimeout_ : timeout < 0 ? UNLIMITED : timeout;
    bool giveUp = false;
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        {
            // A new call starts from nothing: no answer, no failure, no signal.
            std::lock_guard<std::mutex> guard(answerLock_);
            answer_ = Answer();
            answerEvent_.reset();
            sentMethod_ = methodOf(scope);
        }
        int sent = -9;
        {
            std::lock_guard<std::recursive_mutex> guard(partsLock_);
            if (client_) sent = send(*client_);
        }
        if (sent != 0) vor::throwError(NOT_SENT_OR_ANSWERED, "", VOR_LOCATION, {url_});
        const ACE_Time_Value deadline = deadlineIn(wait);
        if (answerEvent_.wait(&deadline, 1) != 0) {
            giveUp = true;
            vor::throwError(NOT_SENT_OR_ANSWERED, "", VOR_LOCATION, {url_});
        }
        std::lock_guard<std::mutex> guard(answerLock_);
        answer = std::move(answer_);
        answer_ = Answer();
        if (answer.callFailure) {
            giveUp = true;
            vor::rethrowError(answer.callFailure.release());
        }
        return 0;
    });
    if (code < 0) {
        // Whatever answers later must not reach a later call.
        if (giveUp) disconnect(true);
        return vor::takeLastError();
    }
    return answer.error.release();
}

namespace {
ACE_CString textOf(const corvCDRMarshal::Owned<ACE_CString>& text) { return text ? *text : ACE_CString(); }
}  // namespace

IVorErrorInfo* RepositoryService::addModule(const ACE_CString& packageName, const ACE_CString& moduleFileName,
                                            const ACE_Message_Block* moduleData, int32_t partFlag,
                                            ACE_CString& version, int32_t timeout) {
    Answer answer;
    IVorErrorInfo* error = request(
        "RepositoryService::addModule()", timeout,
        [&](IRepositoryClient& client) {
            return client.addModule(&packageName, &moduleFileName, moduleData, partFlag);
        },
        answer);
    version = textOf(answer.version);
    return error;
}

IVorErrorInfo* RepositoryService::removeModule(const ACE_CString& packageName, int32_t timeout) {
    Answer answer;
    return request(
        "RepositoryService::removeModule()", timeout,
        [&](IRepositoryClient& client) { return client.removeModule(&packageName); }, answer);
}

IVorErrorInfo* RepositoryService::getModule(const ACE_CString& packageName, const ACE_CString& version,
                                            const ACE_CString& consumerId, ACE_CString& outPackageName,
                                            ACE_CString& outModuleFileName,
                                            corvCDRMarshal::Owned<ACE_Message_Block>& moduleData,
                                            corvCDRMarshal::Owned<RepositoryAppList>& applicationList,
                                            int32_t timeout) {
    Answer answer;
    IVorErrorInfo* error = request(
        "RepositoryService::getModule()", timeout,
        [&](IRepositoryClient& client) { return client.getModule(&packageName, &version, &consumerId); }, answer);
    outPackageName = textOf(answer.packageName);
    outModuleFileName = textOf(answer.moduleFileName);
    moduleData = std::move(answer.moduleData);
    applicationList = std::move(answer.applicationList);
    return error;
}

IVorErrorInfo* RepositoryService::getModuleList(corvCDRMarshal::Owned<RepositoryAppList>& applicationList,
                                                int32_t timeout) {
    Answer answer;
    IVorErrorInfo* error = request(
        "RepositoryService::getModuleList()", timeout,
        [&](IRepositoryClient& client) { return client.getModuleList(); }, answer);
    applicationList = std::move(answer.applicationList);
    return error;
}

IVorErrorInfo* RepositoryService::linkModuleApplication(const ACE_CString& applicationName,
                                                        const ACE_CString& packageName, int32_t linkFlag,
                                                        int32_t timeout) {
    Answer answer;
    return request(
        "RepositoryService::linkModuleApplication()", timeout,
        [&](IRepositoryClient& client) {
            return client.linkModuleApplication(&applicationName, &packageName, linkFlag);
        },
        answer);
}

IVorErrorInfo* RepositoryService::logon(const ACE_CString& token, const ACE_CString& consumerId,
                                        ACE_CString& responseToken, ACE_CString& responseUser, int32_t timeout) {
    Answer answer;
    IVorErrorInfo* error = request(
        "RepositoryService::logon()", timeout,
        [&](IRepositoryClient& client) { return client.logon(&token, &consumerId); }, answer);
    responseToken = textOf(answer.responseToken);
    responseUser = textOf(answer.responseUser);
    return error;
}

IVorErrorInfo* RepositoryService::getBAXVersion(const VorVersion& keloVersion, const VorVersion& ankVersion,
                                                int32_t versionFlag, corvCDRMarshal::Owned<VorVersion>& outKeloVersion,
                                                corvCDRMarshal::Owned<VorVersion>& outAnkVersion,
                                                int32_t& outVersionFlag, int32_t timeout) {
    Answer answer;
    IVorErrorInfo* error = request(
        "RepositoryService::getBAXVersion()", timeout,
        [&](IRepositoryClient& client) { return client.getBAXVersion(&keloVersion, &ankVersion, versionFlag); },
        answer);
    outKeloVersion = std::move(answer.keloVersion);
    outAnkVersion = std::move(answer.ankVersion);
    outVersionFlag = answer.versionFlag;
    return error;
}

int RepositoryService::shutdownBAX() {
    VorTraceDebugger trace(logger(), "RepositoryService::shutdownBAX()");
    std::lock_guard<std::recursive_mutex> guard(partsLock_);
    if (client_ && quickConnect_) {
        const ACE_CString word(SHUTDOWN_WORD);
        {
            std::lock_guard<std::mutex> answerGuard(answerLock_);
            sentMethod_ = "shutdownBAX";
        }
        stopSent_ = true;
        client_->shutdownBAX(&word);
    }
    return 0;
}

int RepositoryService::destroy() {
    VorTraceDebugger trace(logger(), "RepositoryService::destroy()");
    disconnect(true);
    return release();
}

void RepositoryService::complete(int32_t error, tranzo::Call* call) {
    ACE_CString method;
    {
        std::lock_guard<std::mutex> guard(answerLock_);
        answer_.callFailure.reset();
        if (error != 0 || call == nullptr) method = call ? call->getName() : sentMethod_;
    }
    if (error == 0 && call != nullptr) {
        IRepositoryResp::CallCompletionImp::complete(error, call);
        return;
    }
    delete call;
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        vor::throwError(CALL_FAILED, "", VOR_LOCATION, {method, toString(error)});
    });
    if (code < 0) {
        IVorErrorInfo* failure = vor::takeLastError();
        if (failure) {
            // The service ending the connection after a stop is what was
            // asked for, whether it closed it or its end reset it.
            const bool stopped = stopSent_ && (error == PEER_CLOSED || error == PEER_RESET);
            vor::logError(logger(), stopped ? log4cxx::Level::getDebug() : log4cxx::Level::getError(), *failure);
            std::lock_guard<std::mutex> guard(answerLock_);
            if (answer_.answered)
                delete failure;
            else
                answer_.callFailure.reset(failure);
        }
    }
    answerEvent_.signal();
}

template <class Fill>
void RepositoryService::answered(Fill fill) {
    {
        std::lock_guard<std::mutex> guard(answerLock_);
        fill(answer_);
        answer_.answered = true;
    }
    answerEvent_.signal();
}

void RepositoryService::addModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                      corvCDRMarshal::Owned<ACE_CString> version) {
    answered([&](Answer& a) {
        a.error = std::move(error);
        a.version = std::move(version);
    });
}

void RepositoryService::removeModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error) {
    answered([&](Answer& a) { a.error = std::move(error); });
}

void RepositoryService::getModuleListResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                          corvCDRMarshal::Owned<RepositoryAppList> applicationList) {
    answered([&](Answer& a) {
        a.error = std::move(error);
        a.applicationList = std::move(applicationList);
    });
}

void RepositoryService::getModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                      corvCDRMarshal::Owned<ACE_CString> packageName,
                                      corvCDRMarshal::Owned<ACE_CString> moduleFileName,
                                      corvCDRMarshal::Owned<ACE_Message_Block> moduleData,
                                      corvCDRMarshal::Owned<RepositoryAppList> applicationList) {
    answered([&](Answer& a) {
        a.error = std::move(error);
        a.packageName = std::move(packageName);
        a.moduleFileName = std::move(moduleFileName);
        a.moduleData = std::move(moduleData);
        a.applicationList = std::move(applicationList);
    });
}

void RepositoryService::linkModuleApplicationResp(corvCDRMarshal::Owned<IVorErrorInfo> error) {
    answered([&](Answer& a) { a.error = std::move(error); });
}

void RepositoryService::logonResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                  corvCDRMarshal::Owned<ACE_CString> responseToken,
                                  corvCDRMarshal::Owned<ACE_CString> responseUser) {
    answered([&](Answer& a) {
        a.error = std::move(error);
        a.responseToken = std::move(responseToken);
        a.responseUser = std::move(responseUser);
    });
}

void RepositoryService::getBAXVersionResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                          corvCDRMarshal::Owned<VorVersion> keloVersion,
                                          corvCDRMarshal::Owned<VorVersion> ankVersion, ACE_CDR::Long versionFlag) {
    answered([&](Answer& a) {
        a.error = std::move(error);
        a.keloVersion = std::move(keloVersion);
        a.ankVersion = std::move(ankVersion);
        a.versionFlag = versionFlag;
    });
}

}  // namespace RepositoryServiceStub
