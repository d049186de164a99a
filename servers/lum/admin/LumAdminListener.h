#ifndef SERVERS_LUM_LUMADMINLISTENER_H
#define SERVERS_LUM_LUMADMINLISTENER_H

#include "servers/lum/admin/LumAdminConnectionLoop.h"
#include "servers/lum/admin/LumAdminTlsBridge.h"

#include <ace/SString.h>
#include <ace/Thread_Manager.h>

#include <cstdint>
#include <memory>
#include <mutex>

struct soap;
class ACE_Reactor;
class LumAdminRequestHandler;
class LumAdminTaskHandler;

// The listening side of the administration service: binds the port on all
// IPv4 addresses and runs one accept thread with a reactor of its own, whose
// request handler hands each accepted connection to the connection loop,
// which queues whole requests for the workers. With KELO_ADMIN_TLS
// (AdminTls.h) the port speaks only TLS, through a bridge in front of the
// loop. Raises (throws a VorException) on failure.
class LumAdminListener {
public:
    LumAdminListener(int32_t port, int32_t backlog, LumAdminTaskHandler* workers);
    virtual ~LumAdminListener();
    LumAdminListener(const LumAdminListener&) = delete;
    LumAdminListener& operator=(const LumAdminListener&) = delete;

    // Binds and listens; the port actually bound (the system's choice for
    // 0). A port in use, or a TLS setting that cannot be used, raises event
    // 75058 and 0x88012532.
    virtual int32_t init(int32_t port, LumAdminTaskHandler* workers = nullptr);
    // Starts the connection loop and the accept thread (0xc800627e when
    // either cannot start).
    virtual void acceptConnections();
    // Ends the event loop, joins the accept thread, destroys the reactor,
    // stops the connection loop. The listening socket stays open.
    virtual void stop();
    // Joins the accept thread (0xc800627f when that fails).
    virtual void wait();

    // Run by the accept thread: reactor, handler, event loop.
    int listen();

    LumAdminConnectionLoop& connectionLoop() { return loop_; }

private:
    static ACE_THR_FUNC_RETURN acceptThread(void* listener);
    [[noreturn]] void portUnusable(const ACE_CString& text);
    void makeTlsBridge();

    // Guards the reactor's making against a stop that comes first.
    std::mutex reactorLock_;
    bool stopping_ = false;
    int listeningSocket_ = -1;
    LumAdminRequestHandler* handler_ = nullptr;
    ACE_Reactor* reactor_ = nullptr;
    ACE_thread_t threadId_{};
    bool threadStarted_ = false;
    int32_t port_;
    int32_t backlog_;
    struct soap* acceptor_;
    LumAdminTaskHandler* workers_;
    LumAdminConnectionLoop loop_;
    std::unique_ptr<LumAdminTlsBridge> tls_;
};

#endif
