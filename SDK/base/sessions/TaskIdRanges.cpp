#include "SDK/base/sessions/TaskIdRanges.h"

#include <iterator>
#include <utility>

namespace kelo {

TaskIdRanges::Runs::iterator TaskIdRanges::runOf(uint32_t id) {
    auto after = runs_.upper_bound(id);
    if (after == runs_.begin()) return runs_.end();
    auto run = std::prev(after);
    return id <= run->second ? run : runs_.end();
}

void TaskIdRanges::moveStart(Runs::iterator run, uint32_t id) {
    auto entry = runs_.extract(run);
    entry.key() = id;
    runs_.insert(std::move(entry));
}

void TaskIdRanges::addRun(Runs::const_iterator hint, uint32_t first, uint32_t last) {
    if (spare_.empty()) {
        runs_.emplace_hint(hint, first, last);
        return;
    }
    spare_.key() = first;
    spare_.mapped() = last;
    runs_.insert(hint, std::move(spare_));
}

bool TaskIdRanges::insert(uint32_t id) {
    auto after = runs_.upper_bound(id);
    if (after != runs_.begin()) {
        auto before = std::prev(after);
        if (id <= before->second) return false;
        if (before->second + 1 == id) {
            before->second = id;
            // The id closed the gap to the next run: the two become one.
            if (after != runs_.end() && after->first == id + 1) {
                before->second = after->second;
                keepEntry(after);
            }
            return true;
        }
    }
    if (after != runs_.end() && after->first == id + 1) {
        moveStart(after, id);
        return true;
    }
    addRun(after, id, id);
    return true;
}

size_t TaskIdRanges::erase(uint32_t id) {
    auto run = runOf(id);
    if (run == runs_.end()) return 0;
    const uint32_t last = run->second;
    if (run->first == id) {
        if (last == id)
            keepEntry(run);
        else
            moveStart(run, id + 1);
    } else {
        run->second = id - 1;
        if (last != id) addRun(std::next(run), id + 1, last);
    }
    return 1;
}

bool TaskIdRanges::contains(uint32_t id) const {
    auto after = runs_.upper_bound(id);
    return after != runs_.begin() && id <= std::prev(after)->second;
}

std::vector<uint32_t> TaskIdRanges::ids() const {
    std::vector<uint32_t> all;
    for (const auto& run : runs_) {
        for (uint32_t id = run.first; id != run.second; ++id) all.push_back(id);
        all.push_back(run.second);
    }
    return all;
}

}  // namespace kelo
