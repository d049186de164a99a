#ifndef ORK_PERSISTENCE_WEIGHTEDPASS_H
#define ORK_PERSISTENCE_WEIGHTEDPASS_H

#include <algorithm>
#include <vector>

// How a persistence worker shares its one thread among its queues
// (VorWeightedQueue). The owner keeps its queues sorted by ascending
// priority, equal priorities in the order they were added; a pass visits
// them in that order and takes from each at most its weight, so a long queue
// never starves the others.
namespace weighted_pass {

template <class Queue>
void sortByPriority(std::vector<Queue*>& queues) {
    std::stable_sort(queues.begin(), queues.end(),
                     [](const Queue* a, const Queue* b) { return a->getPriority() < b->getPriority(); });
}

// Serves each queue while it holds items and has weight left, running
// beforeEach before every processor run, and resets its served count after
// its turn.
template <class Queue, class BeforeEach>
void run(const std::vector<Queue*>& queues, BeforeEach beforeEach) {
    for (Queue* queue : queues) {
        while (!queue->isEmpty() && !queue->isWeightReached()) {
            beforeEach();
            queue->processNext();
        }
        queue->resetServed();
    }
}

}  // namespace weighted_pass

#endif
