#ifndef SDK_BASE_TEPHANDLER_H
#define SDK_BASE_TEPHANDLER_H

#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiSocket.h"

#include <ace/config-macros.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class ACE_Message_Block;

namespace si {

class BasicServiceRequest;

// Where the reader hands what it read: the service driver, which makes the handler and gives itself.
class RequestSink {
public:
    // Takes the request; 0, or -1 when it could not be queued (the request is then freed).
    virtual int32_t enqueueRequest(uint16_t opCode, BasicServiceRequest* request) = 0;
    // A Deregister was queued.
    virtual void afterDeregister() = 0;
    // The connection ended.
    virtual int32_t stop() = 0;

protected:
    ~RequestSink() = default;
};

// The service process's end of its connection to the instance manager. The
// thread inside the driver's run reads (handleInput, one request at a time,
// blocking); the worker writes answers (send); any thread may wake the
// reader (wake), which makes its read end as if the peer had closed.
class TepHandler {
public:
    explicit TepHandler(RequestSink& sink) : sink_(sink) {}
    ~TepHandler();
    TepHandler(const TepHandler&) = delete;
    TepHandler& operator=(const TepHandler&) = delete;

    // Connects to 127.0.0.1 at the port (any earlier connection is closed)
    // and sets the socket's buffers to 65535 octets and TCP_NODELAY. 0, or
    // -1 with errno set.
    int connect(uint32_t port);
    // Reads one request and hands it to decodeRequest; after a Deregister
    // the driver's afterDeregister runs. -1 when the connection is to end:
    // the peer closed or failed, a length above the frame maximum, an
    // opCode that is no request, a body that does not decode, a request the
    // driver could not queue.
    int handleInput();
    // The connection ended: the driver stops.
    void handleClose();
    // Writes the message's octets in order; 0, or -1 at the first short write.
    int send(const BodyWriter& message);
    // Shuts the socket down both ways; a blocked read returns.
    void wake();
    // Closes the socket.
    void close();

private:
    ACE_HANDLE handle();

    RequestSink& sink_;
    // Taken by connect, wake and close; each read and each answer only loads the handle.
    std::mutex lock_;
    std::atomic<ACE_HANDLE> handle_{ACE_INVALID_HANDLE};
    ReadAhead ahead_;  // the reader's alone
};

// Turns one frame into a request and hands it to the sink's
// enqueueRequest. It owns the body on every path and frees it; the
// enqueue's result, or -1 for an opCode outside the requests or a body that
// does not decode. With shareBody (a body readMessage made, whose count any
// thread may change) the request's octet fields, a task's input, share the
// body's octets instead of copying them.
int decodeRequest(const CdrHeader& header, ACE_Message_Block* body, RequestSink& sink, bool shareBody);

}  // namespace si

#endif
