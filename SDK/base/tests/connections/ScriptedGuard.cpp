/*
 * Counts the calls to three C entry points and plays them from a table held in memory.
 * Initialising replaces that table, starting runs its functions and hands out a token, and
 * finalising overwrites the tokens. One mutex guards the table and the token blocks, while the
 * counters and the scripted result are atomics that a test reads or sets without it.
 */
#include "SDK/base/tests/connections/ScriptedGuard.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace scripted_guard {

std::atomic<int> startResult{0};
std::atomic<int> initializeCalls{0};
std::atomic<int> startCalls{0};
std::atomic<int> finalizeCalls{0};

namespace {
std::mutex lock;
std::vector<sec_callback_entry> table;
const char token[] = "scripted-token";
// The tokens handed out, each its own block, wiped when the handle is
// finalised as the library frees them then (kept, so that a reader of a
// wiped token reads the wiping, not freed memory).
std::vector<std::unique_ptr<char[]>> made;
}  // namespace

std::vector<int32_t> registeredIds() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int32_t> ids;
    for (const sec_callback_entry& entry : table) ids.push_back(entry.id);
    return ids;
}

}  // namespace scripted_guard

extern "C" {

int sec_client_initialize(uint32_t* handle, const sec_callback_entry* callbacks) {
    using namespace scripted_guard;
    ++initializeCalls;
    std::lock_guard<std::mutex> guard(lock);
    table.clear();
    // An entry with id 0 ends the table and is not stored, so ids 1, 3, 2, 4, 0 leave four
    // entries.
    for (int i = 0; callbacks[i].id != 0; ++i) table.push_back(callbacks[i]);
    *handle = 7;
    return 0;
}

int sec_client_start(uint32_t, char** out, int32_t* length) {
    using namespace scripted_guard;
    ++startCalls;
    std::vector<sec_callback_entry> entries;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The functions run on a copy, outside the lock: one that called registeredIds would
        // otherwise deadlock, as std::mutex is not recursive.
        entries = table;
    }
    // Kinds set the order, not the table: with 1, 3, 2, 4 registered, 2 is never asked.
    for (int32_t kind : {1, 3, 4})
        for (const sec_callback_entry& entry : entries) {
            if (entry.id != kind) continue;
            void* value = nullptr;
            int32_t size = 0;
            const int result = entry.function(kind, entry.context, &value, &size);
            // Freed before the result is looked at, so a function that fails after setting a value
            // does not leak it.
            if (value) sec_free(value);
            if (result != 0) return 10;
        }
    {
        std::lock_guard<std::mutex> guard(lock);
        // 15 bytes with the terminator, while the length reported below is 14.
        made.emplace_back(new char[sizeof token]);
        std::memcpy(made.back().get(), token, sizeof token);
        *out = made.back().get();
    }
    *length = static_cast<int32_t>(std::strlen(token));
    return startResult.load();
}

int sec_client_finalize(uint32_t* handle) {
    using namespace scripted_guard;
    ++finalizeCalls;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Wipes the blocks of every start so far, whichever handle is given, terminators included.
        for (const std::unique_ptr<char[]>& block : made) std::memset(block.get(), '#', sizeof token);
    }
    *handle = 0;
    return 0;
}

}  // extern "C"
