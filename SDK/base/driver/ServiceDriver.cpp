#include "SDK/base/driver/ServiceDriver.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "common/persist/PersistFileErrors.h"
#include "common/persist/SerlPme.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_unistd.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kelo {

namespace {
const char SERVICE_DRIVER_UNIT[] = "KeloServiceDriver";

VOR_LOGGER_REF(serviceDriverLogger, "api.base.ServiceDriver")

// The worker's time to end after a Deregister before the reading stops waiting for it.
constexpr std::chrono::milliseconds DEREGISTER_WAIT(60);

// The decimal value of the variable; 0 when it is absent or no number.
long decimalVariable(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || *end) return 0;
    return value;
}

// A listener the instance manager once let its service processes inherit.
// Only an open socket above the standard descriptors is closed: whatever
// other number the variable names may be one of this program's own files.
void closeInheritedListener() {
    const long handle = decimalVariable("__TEP_LISTENPORT_HANDLE_");
    if (handle <= 2 || handle > INT_MAX) return;
    struct stat status;
    if (fstat(static_cast<int>(handle), &status) == 0 && S_ISSOCK(status.st_mode)) ::close(static_cast<int>(handle));
}

std::string hostName() {
    char name[MAXHOSTNAMELEN + 1] = {0};
    if (ACE_OS::hostname(name, sizeof name) == -1) return std::string();
    return name;
}

std::string serviceDriverSystemErrorText(int error) {
    char buffer[256] = {0};
    const char* text = strerror_r(error, buffer, sizeof buffer);
    if (text && *text) return text;
    return "System error: " + std::to_string(error);
}

ACE_CString cstring(const std::string& text) { return ACE_CString(text.c_str(), text.size()); }
}  // namespace

ServiceDriver* ServiceDriver::instance() {
    static std::mutex lock;
    static ServiceDriver* driver = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!driver) driver = new ServiceDriver();
    return driver;
}

ServiceDriver::ServiceDriver()
    : handler_(*this),
      worker_([this](uint32_t opCode, si::BasicServiceRequest* request) { return serveRequest(opCode, request); }) {
    setInitialized(true);
    siId_ = std::to_string(static_cast<long>(ACE_OS::getpid()));
    const long port = decimalVariable("__TEP_LISTENPORT_");
    port_ = port > 0 && port <= UINT32_MAX ? static_cast<uint32_t>(port) : 0;
    closeInheritedListener();
    // The API's root sets up ACE, logging and the message catalogue the driver's texts come from.
    KeloAPI::instance();
}

int32_t ServiceDriver::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IServiceDriver, static_cast<IServiceDriver*>(this)},
                        {IID_IServiceDriver2, static_cast<IServiceDriver2*>(this)}},
                       SERVICE_DRIVER_UNIT);
}

bool ServiceDriver::isRunning() { return running_.load(); }

void ServiceDriver::setRunning(bool running) { running_.store(running); }

int32_t ServiceDriver::initialize(int32_t) {
    return runBoundary(SERVICE_DRIVER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ServiceDriver::initialize", serviceDriverLogger(), this);
        std::lock_guard<std::mutex> run(runLock_);
        readReplayLogName();
        if (replay_) {
            loopEnded_ = false;
            setRunning(true);
            return 0;
        }
        if (port_ < 1)
            raise(KELO_E_SERVICE_NO_PORT,
                  catalogueText(messageIdOf(KELO_E_SERVICE_NO_PORT),
                                vor::ArgList{"The communication port to the Middleware is undefined"},
                                "Service Not Initialized - Port missing"),
                  SERVICE_DRIVER_UNIT, __LINE__);
        if (handler_.connect(port_) == -1) {
            const int error = errno;
            raise(KELO_E_SERVICE_CONNECT,
                  catalogueText(messageIdOf(KELO_E_SERVICE_CONNECT),
                                vor::ArgList{cstring(std::to_string(port_)), cstring(hostName()),
                                             cstring(serviceDriverSystemErrorText(error))},
                                "The service could not connect to its instance manager"),
                  SERVICE_DRIVER_UNIT, __LINE__);
        }
        loopEnded_ = false;
        setRunning(true);
        return 0;
    });
}

int32_t ServiceDriver::runContainer(IServiceContainer* container, void* stackAddress, uint32_t stackSize) {
    return runWith(ServiceContainerCalls(container), stackAddress, stackSize);
}

int32_t ServiceDriver::run(IVersionedServiceContainer* container, void* stackAddress, uint32_t stackSize) {
    return runWith(ServiceContainerCalls(container), stackAddress, stackSize);
}

