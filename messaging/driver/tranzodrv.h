#ifndef MESSAGING_TRANZODRV_H
#define MESSAGING_TRANZODRV_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

// The driver contract: what the messaging core calls on a
// transport driver and what the driver calls back. A driver moves raw bytes
// only; it knows nothing of frames, types or handshakes.
//
// Result codes (every int result and every callback code):
//   0         success;
//   negative  failure: minus a C errno value or minus a Windows error number
//             (-22 invalid argument, -9 bad handle, -995 aborted, -10057 the
//             peer closed / not connected; see DriverErrors.h);
//   positive  the operation's time-out expired.
// Time-outs are milliseconds; 0 means no time limit.
//
// Threads: every callback runs on one of the driver's worker threads. The
// core may call any operation from any thread, also from inside a callback.
// At most one receive (and so one receive_CB) is pending per channel;
// send_CB calls of a channel follow the order of its sends.
namespace tranzodrv {

class Channel;

// The core's callbacks (slots in the contract's order).
class Handler {
public:
    // A new connection (code 0, the channel carries one reference for the
    // handler), or the end of accepting / a failed accept (code not 0, null).
    virtual void accept_CB(int32_t code, Channel* channel) = 0;
    // The connect of this channel succeeded (0) or failed.
    virtual void connect_CB(int32_t code, Channel* channel) = 0;
    // The buffer and length given to receive; code 0 only when the buffer is
    // completely filled (the end of the stream is a failure code). After
    // receiveAvailable, code 0 with the bytes that came.
    virtual void receive_CB(int32_t code, char* buffer, size_t length, Channel* channel) = 0;
    // The act given to send; 0 when all bytes of that message were written.
    virtual void send_CB(void* act, int32_t code, Channel* channel) = 0;

protected:
    virtual ~Handler() = default;
};

// A driver's log sink (the core implements it: tranzo::DrvLogger).
class Logger {
public:
    // printf-style; drivers call it only while isEnabled() answers true.
    virtual void log(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual bool isEnabled() = 0;
    virtual ~Logger() = default;
};

// One connection. Made unconnected by Driver::createChannel (for connect) or
// handed to accept_CB. The core's reference goes with destroy(); the driver
// keeps its own while operations are pending, so a destroyed channel stays
// valid until its last callback has returned. Buffers stay the caller's and
// must stay valid until the matching callback.
class Channel {
public:
    // Closes the connection and gives up the core's reference; pending
    // operations complete through their callbacks with failure codes.
    virtual void destroy() = 0;
    // Writes the buffers in order as one message. 0: send_CB(act, ...) comes
    // exactly once; any other result: no callback for it.
    virtual int32_t send(int32_t count, const char* const buffers[], const size_t lengths[], Handler* handler,
                         int32_t timeoutMs, void* act) = 0;
    // Cancels every pending send of the channel, whatever the act (a null act
    // is refused with -22); they complete with failure codes.
    virtual int32_t cancelSend(void* act) = 0;
    // Reads exactly length bytes into buffer; one receive at a time.
    // 0: receive_CB comes once; any other result: it will not.
    virtual int32_t receive(char* buffer, size_t length, Handler* handler, int32_t timeoutMs) = 0;
    // Reads what the connection holds now, at least one byte and at most
    // length, into buffer; receive_CB reports the bytes read as its length.
    // It is a receive: the one-at-a-time rule and cancelReceive hold for it.
    virtual int32_t receiveAvailable(char* buffer, size_t length, Handler* handler, int32_t timeoutMs) = 0;
    // Cancels the pending receive (-9 when there is none).
    virtual int32_t cancelReceive() = 0;
    // The stored text of a named option, or null for an unknown name.
    virtual const char* getOption(const char* name) = 0;
    // Sets a named option; false for an unknown name or a refused value.
    virtual bool option(const char* name, const char* value) = 0;
    // The connection's socket descriptor, -1 when it has none (a driver that
    // is not socket-based, or before open and after close). For checks made
    // right after accept, such as who owns the peer; never read or write it.
    virtual int handle() const { return -1; }
    // This end's and the peer's address of a connected IPv4 connection, read
    // under the socket's own lock (so also later in the connection's life):
    // 0, or minus an errno value (a driver without such addresses: -EOPNOTSUPP).
    virtual int32_t getAddresses(sockaddr_in& local, sockaddr_in& remote) { return -EOPNOTSUPP; }

protected:
    virtual ~Channel() = default;
};

// Listens on one local address and reports accepted connections.
class Acceptor {
public:
    // Stops accepting and gives up the owner's reference.
    virtual void destroy() = 0;
    // Starts listening: accept_CB(0, channel) per connection, accept_CB(<0,
    // null) for a failed accept while accepting goes on, and once
    // accept_CB(>0, null) when accepting ends (time-out or stopAccept).
    // A second accept on the same acceptor returns -22.
    virtual int32_t accept(Handler* handler, int32_t timeoutMs) = 0;
    // Stops accepting; the pending accept ends with its final accept_CB.
    virtual int32_t stopAccept() = 0;
    // "host:port" under which peers reach this acceptor (host fully qualified
    // where the name service allows), with its terminating zero: 0; the
    // needed length (positive) when the buffer is too small; negative on failure.
    virtual int32_t getConnectAddr(char* buffer, size_t length) = 0;

protected:
    virtual ~Acceptor() = default;
};

// Connects channels made by Driver::createChannel.
class Connector {
public:
    // Cancels pending connects and gives up the owner's reference.
    virtual void destroy() = 0;
    // "host:port", optionally a blank and a preferred-local-network mask.
    // 0: connect_CB comes once for this channel; otherwise it will not.
    virtual int32_t connect(Channel* channel, const char* address, Handler* handler, int32_t timeoutMs) = 0;
    // Abandons the pending connect of the channel (its connect_CB still
    // comes, with a failure code); -9 when the channel is not connecting.
    virtual int32_t cancel(Channel* channel) = 0;

protected:
    virtual ~Connector() = default;
};

// A transport. Made by tranzo::createDriver, one per process.
class Driver {
public:
    // Stops and deletes the driver (destroy channels, acceptors and
    // connectors first).
    virtual void destroy() = 0;
    // A new unconnected channel holding one reference for the caller; null
    // (errno 12) when memory runs out.
    virtual Channel* createChannel() = 0;
    // An acceptor for the local address ("host:port"); null with errno on failure.
    virtual Acceptor* createAcceptor(const char* address) = 0;
    virtual Connector* createConnector() = 0;
    // The address that stands for any local address ("0.0.0.0:0").
    virtual const char* anyAddress() = 0;
    // The text of a result code; it lives in a per-thread buffer that the
    // calling thread's next strerror call reuses.
    virtual const char* strerror(int32_t code) = 0;
    virtual ~Driver() = default;
};

}  // namespace tranzodrv

#endif
