#ifndef SDK_BASE_TASKIDRANGES_H
#define SDK_BASE_TASKIDRANGES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kelo {

// A set of task ids kept as runs of consecutive ids: a session's ids come
// nearly in order, so the set stays a few runs long however many tasks the
// session has had, and adding the next id changes a run instead of adding
// an entry. Not locked: its owner guards it.
class TaskIdRanges {
public:
    // False when the id was already in the set.
    bool insert(uint32_t id);
    // 1 when the id was in the set, else 0.
    size_t erase(uint32_t id);
    bool contains(uint32_t id) const;
    // Every id, ascending.
    std::vector<uint32_t> ids() const;
    // How many runs hold the ids.
    size_t runs() const { return runs_.size(); }

private:
    using Runs = std::map<uint32_t, uint32_t>;  // first id -> last id
    // The run holding the id, or end().
    Runs::iterator runOf(uint32_t id);
    // The run starting at first starts at id instead, the same entry kept.
    void moveStart(Runs::iterator run, uint32_t id);
    // A new run, in the spare entry when there is one.
    void addRun(Runs::const_iterator hint, uint32_t first, uint32_t last);
    // A run that goes leaves its entry here for the next new run: a set that
    // empties and fills again one id at a time (a round trip confirms one
    // task) would otherwise allocate and free an entry for every id.
    void keepEntry(Runs::iterator run) { spare_ = runs_.extract(run); }

    Runs runs_;
    Runs::node_type spare_;
};

}  // namespace kelo

#endif
