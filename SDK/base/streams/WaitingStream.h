#ifndef SDK_BASE_WAITINGSTREAM_H
#define SDK_BASE_WAITINGSTREAM_H

#include <atomic>

namespace kelo {

// One emptied stream of a kind kept after its last release, to be handed
// out again: a stream is made for every task's input and output, and
// building and freeing one cost more than most of its work. Either side may
// run on any thread. Never destroyed (constant-initialised, trivially
// destructible): a stream still waiting at exit goes with the process.
template <class Stream>
class WaitingStream {
public:
    constexpr WaitingStream() = default;

    // The waiting stream, counted once for the caller, or null.
    Stream* take() {
        if (!waiting_.load(std::memory_order_relaxed)) return nullptr;
        Stream* stream = waiting_.exchange(nullptr, std::memory_order_acquire);
        if (stream) stream->AddRef();
        return stream;
    }
    // Keeps the stream, whose count has ended; false while another waits.
    bool offer(Stream* stream) {
        Stream* none = nullptr;
        return waiting_.compare_exchange_strong(none, stream, std::memory_order_release, std::memory_order_relaxed);
    }

private:
    std::atomic<Stream*> waiting_{nullptr};
};

}  // namespace kelo

#endif
