#ifndef SOLO_LIBRUD_CLIENTMGR_H
#define SOLO_LIBRUD_CLIENTMGR_H

#include "solo/librud/AllocReplyMessage.h"
#include "solo/librud/RudClient.h"
#include "base/Referable.h"
#include "solo/librud/rud.h"

#include <ace/Task.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

// The process-wide client registry: handles, registration by client name,
// service location, and the one delivery thread on which every queued
// allocation reply reaches its client's add-resource callback, one at a
// time, each after a 0.1-second pause. Answers are error numbers of the API.
class ClientMgr : public ACE_Task<ACE_MT_SYNCH> {
public:
    static ClientMgr* instance();
    ~ClientMgr() override;

    // Starts the delivery thread the first time; finds it running afterwards.
    // 0, or -1 when it cannot start. Its own thread rather than the task's:
    // one the destructor joins whatever the thread manager still knows.
    int open(void* args = nullptr) override;
    int close(u_long flags = 0) override;
    int svc() override;

    // Null only when memory runs out.
    rud_handle* openConnection();
    // Frees the handle; its client stays registered.
    void closeConnection(rud_handle* handle);
    // "$KELO_HOME/conf/rud_resource.conf", or "rud_resource.conf" in the
    // current folder when KELO_HOME is unset or empty.
    bool getConfFile(std::string& path);
    // Reads the resource file into the host table when nothing has read it yet.
    void readHostsOnce();

    // Reads the resource file for the client name and registers it: 0, 1
    // bad registration or unreadable file, 24 name already registered.
    int32_t rud_register(rud_handle* handle, const rud_registration* registration);
    // Frees everything the client holds: 0, or 12 when not registered.
    int32_t unregister(const std::string& clientName);
    bool getClient(const std::string& clientName, Ref<Client>& client);
    // "host:port" of "LUM_ADMIN", "LUM_SDK" or "BAX_DEPLOY" in a new record:
    // 0, or 1 on any failure.
    int32_t locate(const char* serviceName, rud_clientinfo** info);

    // Hands the message to the delivery thread, which frees it; false when
    // it was not queued (the caller keeps it). Never waits: the queue has no
    // limit.
    bool queueResponseInfo(AllocReplyMessage* message);
    // Delivers and frees one message; runs on the delivery thread only.
    void callAddResource(AllocReplyMessage* message);
    static void freeHandleCopy(rud_handle* handle);

private:
    ClientMgr();
    // The delivery loop: until the queue is deactivated.
    int deliver();

    std::map<std::string, Ref<Client>> clients_;
    std::recursive_mutex registryLock_;
    std::recursive_mutex locateLock_;
    // The delivery thread, started by the first registration (under the
    // registry lock) and joined by the destructor.
    std::thread delivery_;
};

#endif