int32_t ServiceDriver::runWith(const ServiceContainerCalls& container, void* stackAddress, uint32_t stackSize) {
    // The process's error mode (critical-error dialogs) has no counterpart here.
    return runBoundary(SERVICE_DRIVER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ServiceDriver::run", serviceDriverLogger(), this);
        std::lock_guard<std::mutex> run(runLock_);
        if (!container.isSet()) raise(KELO_E_NULL_ARGUMENT, "container", SERVICE_DRIVER_UNIT, __LINE__);
        container_ = container;
        deregisterQueued_ = false;
        haveContainer_ = true;
        if (container_.isVersioned()) {
            if (!container_.supports(IID_IVersionedServiceContainer))
                raise(KELO_E_NO_INTERFACE, "Interface not supported - IVersionedServiceContainer", SERVICE_DRIVER_UNIT, __LINE__);
            const int32_t started = container_.initializeUnchecked();
            if (started < 0) return started;
        } else {
            container_.initializeUnchecked();
        }
        registerWithManager();
        startWorker(stackAddress, stackSize);
        return replay_ ? replayLoop() : liveLoop();
    });
}

void ServiceDriver::registerWithManager() {
    si::RegisterSi registration(siId_, siId_);
    if (send(registration, si::OP_REGISTER, true) == 0) return;
    const int error = errno;
    haveContainer_ = false;
    container_ = ServiceContainerCalls();
    raise(KELO_E_SERVICE_REGISTER,
          catalogueText(messageIdOf(KELO_E_SERVICE_REGISTER),
                        vor::ArgList{cstring(hostName()), cstring(serviceDriverSystemErrorText(error))},
                        "The service could not register with its instance manager"),
          SERVICE_DRIVER_UNIT, __LINE__);
}

void ServiceDriver::startWorker(void* stackAddress, uint32_t stackSize) {
    if (worker_.start(stackAddress, stackSize) != -1) return;
    const int error = errno;
    raise(KELO_E_SERVICE_WORKER_START,
          catalogueText(messageIdOf(KELO_E_SERVICE_WORKER_START),
                        vor::ArgList{cstring(hostName()), cstring(serviceDriverSystemErrorText(error))},
                        "The service could not start its worker thread"),
          SERVICE_DRIVER_UNIT, __LINE__);
}

int32_t ServiceDriver::liveLoop() {
    while (isRunning() && !loopEnded_) {
        if (handler_.handleInput() < 0) {
            handler_.handleClose();
            break;
        }
    }
    // The running call finishes and the container is deregistered before run
    // returns: the program may destroy its container as soon as it has.
    worker_.join();
    handler_.close();
    if (KeloAPI::getTLS()->get()) return KELO_E_UNEXPECTED;
    raise(KELO_E_SERVICE_ENDED,
          catalogueText(messageIdOf(KELO_E_SERVICE_ENDED),
                        vor::ArgList{"The service instance manager exited. The service instance will exit too."}, ""),
          SERVICE_DRIVER_UNIT, __LINE__);
}

int32_t ServiceDriver::stop() {
    return runBoundary(SERVICE_DRIVER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ServiceDriver::stop", serviceDriverLogger(), this);
        if (!haveContainer_) return 0;
        if (worker_.running() && !deregisterQueued_.exchange(true)) {
            si::BasicServiceRequest* deregister = new si::BasicServiceRequest();
            if (!worker_.put(si::OP_DEREGISTER, deregister)) delete deregister;
            worker_.waitForEnd(DEREGISTER_WAIT);
        }
        setRunning(false);
        loopEnded_ = true;
        handler_.wake();
        // A replay waiting for an answer the ended worker will not give goes on, and ends.
        if (replay_) replayEvent_.signal();
        return 0;
    });
}

void ServiceDriver::afterDeregister() {
    worker_.waitForEnd(DEREGISTER_WAIT);
    loopEnded_ = true;
}

int32_t ServiceDriver::enqueueRequest(uint16_t opCode, si::BasicServiceRequest* request) {
    if (!request) return -1;
    if (opCode == si::OP_INTERRUPT) {
        serveInterrupt(static_cast<si::InterruptServiceRequest&>(*request));
        delete request;
        return 0;
    }
    if (worker_.put(opCode, request)) {
        if (opCode == si::OP_DEREGISTER) deregisterQueued_ = true;
        return 0;
    }
    LOG4CXX_ERROR(serviceDriverLogger(), "ServiceDriver::enqueueRequest: request " << opCode << " could not be queued");
    delete request;
    return -1;
}

int32_t ServiceDriver::send(const si::ICdrAble& message, uint16_t opCode, bool registration) {
    si::CdrHeader header(si::PROTOCOL_VERSION, opCode);
    si::BodyWriter out;
    if (!message.encode(header, out)) return -1;
    if (!replay_) return handler_.send(out);
    if (registration) return 0;
    // The answer is absorbed: it only lets the replay go on.
    return replayEvent_.signal() == -1 ? persist_error::EVENT_FAILED : 0;
}

}  // namespace kelo
