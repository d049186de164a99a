#ifndef SERVERS_LUM_LUMADMINSOCKETIO_H
#define SERVERS_LUM_LUMADMINSOCKETIO_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct soap;
class LumAdminConnectionLoop;

// Writes the bytes to a non-blocking socket, waiting for room at most the
// deadline in all; true when every byte went out.
bool writeAdminBytes(int socket, const std::string& bytes, std::chrono::milliseconds deadline);

// The I/O of a gSOAP context on an administration connection, so that a
// worker never waits on the peer: the request is read from the bytes the
// connection loop already collected whole, the answer is written into
// memory, and closing only marks the connection as ending. finish() then
// hands the socket and the answer to the loop, which writes it. Lives as
// long as the context; the context's `user` points at it.
class LumAdminSocketIo {
public:
    // Installs the hooks on a context whose socket is set. request may be
    // null (an answering context reads nothing).
    LumAdminSocketIo(struct soap* soap, const std::string* request, LumAdminConnectionLoop* loop);
    LumAdminSocketIo(const LumAdminSocketIo&) = delete;
    LumAdminSocketIo& operator=(const LumAdminSocketIo&) = delete;

    // The request bytes the context has not read (0 once it read them all).
    size_t unread() const { return request_ ? request_->size() - offset_ : 0; }
    // Gives the connection to the loop with the answer written so far: it is
    // closed after the answer unless keepOpen and the context did not close
    // it, else it waits there for its next request (following: the bytes
    // read beyond this one; served: the requests the connection has had).
    // Without a loop (a worker pool that does not serve a port) the answer
    // is written here, within 10 s, and the connection closed.
    void finish(bool keepOpen, std::string following = std::string(), int32_t served = 0);

private:
    static size_t receive(struct soap* soap, char* buffer, size_t length);
    static int send(struct soap* soap, const char* bytes, size_t length);
    static int closeSocket(struct soap* soap, int socket);
    static int keepSocket(struct soap* soap, int socket, int how);

    int socket_;
    const std::string* request_;
    size_t offset_ = 0;
    std::string answer_;
    bool closed_ = false;
    bool finished_ = false;
    LumAdminConnectionLoop* loop_;
};

#endif
