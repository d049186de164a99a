#ifndef MESSAGING_CALLCOMPLETION_H
#define MESSAGING_CALLCOMPLETION_H

#include <cstdint>

namespace tranzo {

class Call;

// What the call layer reports to the interface code. Runs on the messaging
// layer's worker threads. Implementations are counted.
class CallCompletion {
public:
    // A call given to Proxy::send was written (0) or failed (not 0); the
    // completion disposes of the call.
    virtual void notify(Call* call, int32_t error) = 0;
    // A received call (0; a fresh clone that the completion now owns), or
    // the end of reception of the whole stub (not 0, no call).
    virtual void complete(int32_t error, Call* call) = 0;
    virtual CallCompletion* reference() = 0;
    // Drops a reference; the object deletes itself when none is left.
    virtual int release() = 0;

protected:
    virtual ~CallCompletion() = default;
};

}  // namespace tranzo

#endif
