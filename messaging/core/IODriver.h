#ifndef MESSAGING_IODRIVER_H
#define MESSAGING_IODRIVER_H

#include "messaging/driver/tranzodrv.h"

#include <ace/SString.h>

#include <cstdint>
#include <utility>
#include <vector>

// The one transport driver of a process, chosen by name at start, with its
// argument and options; channels, acceptors and connectors all run on it.
// Its configuration never changes after start, so every thread reads it
// without a lock.
namespace tranzo {

class IODriver {
public:
    // Option name -> value, applied to every new connection in this order.
    typedef std::vector<std::pair<ACE_CString, ACE_CString>> OptionTable;

    // Loads the named driver ("TCPIPv4" when null or empty). An argument or
    // options text "$NAME" stands for the orchestration parameter NAME.
    // Options are "name=value" pairs joined by ","; a value may hold "=".
    // On any failure the object keeps no driver (see driver()) and the
    // failure is logged at FATAL.
    IODriver(int32_t threads, const char* name, const char* argument, const char* options);
    ~IODriver();
    IODriver(const IODriver&) = delete;
    IODriver& operator=(const IODriver&) = delete;

    // Null when no driver could be made.
    tranzodrv::Driver* driver() const { return driver_; }
    const ACE_CString& driverName() const { return name_; }
    const ACE_CString& driverArgument() const { return argument_; }
    const ACE_CString& driverOptions() const { return options_; }
    const OptionTable& optionTable() const { return optionTable_; }

    // The driver's any-address text; empty without a driver.
    ACE_CString anyAddress() const;
    // Sets every option of the table on a new connection, then the dead-peer
    // bound when one is set.
    void applyOptions(tranzodrv::Channel* channel) const;
    // Every later connection of this driver notices a silent peer within
    // the seconds (an internal link's driver, set once before use).
    void noticeDeadPeerWithin(int seconds) { deadPeerSeconds_ = seconds; }
    int deadPeerSeconds() const { return deadPeerSeconds_; }

private:
    bool resolveOptions(const char* received);
    bool parseOptions();
    bool resolveArgument(ACE_CString& forDriver);
    void load(int32_t threads, const ACE_CString& argumentForDriver, const char* receivedOptions);

    tranzodrv::Driver* driver_;
    ACE_CString name_;
    ACE_CString argument_;
    ACE_CString options_;
    OptionTable optionTable_;
    int deadPeerSeconds_ = 0;  // 0: the driver's own keep-alive rule
};

// Starts messaging for the process (create_IO_Driver): 0 when the IO driver
// exists afterwards, -1 otherwise. Texts may be null.
int init(int32_t threads, const char* driverName, const char* driverArgument, const char* driverOptions);
// Destroys the IO driver: 0, or -1 when there was none.
int fini();

}  // namespace tranzo

// The process's IO driver, made on the first call; later calls return it and
// ignore their arguments. Null when no driver could be made.
tranzo::IODriver* create_IO_Driver(int32_t threads, const char* driverName, const char* driverArgument,
                                   const char* driverOptions);

#endif
