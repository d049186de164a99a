#ifndef SERVERS_TEP_DAEMON_ISIADAPTOR_H
#define SERVERS_TEP_DAEMON_ISIADAPTOR_H

#include <cstdint>

// How the state machine and the broker reach one service instance's
// process. Request operations run on the broker thread, answer a negative
// number on failure (having handled the failure themselves) and take their
// time-outs in seconds. interruptService and terminateProcess are also
// called from the messaging and reactor threads.
namespace tep {

class ServiceProperty;
class SessionProperty;
class TaskProperty;

class ISiAdaptor {
public:
    virtual int32_t allocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                    bool reply) = 0;
    virtual int32_t groupAllocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                         bool reply) = 0;
    virtual int32_t deallocateService(ServiceProperty& property, int32_t timeout) = 0;
    virtual int32_t bindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) = 0;
    virtual int32_t updateSession(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply,
                                  bool force) = 0;
    virtual int32_t unbindService(SessionProperty* session, ServiceProperty& property, int32_t timeout,
                                  bool reply) = 0;
    virtual int32_t invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                                  int32_t timeout) = 0;
    // Asks the service process to give up the running call within the
    // time-out (0: clears an earlier interrupt), with the property's
    // interrupt event (1 kill, 2 suspend).
    virtual int32_t interruptService(ServiceProperty& property, int32_t timeout) = 0;
    // Ends the service process with its child processes.
    virtual void terminateProcess(ServiceProperty& property) = 0;
    // Waits up to the given seconds for the process to end; true while it runs.
    virtual bool isProcessAlive(int32_t seconds) = 0;
    virtual ~ISiAdaptor() = default;
};

}  // namespace tep

#endif
