#ifndef BAX_WORK_H
#define BAX_WORK_H

#include <cstdint>

// A request queued for the worker pool. A servant creates it, the worker
// that takes it runs process and then deletes it.
class Work {
public:
    virtual ~Work() = default;
    // Carries out the request and sends its answer.
    virtual void process() {}
    // Queue priority: higher runs first, equals keep their order.
    virtual int32_t priority() const { return 0; }
    // Whether the item only reads the repository; it still runs alone.
    virtual bool isReadOnly() const { return true; }
};

#endif
