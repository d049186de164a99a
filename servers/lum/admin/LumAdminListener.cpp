/*
 * Binds the administration port and feeds its connections to the connection loop from one accept
 * thread. init() binds, acceptConnections() starts the loop, the optional TLS bridge and the
 * thread in that order, and stop() ends the thread first, then the loop, then the bridge. The
 * accept thread and the stopping thread share reactor_ and stopping_, which reactorLock_ guards
 * while the reactor is made. Setup failures are thrown to the caller, while those of the accept
 * thread are logged there.
 */
#include "servers/lum/admin/LumAdminListener.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "interfaces/adminsoap/AdminTls.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminRequestHandler.h"
#include "servers/lum/admin/LumAdminTlsBridge.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "servers/lum/support/LumErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/Reactor.h>
#include <log4cxx/logger.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
VOR_LOGGER(lumAdminListenerLogger, "lum.adminManager.LumAdminListener")

ACE_CString systemText(int error) { return std::strerror(error); }
}  // namespace

LumAdminListener::LumAdminListener(int32_t port, int32_t backlog, LumAdminTaskHandler* workers)
    : port_(port), backlog_(backlog), acceptor_(soap_new()), workers_(workers), loop_(workers, *LumAdminConnectionGate::instance()) {}

LumAdminListener::~LumAdminListener() {
    stop();
    // The listening socket is the process's until it ends.
    acceptor_->master = SOAP_INVALID_SOCKET;
    // soap_free closes a master socket that is still valid, hence the reset just before.
    soap_free(acceptor_);
}

int32_t LumAdminListener::init(int32_t port, LumAdminTaskHandler*) {
    const char* scope = "LumAdminListener::init()";
    port_ = port;
    soap_init(acceptor_);
    // A restart binds while the old connections sit in TIME_WAIT; a live
    // listener on the port still makes the bind fail.
    acceptor_->bind_flags = SO_REUSEADDR;
    // Made before the bind, so a bad TLS setting ends init with no port taken.
    makeTlsBridge();
    listeningSocket_ = soap_bind(acceptor_, "0.0.0.0", port_, backlog_);
    if (listeningSocket_ < 0) {
        const int error = acceptor_->errnum ? acceptor_->errnum : errno;
        portUnusable("Port is in use: " + systemText(error));
    }
    LOG4CXX_DEBUG(lumAdminListenerLogger(), scope << ": " << " Bound to admin port: " << port_);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // With port_ 0 the system picks a free port, say 40123; it comes back in network byte order
    // and ntohs restores it. If getsockname fails, port_ keeps the requested number.
    if (getsockname(listeningSocket_, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        port_ = ntohs(bound.sin_port);
    return port_;
}

void LumAdminListener::portUnusable(const ACE_CString& text) {
    const ACE_CString host = vor::getHostName();
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(vor::EVENT_SOA_LUM_EXIT_ADMIN_PORT, toString(port_), host, text, "", ""));
    vor::throwError(lum::ADMIN_PORT_INVALID, "", VOR_LOCATION, {toString(port_), host, text});
}

// A TLS setting that cannot be used stops the director: serving plain HTTP
// instead would send tokens in the clear where TLS was asked for.
void LumAdminListener::makeTlsBridge() {
    const adminsoap::AdminTlsSettings settings = adminsoap::adminTlsSettings();
    if (!settings.error.empty()) portUnusable(settings.error.c_str());
    // tls_ stays null, which the other methods take as plain HTTP.
    if (!settings.enabled) return;
    if (settings.certificate.empty() || settings.privateKey.empty())
        portUnusable((std::string(adminsoap::ADMIN_TLS_SETTING) + " names no CERTIFICATE and PRIVATE_KEY").c_str());
    try {
        // The bridge takes the request deadline from the loop's settings at this point, so
        // LumAdminManager::init applies those settings before it calls init().
        tls_.reset(new LumAdminTlsBridge(settings.certificate, settings.privateKey, loop_.settings().requestDeadline, loop_.gate()));
    } catch (const std::exception& failure) {
        portUnusable((std::string(adminsoap::ADMIN_TLS_SETTING) + ": " + failure.what()).c_str());
    }
    LOG4CXX_INFO(lumAdminListenerLogger(), "LumAdminListener::init(): the administration port speaks TLS only");
}

ACE_THR_FUNC_RETURN LumAdminListener::acceptThread(void* argument) {
    VOR_ASSERT(argument != nullptr);
    if (!argument) return 0;
    LumAdminListener* listener = static_cast<LumAdminListener*>(argument);
    // An exception must not leave a thread's entry function. The guard turns it into a negative
    // result and this thread's last error, which has to be taken here, on the same thread.
    const int32_t result = VOR_GUARDED([&]() -> int32_t { return listener->listen(); });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(lumAdminListenerLogger(), log4cxx::Level::getWarn(), *error);
    }
    return 0;
}

