#include "HandleTable.h"

#include <cstdlib>
#include <deque>
#include <mutex>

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
};

std::mutex tableLock;
std::deque<Entry> entries;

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
    entry->record = nullptr;
    entry->items = nullptr;
    ++entry->generation;
}

}  // namespace guard_host
