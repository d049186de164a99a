#ifndef SERVERS_ORK_TASKSLOTS_H
#define SERVERS_ORK_TASKSLOTS_H

#include <cstddef>

// Memory for task objects, in slots of one size carved from blocks of their
// own. A million queued tasks then cost their size and no more: no heap
// header per task, and the holes that freed task inputs leave in the heap
// are not taken by tasks that stay for hours. A block whose slots are all
// free goes back to the system, but for one kept for the next task.
// Thread-safe. A request of any other size goes to the heap.
namespace task_slots {

void* allocate(std::size_t size, std::size_t slotSize);
void release(void* memory, std::size_t size, std::size_t slotSize);

// Blocks held now, for tests.
std::size_t blocksHeld();

}  // namespace task_slots

#endif