void LumAdminListener::acceptConnections() {
    const char* scope = "LumAdminListener::acceptConnections()";
    // The loop and the bridge run before the accept thread exists, so the first accepted
    // connection finds both started.
    if (!loop_.start()) {
        // errno is copied before the log call, which may overwrite it.
        const ACE_CString reason = systemText(errno);
        LOG4CXX_WARN(lumAdminListenerLogger(), scope << ": " << "Failed to start the connection loop");
        vor::throwError(lum::ADMIN_ACCEPT_THREAD_NOT_STARTED, "", VOR_LOCATION, {reason});
    }
    if (tls_ && !tls_->start()) {
        const ACE_CString reason = systemText(errno);
        LOG4CXX_WARN(lumAdminListenerLogger(), scope << ": " << "Failed to start the TLS bridge");
        vor::throwError(lum::ADMIN_ACCEPT_THREAD_NOT_STARTED, "", VOR_LOCATION, {reason});
    }
    // Set before the thread is spawned, so that no request from the port reaches a worker without
    // a loop to take its answer.
    if (workers_) workers_->setConnectionLoop(&loop_);
    if (ACE_Thread_Manager::instance()->spawn(&LumAdminListener::acceptThread, this, THR_NEW_LWP | THR_JOINABLE,
                                              &threadId_) == -1) {
        const ACE_CString reason = systemText(errno);
        LOG4CXX_WARN(lumAdminListenerLogger(), scope << ": " << "Failed to spawn working threads");
        vor::throwError(lum::ADMIN_ACCEPT_THREAD_NOT_STARTED, "", VOR_LOCATION, {reason});
    }
    threadStarted_ = true;
}

int LumAdminListener::listen() {
    const char* scope = "LumAdminListener::listen()";
    {
        // Either order works: if stop() came first, no reactor is made and the thread ends; if the
        // reactor came first, stop() finds it and ends its loop, and ACE keeps that end request
        // even when the loop has not begun to run.
        std::lock_guard<std::mutex> guard(reactorLock_);
        if (stopping_) return 0;
        reactor_ = new ACE_Reactor();
        handler_ = new LumAdminRequestHandler(acceptor_, &loop_, tls_.get());
    }
    // Read readiness on the listening socket is the accept event of the
    // select reactor.
    if (reactor_->register_handler(handler_, ACE_Event_Handler::ACCEPT_MASK) == -1) {
        const ACE_CString reason = systemText(errno);
        LOG4CXX_WARN(lumAdminListenerLogger(), scope << ": " << "Failed to register request handler.");
        vor::throwError(lum::ADMIN_HANDLER_NOT_REGISTERED, "", VOR_LOCATION, {reason});
    }
    if (reactor_->run_reactor_event_loop() < 0) {
        LOG4CXX_WARN(lumAdminListenerLogger(), scope << ": " << "Failed to run reactor event loop.");
        vor::throwError(lum::ADMIN_EVENT_LOOP_FAILED, "", VOR_LOCATION);
    }
    return 0;
}

void LumAdminListener::stop() {
    {
        std::lock_guard<std::mutex> guard(reactorLock_);
        stopping_ = true;
        if (reactor_) reactor_->end_reactor_event_loop();
    }
    // The thread must be joined before the reactor is deleted, as it may still be inside the event
    // loop.
    wait();
    if (reactor_) {
        // Closing the reactor calls handle_close on the registered handler, which deletes itself,
        // so handler_ is just cleared.
        delete reactor_;
        reactor_ = nullptr;
        handler_ = nullptr;
    }
    loop_.stop();
    // After the loop: the answers it flushed at its stop pass through the bridge.
    if (tls_) tls_->stop();
}

void LumAdminListener::wait() {
    if (!threadStarted_) return;
    // Cleared before the join, so a later stop() does not join the same thread again, even after a
    // failure.
    threadStarted_ = false;
    if (ACE_Thread_Manager::instance()->join(threadId_) == -1) {
        const ACE_CString reason = systemText(errno);
        LOG4CXX_WARN(lumAdminListenerLogger(), "LumAdminListener::wait()" << ": " << "Failed to join the thread:" << reason.c_str());
        vor::throwError(lum::ADMIN_ACCEPT_THREAD_NOT_JOINED, "", VOR_LOCATION, {reason});
    }
}
