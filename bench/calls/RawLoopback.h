#ifndef BENCH_RAWLOOPBACK_H
#define BENCH_RAWLOOPBACK_H

// Plain blocking sockets on 127.0.0.1: the baselines the benchmarks compare
// against. A stream is a TCP socket or a TLS session on one (RawTls.h).

#include <cstddef>
#include <sys/types.h>

namespace bench {

// A listening socket on 127.0.0.1:port (0: the system picks; port is set to
// the one bound); -1 on failure.
int listenLoopback(int& port);
// A connected socket to 127.0.0.1:port with TCP_NODELAY; -1 on failure.
int connectLoopback(int port);
void noDelay(int fd);
// A connected pair in this process (client, server side), both TCP_NODELAY.
bool rawPair(int& client, int& server);

// A blocking byte stream.
class RawStream {
public:
    virtual ~RawStream() = default;
    // Some bytes (at most n): the count, 0 at the end, -1 on an error.
    virtual ssize_t readSome(char* p, size_t n) = 0;
    virtual bool writeAll(const char* p, size_t n) = 0;
    // The messages of a batch (count of size bytes each, back to back in
    // batch), in as few system calls as the stream allows.
    virtual bool writeBatch(const char* batch, size_t size, int count) = 0;
    bool readAll(char* p, size_t n);
};

// A TCP socket as a stream; the batch goes out as one writev of one entry per message.
class RawSocketStream : public RawStream {
public:
    explicit RawSocketStream(int fd) : fd_(fd) {}
    ~RawSocketStream() override;
    ssize_t readSome(char* p, size_t n) override;
    bool writeAll(const char* p, size_t n) override;
    bool writeBatch(const char* batch, size_t size, int count) override;

private:
    int fd_;
};

// Messages of the raw pipelines: the sender writes count messages of size
// bytes, one write each (batch 1) or batch messages per writev; the receiver
// reads them one message per read, or in bulk reads of up to 256 KiB
// (batched sending and bulk reading: what the socket can carry at most).
const int RAW_BATCH = 128;
bool sendMessages(RawStream& stream, size_t size, int count, int batch);
bool receiveMessages(RawStream& stream, size_t size, int count, bool bulk);

}  // namespace bench

#endif
