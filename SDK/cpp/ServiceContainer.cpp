#include "SDK/cpp/ServiceContainer.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/driver/IServiceDriver.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <cstring>
#include <string>

namespace kelo {
inline namespace cppapi {

namespace {

const char SERVICE_CONTAINER_SOURCE[] = "KeloServiceContainer";
const int32_t SERVICE_CONTAINER_NO_INTERFACE = static_cast<int32_t>(0x86004E39u);
const int32_t NOT_IMPLEMENTED = static_cast<int32_t>(0x86004E38u);
const int32_t NULL_OBJECT = static_cast<int32_t>(0x86004E35u);
// The driver's normal end: the instance manager deregistered the service or went away.
const int32_t SERVICE_ENDED = static_cast<int32_t>(0x86004EAEu);

enum Entry { CREATE, DESTROY, ENTER, LEAVE, INVOKE, UPDATE, INTERRUPT };
enum Kind { FATAL, FAILURE, OTHER, ANYTHING };

constexpr uint32_t CODES[7][4] = {
    {0xC6004E58u, 0x86004E51u, 0x86004E5Fu, 0x86004E66u},  // create
    {0xC6004E59u, 0x86004E52u, 0x86004E60u, 0x86004E67u},  // destroy
    {0xC6004E5Au, 0x86004E53u, 0x86004E61u, 0x86004E68u},  // session enter
    {0xC6004E5Bu, 0x86004E54u, 0x86004E62u, 0x86004E69u},  // session leave
    {0xC6004E5Cu, 0x86004E55u, 0x86004E63u, 0x86004E6Au},  // invoke
    {0xC6004EA6u, 0x86004EA5u, 0x86004EA7u, 0x86004EA8u},  // session update
    {0xC6004EACu, 0x86004EABu, 0x86004EADu, 0x86004EADu},  // interrupt
};

const char* const CALLBACKS[7] = {"onCreateService", "onDestroyService", "onSessionEnter", "onSessionLeave",
                                  "onInvoke",        "onSessionUpdate",  "onServiceInterrupt"};

// Session enter, invoke and update carry the application's errors.
bool applicationLevel(Entry entry) { return entry == ENTER || entry == INVOKE || entry == UPDATE; }

std::string defaultText(Entry entry, Kind kind) {
    const std::string callback = CALLBACKS[entry];
    if (kind == ANYTHING) return "Unexpected Exception Caught in " + callback + "().";
    if (applicationLevel(entry) && kind == FATAL) return "A fatal application error occured during " + callback + "(...)";
    if (applicationLevel(entry) && kind == FAILURE) return "An application error occured during " + callback + "(...)";
    return "An error occured during " + callback + "(...)";
}

Kind kindOf(const KeloException& exception) {
    if (dynamic_cast<const FatalException*>(&exception)) return FATAL;
    if (dynamic_cast<const FailureException*>(&exception)) return FAILURE;
    return OTHER;
}

Kind kindOf(const KeloExceptionPtr& pointer) {
    if (dynamic_cast<const FatalExceptionPtr*>(&pointer)) return FATAL;
    if (dynamic_cast<const FailureExceptionPtr*>(&pointer)) return FAILURE;
    return pointer ? kindOf(*pointer.get()) : ANYTHING;
}

void attachApplicationError(IException* error, const KeloException& exception) {
    const bool attached = true;
    const int32_t code = exception.getErrorCode();
    const char* message = exception.getMessage() ? exception.getMessage() : "No message was set for this exception.";
    const char* type = exception.getErrorType() ? exception.getErrorType() : "";
    const bool debugAction = exception.isCustomizedDebugActionApplied();
    error->setAttribute(__constIsAppErrorAttached(), &attached);
    error->setAttribute(__constAppErrorCode(), &code);
    error->setAttribute(__constAppErrorMsg(), message);
    error->setAttribute(__constAppErrorType(), type);
    error->setAttribute(__constApplyDebugAction(), &debugAction);
}

// The error object of what a callback threw becomes the thread's last
// exception; the entry point returns its code.
int32_t report(Entry entry, Kind kind, const KeloException* exception) {
    const int32_t code = static_cast<int32_t>(CODES[entry][kind]);
    const std::string description =
        exception && exception->getMessage() ? exception->getMessage() : defaultText(entry, kind);
    IException* error = newError(code, description.c_str(), SERVICE_CONTAINER_SOURCE, __LINE__);
    if (error && exception && applicationLevel(entry) && (kind == FATAL || kind == FAILURE))
        attachApplicationError(error, *exception);
    setLastError(error);
    return code;
}

template <class Body>
int32_t guarded(Entry entry, Body body) {
    try {
        body();
        return 0;
    } catch (KeloException* thrown) {
        if (!thrown) return report(entry, ANYTHING, nullptr);
        // The count decides: an exception nobody else holds is deleted after
        // use, one a KeloSmartPtr still holds stays its holder's.
        thrown->addRef();
        const int32_t code = report(entry, kindOf(*thrown), thrown);
        thrown->release();
        return code;
    } catch (const KeloExceptionPtr& thrown) {
        return report(entry, kindOf(thrown), thrown.get());
    } catch (const KeloException& thrown) {
        return report(entry, kindOf(thrown), &thrown);
    } catch (InterfaceSmartPtr<IException>& thrown) {
        // A wrapper's error object goes on with its own code.
        int32_t code = 0;
        if (thrown && thrown->getCode(&code) >= 0 && code < 0) {
            setLastError(thrown.take());
            return code;
        }
        return report(entry, ANYTHING, nullptr);
    } catch (...) {
        return report(entry, ANYTHING, nullptr);
    }
}

bool sameId(const char* iid, const char* known) { return std::strcmp(iid, known) == 0; }

}  // namespace

ServiceContainer::ServiceContainer() = default;
ServiceContainer::~ServiceContainer() = default;

int32_t ServiceContainer::supportsInterface(const char* iid) {
    if (iid && (sameId(iid, __uuidofIObjectUnknown()) || sameId(iid, __uuidofIUserObjectUnknown()) ||
                sameId(iid, __uuidofIVersionedServiceContainer()) ||
                sameId(iid, __uuidofIVersionedServiceContainer2())))
        return 0;
    const std::string text = std::string("Interface not supported - ") + (iid ? iid : "(null)");
    setLastError(newError(SERVICE_CONTAINER_NO_INTERFACE, text.c_str(), SERVICE_CONTAINER_SOURCE, __LINE__));
    return SERVICE_CONTAINER_NO_INTERFACE;
}

int32_t ServiceContainer::initialize() { return 0; }
int32_t ServiceContainer::deregister() { return 0; }
int32_t ServiceContainer::loadService(const char*) { return 0; }
int32_t ServiceContainer::unloadService() { return 0; }

void ServiceContainer::replaceServiceContext(IServiceContext* service) {
    InterfaceSmartPtr<IServiceContext2> context =
        queryAs<IServiceContext2>(service, __uuidofIServiceContext2(), SERVICE_CONTAINER_SOURCE, __LINE__);
    KeloSmartPtr<ServiceContext> made(new ServiceContext(context.get()));
    std::lock_guard<std::mutex> guard(serviceContextLock_);
    serviceContext = made;
}

int32_t ServiceContainer::createService(IServiceContext* service) {
    return guarded(CREATE, [&] {
        replaceServiceContext(service);
        onCreateService(serviceContext);
    });
}

int32_t ServiceContainer::destroyService() {
    return guarded(DESTROY, [&] { onDestroyService(); });
}

int32_t ServiceContainer::sessionEnter(ISessionContext* session) {
    return guarded(ENTER, [&] {
        InterfaceSmartPtr<ISessionContext2> context =
            queryAs<ISessionContext2>(session, __uuidofISessionContext2(), SERVICE_CONTAINER_SOURCE, __LINE__);
        KeloSmartPtr<SessionContext> wrapped(new SessionContext(context.get()));
        onSessionEnter(wrapped);
    });
}

int32_t ServiceContainer::sessionLeave(ISessionContext*) {
    return guarded(LEAVE, [&] { onSessionLeave(); });
}

int32_t ServiceContainer::invoke(ITaskContext* task) {
    return guarded(INVOKE, [&] {
        // The driver's context already is the interface the wrapper takes:
        // a query of it for itself could only count it up and down.
        if (!task) raiseError(NULL_OBJECT, "NULL object from the library", SERVICE_CONTAINER_SOURCE, __LINE__);
        KeloSmartPtr<TaskContext> wrapped(new TaskContext(task));
        onInvoke(wrapped);
    });
}

int32_t ServiceContainer::sessionUpdate(ISessionContext*) {
    return guarded(UPDATE, [&] {
        raiseError(NOT_IMPLEMENTED, "The ServiceContainer::updateSession has no implementation in this release.",
                   SERVICE_CONTAINER_SOURCE, __LINE__);
    });
}

int32_t ServiceContainer::interruptService(IServiceContext* service) {
    return guarded(INTERRUPT, [&] {
        replaceServiceContext(service);
        onServiceInterrupt(serviceContext);
    });
}

void ServiceContainer::onCreateService(KeloSmartPtr<ServiceContext>&) {}
void ServiceContainer::onDestroyService() {}
void ServiceContainer::onSessionEnter(KeloSmartPtr<SessionContext>&) {}
void ServiceContainer::onSessionLeave() {}
void ServiceContainer::onServiceInterrupt(KeloSmartPtr<ServiceContext>&) {}

void ServiceContainer::run() { run(0, nullptr, nullptr, 0); }

int ServiceContainer::run(int, char**, void* stackAddress, uint32_t stackSize) {
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(keloGetServiceDriver(&made), SERVICE_CONTAINER_SOURCE, __LINE__);
    InterfaceSmartPtr<IServiceDriver2> driver =
        queryAs<IServiceDriver2>(made.get(), __uuidofIServiceDriver2(), SERVICE_CONTAINER_SOURCE, __LINE__);
    checked(driver->initialize(0), SERVICE_CONTAINER_SOURCE, __LINE__);
    const int32_t result = driver->run(this, stackAddress, stackSize);
    // The loop always ends with a code; its normal end is not a failure.
    if (result < 0 && result != SERVICE_ENDED) throwLastError(result, SERVICE_CONTAINER_SOURCE, __LINE__);
    return 0;
}

}  // namespace cppapi
}  // namespace kelo
