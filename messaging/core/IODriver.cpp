/*
 * Takes a transport driver from its configuration texts to shutdown. The IODriver constructor
 * resolves "$" texts, splits the options into a table and then loads the driver; a failure on the
 * way leaves driver() null. create_IO_Driver makes the process's object under ACE's static object
 * lock and publishes it through an atomic pointer, while fini takes the same lock, ends the
 * internal links' driver and then this one. applyOptions uses the table built at the start for a
 * connection made later.
 */
#include "messaging/core/IODriver.h"

#include "messaging/core/ConfParam.h"
#include "messaging/core/DeadPeerTimeout.h"
#include "messaging/core/DriverFactory.h"
#include "messaging/driver/DrvLogger.h"
#include "messaging/core/InternalLinks.h"
#include "base/KeloI18n.h"
#include "messaging/core/MessagingErrors.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace tranzo {

namespace {

// Set only once the driver has started, so a thread that reads a non-null pointer without the lock
// finds a finished object.
std::atomic<IODriver*> instance(nullptr);

VOR_LOGGER_REF(routerLogger, "tranzo.Router")

const char* orNull(const char* text) { return text ? text : "NULL"; }
const char* orZero(const ACE_CString& text) { return text.length() ? text.c_str() : "zero"; }

// Reads the parameter named after a leading "$"; false (logged) when unset.
bool readDollarParameter(const ACE_CString& text, ACE_CString& value) {
    const ACE_CString name = text.substr(1);
    if (readConfParam(name.c_str(), value)) return true;
    LOG4CXX_ERROR(routerLogger(), "Can not evaluate environment variable '" << name.c_str() << "'.");
    return false;
}

}  // namespace

IODriver::IODriver(int32_t threads, const char* name, const char* argument, const char* options)
    : driver_(nullptr), name_(name ? name : ""), argument_(argument ? argument : ""), options_(options ? options : "") {
    ACE_CString argumentForDriver;
    // The steps stop at the first failure, so load() never runs with an unresolved argument or
    // half-read options. The "-1" reported here stands for a failure before the factory was asked.
    if (!resolveOptions(options) || !parseOptions() || !resolveArgument(argumentForDriver)) {
        TRANZO_REPORT(routerLogger(), log4cxx::Level::getFatal(), TRANZO_DRIVER_LOAD_FAIL, {name_, "-1"});
        return;
    }
    VOR_LOG_ALL(routerLogger(),
                "create_IO_Driver( threads=" << threads << ", driver=" << orNull(name)
                                             << (argument_.length() && argument_[0] == '$' ? ", arg=" : ", drv_arg=")
                                             << (argument ? argumentForDriver.c_str() : "NULL") << ") .");
    load(threads, argumentForDriver, options);
}

IODriver::~IODriver() {
    if (driver_) driver_->destroy();
    driver_ = nullptr;
}

// The parameter's value replaces options_, so driverOptions() returns the resolved text, whereas
// argument_ keeps its "$NAME" form and only forDriver receives the value. The received text cannot
// be null past the first check, since a null one leaves options_ empty.
bool IODriver::resolveOptions(const char* received) {
    if (options_.length() == 0 || options_[0] != '$') return true;
    return readDollarParameter(ACE_CString(received), options_);
}

// "name=value" pairs joined by ",": a value runs to the next "," and may hold
// "="; an empty name or value, a missing "=", a repeated name or a trailing
// "," fail.
bool IODriver::parseOptions() {
    const ACE_CString& text = options_;
    if (text.length() == 0) return true;
    // "a=1,b=x=y" gives a and 1 in the first turn, then from position 4 b and "x=y", because only
    // the first "=" after the position splits. "a=1," also moves to position 4, finds no further
    // "=" and ends in the error below the loop.
    for (size_t position = 0;;) {
        const size_t equals = text.find('=', position);
        if (equals == ACE_CString::npos) break;
        const size_t comma = text.find(',', equals + 1);
        const bool last = comma == ACE_CString::npos;
        const size_t valueEnd = last ? text.length() : comma;
        const ACE_CString name = text.substr(position, equals - position);
        const ACE_CString value = text.substr(equals + 1, valueEnd - equals - 1);
        if (name.length() == 0 || value.length() == 0) break;
        for (const auto& entry : optionTable_)
            if (entry.first == name) {
                LOG4CXX_ERROR(routerLogger(), "Error: driver options can't be duplicated");
                return false;
            }
        optionTable_.emplace_back(name, value);
        if (last) return true;
        position = comma + 1;
    }
    LOG4CXX_ERROR(routerLogger(), "Error in parsing driver options " << text.c_str());
    return false;
}

