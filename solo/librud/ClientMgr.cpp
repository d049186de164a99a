#include "solo/librud/ClientMgr.h"

#include "solo/librud/HostMgr.h"
#include "base/KeloI18n.h"
#include "solo/librud/RudApiStub.h"
#include "solo/librud/RudErrno.h"
#include "solo/librud/RudHandle.h"
#include "solo/librud/RudLog.h"
#include "solo/librud/RudMemory.h"
#include "solo/librud/RudMessages.h"
#include "base/ResourceFile.h"
#include "solo/librud/RudServiceInfo.h"
#include "base/VorAssert.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_unistd.h>

#include <cstdlib>
#include <limits>
#include <system_error>

namespace {
VOR_LOGGER(clientMgrLogger, "rud.api.stub.ClientMgr")

void clientMgrLogError(const char* method, int32_t messageId) {
    rud::logMessage(clientMgrLogger(), log4cxx::Level::getError(), method, messageId);
}
void clientMgrLogError(const char* method, int32_t messageId, const std::string& argument) {
    rud::logMessage(clientMgrLogger(), log4cxx::Level::getError(), method, messageId, argument.c_str());
}
}  // namespace

ClientMgr* ClientMgr::instance() {
    // Destroyed with the library, before the library's loggers: the delivery
    // thread may still be logging until the destructor has stopped it.
    static ClientMgr manager;
    return &manager;
}

ClientMgr::ClientMgr() {
    // Every text the library logs is a catalogue message.
    KeloI18n::instance()->init(0, nullptr);
    // The levels the delivery thread logs with are made before this
    // registry, so they are destroyed after it at exit: its destructor stops
    // that thread, which may be delivering while the process ends.
    log4cxx::Level::getFatal();
    log4cxx::Level::getError();
    log4cxx::Level::getWarn();
    log4cxx::Level::getInfo();
    log4cxx::Level::getDebug();
    log4cxx::Level::getAll();
    // The queue has no limit: its one reader, the delivery thread, queues
    // replies itself when a callback releases or re-allocates, and would
    // wait for good on a full queue that only it can drain.
    msg_queue()->high_water_mark(std::numeric_limits<size_t>::max());
}

ClientMgr::~ClientMgr() {
    // Deactivated rather than pulsed: a pulse wakes only a thread already
    // waiting, while the delivery thread may still be in a callback.
    msg_queue()->deactivate();
    // Joined here, not through the thread manager: at process exit that one
    // may have forgotten its threads already, and the queue and its locks go
    // with this object. A callback that ends the process runs this on the
    // delivery thread itself, which cannot wait for itself.
    if (delivery_.joinable()) {
        if (delivery_.get_id() == std::this_thread::get_id())
            delivery_.detach();
        else
            delivery_.join();
    }
    // Replies still queued are never delivered.
    ACE_Message_Block* block = nullptr;
    ACE_Time_Value now = ACE_Time_Value::zero;
    while (msg_queue()->dequeue_head(block, &now) != -1) {
        freeReplyMessage(reinterpret_cast<AllocReplyMessage*>(block->base()));
        block->release();
    }
}

