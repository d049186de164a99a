#ifndef SERVERS_TEP_DAEMON_ISIHANDLER_H
#define SERVERS_TEP_DAEMON_ISIHANDLER_H

#include <cstdint>

// The instance manager's end of the instance protocol with one service
// process: a local listener whose port the process is given, the process's
// registration, and one request (and its reply) per operation. Time-outs
// are whole seconds, 0 for no limit. Failures of the connection throw a
// VorException; an error the service reports in a reply is thrown with the
// service's own error object; a reply code that is not negative is returned.
namespace tep {

class ServiceProperty;
class SessionProperty;
class TaskProperty;

class ISiHandler {
public:
    // Opens a new listener (closing an earlier one); its port.
    virtual uint16_t init() = 0;
    // Closes the connection and the listener; 0.
    virtual int32_t close() = 0;
    // Accepts the process's connection (one second) and reads its registration; 0.
    virtual int32_t registerSi(ServiceProperty& property, int32_t timeout) = 0;
    // Sends the deregister request; no reply is read; 0.
    virtual int32_t deregisterSi(ServiceProperty& property, int32_t timeout) = 0;
    virtual int32_t loadService(ServiceProperty& property, int32_t timeout) = 0;
    virtual int32_t unloadService(ServiceProperty& property, int32_t timeout) = 0;
    virtual int32_t createService(ServiceProperty& property, int32_t timeout) = 0;
    virtual int32_t destroyService(ServiceProperty& property, int32_t timeout) = 0;
    // One request per common-data update: 1 to n with resendAll, else n alone.
    virtual int32_t updateSession(ServiceProperty& property, SessionProperty& session, int32_t timeout,
                                  bool resendAll) = 0;
    virtual int32_t bind(ServiceProperty& property, SessionProperty& session, int32_t timeout) = 0;
    virtual int32_t unbind(ServiceProperty& property, SessionProperty& session, int32_t timeout) = 0;
    // Sends the task's input (releasing it), stores its output and timing text.
    virtual int32_t invoke(ServiceProperty& property, SessionProperty* session, TaskProperty& task,
                           int32_t timeout) = 0;
    // Sends the property's interrupt event (1 or 2, else 0); no reply; 0.
    // The one call that may come from another thread than the others.
    virtual int32_t interrupt(ServiceProperty& property, int32_t timeout) = 0;
    // The system error recorded with the endpoint's last failure: 10060 for a
    // time-out, ECONNRESET for a peer that closed, 0 for a refused version.
    virtual int32_t getLastSystemError() const = 0;
    // The listener's descriptor, -1 without one.
    virtual int getListenHandle() const = 0;
    virtual ~ISiHandler() = default;
};

}  // namespace tep

#endif