bool IODriver::resolveArgument(ACE_CString& forDriver) {
    if (argument_.length() == 0 || argument_[0] != '$') {
        forDriver = argument_;
        return true;
    }
    return readDollarParameter(argument_, forDriver);
}

void IODriver::load(int32_t threads, const ACE_CString& argumentForDriver, const char* receivedOptions) {
    tranzodrv::Driver* made = nullptr;
    // An empty name goes to the factory as null, which selects its TCP driver.
    const int32_t result = createDriver(&made, threads, DrvLogger::instance(), name_.length() ? name_.c_str() : nullptr,
                                        argumentForDriver.c_str());
    if (result == 0 && made != nullptr) {
        driver_ = made;
        // The line shows argument and options as they were received, "$NAME" included; a driver
        // loaded without a name is not announced.
        if (name_.length() && routerLogger()->isInfoEnabled())
            LOG4CXX_INFO(routerLogger(),
                         vor::formatMessage(TRANZO_DRIVER_LOADED_MESSAGE, name_, orZero(argument_),
                                            receivedOptions && *receivedOptions ? receivedOptions : "zero")
                             .c_str());
        return;
    }
    if (made != nullptr) {
        // Made but not started: its own text says why.
        TRANZO_REPORT(routerLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                      {toString(result), made->strerror(result)});
        TRANZO_REPORT(routerLogger(), log4cxx::Level::getFatal(), TRANZO_DRIVER_INIT_FAIL, {name_});
        // Ended only after its error text was read. driver_ is still null, so the destructor does
        // not destroy it a second time.
        made->destroy();
        return;
    }
    // Nothing was made. A result of 0 without a driver is reported as -1, so that the record does
    // not read as success.
    TRANZO_REPORT(routerLogger(), log4cxx::Level::getFatal(), TRANZO_DRIVER_LOAD_FAIL,
                  {name_, toString(result != 0 ? result : -1)});
}

ACE_CString IODriver::anyAddress() const { return driver_ ? ACE_CString(driver_->anyAddress()) : ACE_CString(); }

void IODriver::applyOptions(tranzodrv::Channel* channel) const {
    for (const auto& entry : optionTable_) channel->option(entry.first.c_str(), entry.second.c_str());
    // The bound is a socket setting, so it needs an open handle as well as a time above 0. If it
    // cannot be set, the connection goes on and only a warning tells of it.
    if (deadPeerSeconds_ <= 0 || channel->handle() < 0) return;
    const int failed = applyDeadPeerTimeout(channel->handle(), deadPeerSeconds_);
    if (failed != 0)
        LOG4CXX_WARN(routerLogger(), "The dead-peer time-out of a connection could not be set: " << std::strerror(failed));
}

int init(int32_t threads, const char* driverName, const char* driverArgument, const char* driverOptions) {
    return create_IO_Driver(threads, driverName, driverArgument, driverOptions) ? 0 : -1;
}

int fini() {
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, *lock, -1);
    finiInternalLinkDriver();
    // The exchange empties the pointer before the delete, so a later create_IO_Driver makes a new
    // driver instead of returning this one. The -1 below speaks of the process's driver only: the
    // internal links' driver has been ended by then in either case.
    IODriver* io = instance.exchange(nullptr);
    if (io == nullptr) return -1;
    delete io;
    return 0;
}

}  // namespace tranzo

tranzo::IODriver* create_IO_Driver(int32_t threads, const char* driverName, const char* driverArgument,
                                   const char* driverOptions) {
    using tranzo::instance;
    tranzo::IODriver* io = instance.load();
    if (io) return io;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, *lock, nullptr);
    // Asked again under the lock: another thread may have made the driver while this one waited,
    // and without the second look both would make one.
    io = instance.load();
    if (io) return io;
    io = new (std::nothrow) tranzo::IODriver(threads, driverName, driverArgument, driverOptions);
    if (io == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    // An object without a driver is not published, so the next call tries again with its own
    // arguments.
    if (io->driver() == nullptr) {
        delete io;
        return nullptr;
    }
    instance.store(io);
    return io;
}
