#include "SDK/base/driver/RequestQueue.h"

#include "interfaces/instance/SiRequests.h"

namespace kelo {

RequestQueue::~RequestQueue() { freeQueued(); }

void RequestQueue::freeQueued() {
    Entry entry;
    while (ring_.take(entry)) delete entry.request;
}

}  // namespace kelo
