#ifndef MESSAGING_TCPDRV_TCPACCEPTOR_H
#define MESSAGING_TCPDRV_TCPACCEPTOR_H

#include "messaging/tcpdrv/TcpAddress.h"
#include "messaging/aio/AsyncSocket.h"
#include "messaging/driver/tranzodrv.h"

#include <atomic>
#include <mutex>
#include <string>

namespace tranzoTcpDrv {

class TcpDriver;

// Listens on one local address and makes a TcpChannel (accepted 1) for every
// connection. One accept is outstanding at a time and is issued
// again after each completion until accepting ends; the end is reported once
// with accept_CB(ACCEPT_ENDED, null), after every other accept_CB has
// returned. accept_CB runs without the lock.
class TcpAcceptor : public tranzodrv::Acceptor, private aio::IoHandler, private aio::TimerHandler {
public:
    // Parses the address; a wrong address surfaces at accept.
    TcpAcceptor(TcpDriver* driver, const char* address);

    void destroy() override;
    int32_t accept(tranzodrv::Handler* handler, int32_t timeoutMs) override;
    int32_t stopAccept() override;
    int32_t getConnectAddr(char* buffer, size_t length) override;

    int32_t reference();
    int32_t release();
    // The listening socket's descriptor, -1 when not listening (for tests).
    int handle();

    static constexpr int BACKLOG = 6144;

private:
    ~TcpAcceptor() override;

    void acceptDone(aio::AsyncSocket* socket, int err, int newFd) override;
    void timerExpired(long timerId, const void* act) override;
    int32_t openListener();

    TcpDriver* driver_;
    std::string addressText_;
    InetAddress address_;
    int32_t addressError_;
    std::atomic<int32_t> refs_{1};

    std::recursive_mutex lock_;
    bool valid_ = true;
    bool started_ = false;  // accept was called (and did not fail)
    bool stopped_ = false;  // stopAccept was called
    bool reissue_ = true;
    tranzodrv::Handler* handler_ = nullptr;
    int callbacksRunning_ = 0;  // completions between taking the handler and their last callback
    bool endDue_ = false;       // accepting ended; the end is still to be told
    long timerId_ = -1;
    aio::AsyncSocket* listener_ = nullptr;  // one reference
};

}  // namespace tranzoTcpDrv

#endif
