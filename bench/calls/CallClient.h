#ifndef BENCH_CALLCLIENT_H
#define BENCH_CALLCLIENT_H

// The measuring end of one messaging channel to the call benchmark's peer:
// IBenchCalls goes out through a proxy and its typed sender, the peer's
// IBenchAnswers come back to a receiver bound on the same channel.

#include <cstddef>
#include <string>

namespace tranzo {
class IODriver;
}

namespace bench {

class CallClient {
public:
    CallClient();
    ~CallClient();
    CallClient(const CallClient&) = delete;
    CallClient& operator=(const CallClient&) = delete;

    // Connects a channel named "bench" to the messaging URL and binds the
    // answers: true when ready.
    bool open(tranzo::IODriver* io, const std::string& url);

    // Mean microseconds of a synchronous small call: ask(text, number) sent,
    // the caller waits for answer(text, number). -1 on failure.
    double roundTrip(int iterations);
    // Mean microseconds of a small call's round trip when each answer's
    // callback asks the next question on the thread that read the answer
    // (the caller waits once, for the last). -1 on failure.
    double chainedRoundTrip(int iterations);
    // Seconds from the first of count push calls of 1 KiB, with at most
    // window calls not yet written, until the peer's tally says it got them
    // all. -1 on failure.
    double pipelined(int count, int window);

    // The frame sizes on the wire of the two measured calls.
    static size_t askFrameSize();
    static size_t pushFrameSize();

private:
    struct Parts;
    Parts* parts_;
};

}  // namespace bench

#endif
