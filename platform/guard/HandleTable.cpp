#include "platform/guard/HandleTable.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace guard_host {

namespace {

// A handle is the entry's index plus one in its low 16 bits and the entry's
// generation in its high 16 bits, so a finalised handle never names the
// record that later reuses its entry.
constexpr size_t MAX_ENTRIES = 0xffff;

struct Entry {
    uint16_t generation = 0;
    Side side = Side::Server;
    SecPluginHandle* record = nullptr;
    sec_callback_entry* items = nullptr;
    std::vector<void*> buffers;
};

std::mutex tableLock;
std::deque<Entry> entries;
// Which handle each recorded buffer is on.
std::unordered_map<void*, uint32_t> bufferOwners;

Entry* entryOf(uint32_t handle) {
    const size_t index = handle & 0xffff;
    if (index == 0 || index > entries.size()) return nullptr;
    Entry& entry = entries[index - 1];
    if (!entry.record || entry.generation != (handle >> 16)) return nullptr;
    return &entry;
}

}  // namespace

uint32_t enterHandle(Side side, SecPluginHandle* record, sec_callback_entry* items) {
    std::lock_guard<std::mutex> guard(tableLock);
    size_t index = 0;
    while (index < entries.size() && entries[index].record) ++index;
    if (index == entries.size()) {
        if (entries.size() >= MAX_ENTRIES) return 0;
        entries.emplace_back();
    }
    Entry& entry = entries[index];
    entry.side = side;
    entry.record = record;
    entry.items = items;
    return (static_cast<uint32_t>(entry.generation) << 16) | static_cast<uint32_t>(index + 1);
}

SecPluginHandle* findHandle(uint32_t handle, Side side) {
    std::lock_guard<std::mutex> guard(tableLock);
    Entry* entry = entryOf(handle);
    return entry && entry->side == side ? entry->record : nullptr;
}

SecPluginHandle* findAnyHandle(uint32_t handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    Entry* entry = entryOf(handle);
    return entry ? entry->record : nullptr;
}

void removeHandle(uint32_t handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    Entry* entry = entryOf(handle);
    if (!entry) return;
    std::free(entry->record);
    std::free(entry->items);
    for (void* buffer : entry->buffers) {
        bufferOwners.erase(buffer);
        std::free(buffer);
    }
    entry->buffers.clear();
    entry->record = nullptr;
    entry->items = nullptr;
    ++entry->generation;
}

void recordBuffer(uint32_t handle, void* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> guard(tableLock);
    Entry* entry = entryOf(handle);
    if (!entry || bufferOwners.count(buffer)) return;
    entry->buffers.push_back(buffer);
    bufferOwners[buffer] = handle;
}

bool forgetBuffer(void* buffer) {
    std::lock_guard<std::mutex> guard(tableLock);
    auto owner = bufferOwners.find(buffer);
    if (owner == bufferOwners.end()) return false;
    if (Entry* entry = entryOf(owner->second)) {
        auto& list = entry->buffers;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == buffer) {
                list.erase(it);
                break;
            }
    }
    bufferOwners.erase(owner);
    return true;
}

}  // namespace guard_host