int ClientMgr::open(void*) {
    if (delivery_.joinable()) return 0;
    try {
        delivery_ = std::thread([this] { svc(); });
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

int ClientMgr::close(u_long) { return 0; }

int ClientMgr::svc() { return deliver(); }

int ClientMgr::deliver() {
    for (;;) {
        ACE_Message_Block* block = nullptr;
        int rc = getq(block);
        if (rc == -1) {
            // Deactivated: the registry is going away.
            if (msg_queue()->state() != ACE_Message_Queue_Base::ACTIVATED) return 0;
            VOR_ASSERT(-1 != rc);
            block = nullptr;
        }
        if (block == nullptr) {
            VOR_ASSERT(NULL != block);
            continue;
        }
        try {
            callAddResource(reinterpret_cast<AllocReplyMessage*>(block->base()));
        } catch (...) {
            block->release();
            return 0;
        }
        block->release();
    }
}

rud_handle* ClientMgr::openConnection() { return rud::newHandle(); }

void ClientMgr::closeConnection(rud_handle* handle) { rud::freeHandle(handle); }

void ClientMgr::freeHandleCopy(rud_handle* handle) { rud::freeHandle(handle); }

bool ClientMgr::getConfFile(std::string& path) {
    path = vor::resourceFilePath();
    LOG4CXX_DEBUG(clientMgrLogger(), "Try to load rud_resource.conf from " << path << "....");
    return true;
}

int32_t ClientMgr::rud_register(rud_handle* handle, const rud_registration* registration) {
    const char* method = "ClientMgr::rud_register";
    if (!RudApiStub::checkParametersForRudRegister(registration)) {
        clientMgrLogError(method, rud::MSG_REGISTRATION_INVALID);
        return rud::RUDE_BAD_ARGS;
    }
    const std::string name = registration->name;
    std::string path;
    getConfFile(path);
    if (!HostMgr::instance()->init(name, path)) {
        rud::logMessage(clientMgrLogger(), log4cxx::Level::getFatal(), method, rud::MSG_FILE_NOT_READ);
        return rud::RUDE_BAD_ARGS;
    }
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    if (clients_.count(name)) {
        clientMgrLogError(method, rud::MSG_CLIENT_NAME_IN_USE, name);
        return rud::RUDE_CLIENT_NAME_IN_USE;
    }
    int rc = open();
    if (rc == -1) {
        VOR_ASSERT(-1 != rc);
        clientMgrLogError(method, rud::MSG_DELIVERY_NOT_STARTED);
    }
    if (!rud::setRegistration(handle, registration->name, registration->callbacks, registration->flags))
        return rud::RUDE_NO_MEMORY;
    clients_[name] = new Client(name);
    return rud::RUDE_OK;
}

int32_t ClientMgr::unregister(const std::string& clientName) {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    auto found = clients_.find(clientName);
    if (found == clients_.end()) {
        clientMgrLogError("ClientMgr::unregister", rud::MSG_CLIENT_NOT_REGISTERED, clientName);
        return rud::RUDE_UNKNOWN_USER;
    }
    found->second->cleanup();
    clients_.erase(found);
    return rud::RUDE_OK;
}

bool ClientMgr::getClient(const std::string& clientName, Ref<Client>& client) {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    auto found = clients_.find(clientName);
    if (found == clients_.end()) {
        clientMgrLogError("ClientMgr::getClient", rud::MSG_CLIENT_NOT_REGISTERED, clientName);
        return false;
    }
    client = found->second;
    return true;
}

void ClientMgr::readHostsOnce() {
    std::lock_guard<std::recursive_mutex> guard(locateLock_);
    if (HostMgr::instance()->hasHosts()) return;
    std::string path;
    getConfFile(path);
    HostMgr::instance()->init("", path);
}

int32_t ClientMgr::locate(const char* serviceName, rud_clientinfo** info) {
    const char* method = "ClientMgr::locate";
    std::lock_guard<std::recursive_mutex> guard(locateLock_);
    if (!serviceName) {
        clientMgrLogError(method, rud::MSG_LOCATE_NO_NAME);
        return 1;
    }
    if (!info) {
        clientMgrLogError(method, rud::MSG_LOCATE_NO_OUTPUT);
        return 1;
    }
    std::string path;
    getConfFile(path);
    HostMgr* table = HostMgr::instance();
    if (!table->init(serviceName, path)) {
        rud::logMessage(clientMgrLogger(), log4cxx::Level::getFatal(), method, rud::MSG_FILE_NOT_READ);
        return 1;
    }
    Ref<Host> bax = table->getService("BAX");
    Ref<Host> admin = table->getService("LUM_ADMIN");
    Ref<Host> sdk = table->getService("LUM_SDK");
    const char* missing = !bax ? "BAX" : !admin ? "LUM_ADMIN" : !sdk ? "LUM_SDK" : nullptr;
    if (missing) {
        rud::logMessage(clientMgrLogger(), log4cxx::Level::getFatal(), method, rud::MSG_SERVICE_ENTRY_MISSING, missing,
                        path.c_str());
        return 1;
    }
    LumInfo* lum = LumInfo::instance();
    lum->fill(admin->getPort(), sdk->getPort(), admin->getHostName(), admin->getExtraText());
    BaxInfo* baxInfo = BaxInfo::instance();
    baxInfo->fill(bax->getPort(), bax->getHostName(), bax->getExtraText());

    const std::string service = serviceName;
    std::string location;
    if (service == "LUM_ADMIN") {
        location = lum->getHostName() + ":" + lum->getAdminPort();
    } else if (service == "LUM_SDK") {
        location = lum->getHostName() + ":" + lum->getClientPort();
    } else if (service == "BAX_DEPLOY") {
        location = baxInfo->getHostName() + ":" + baxInfo->getPort();
    } else {
        clientMgrLogError(method, rud::MSG_NAME_NOT_KNOWN, service);
        return 1;
    }
    rud_clientinfo* record = static_cast<rud_clientinfo*>(std::calloc(1, sizeof(rud_clientinfo)));
    if (!record) return 1;
    record->name = rud::copyText(service);
    record->description = rud::copyText(location);
    if (!record->name || !record->description) {
        rud_clear_clientinfo(record);
        std::free(record);
        return 1;
    }
    *info = record;
    LOG4CXX_DEBUG(clientMgrLogger(), method << " generated location='" << location << "'.");
    return 0;
}

bool ClientMgr::queueResponseInfo(AllocReplyMessage* message) {
    // The block only points at the message: the delivery frees the message.
    ACE_Message_Block* block = new ACE_Message_Block(reinterpret_cast<const char*>(message), sizeof *message);
    int rc = putq(block);
    if (rc == -1) {
        VOR_ASSERT(-1 != rc);
        clientMgrLogError("ClientMgr::queueResponseInfo", rud::MSG_REPLY_NOT_QUEUED);
        block->release();
        return false;
    }
    return true;
}

void ClientMgr::callAddResource(AllocReplyMessage* message) {
    const char* method = "ClientMgr::callAddResource";
    ACE_OS::sleep(ACE_Time_Value(0, 100000));
    if (!message) {
        LOG4CXX_DEBUG(clientMgrLogger(), method << " invalid args");
        return;
    }
    rud_handle* handle = message->handle;
    Ref<Client> client;
    if (!handle || !RudApiStub::checkRudHandleStructure(handle) || !getClient(handle->registration->name, client)) {
        // Also a reply for a client unregistered after it was built: the
        // callback is not called.
        freeReplyMessage(message);
        LOG4CXX_DEBUG(clientMgrLogger(), method << " invalid handle");
        return;
    }
    int result = handle->registration->callbacks->addResource(message->reply);
    if (result != 0) LOG4CXX_DEBUG(clientMgrLogger(), method << " Callback returned '" << result << "'.");
    freeReplyMessage(message);
}
