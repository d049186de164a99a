/*
 * Keeps the sessions in one map behind one mutex; open, find and anyLive sweep out expired entries
 * before they touch it, so no timer is needed.
 */
#include "CLI_R/keloconsole/ConsoleSessions.h"

#include <openssl/rand.h>

#include <cstdio>

namespace console {

namespace {
const int ID_BYTES = 32;
}

std::string ConsoleSessions::open(const std::string& user, const Identity& identity) {
    unsigned char bytes[ID_BYTES];
    // A failed draw returns before the map is touched, so no session is stored under the empty id.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    std::string id;
    for (const unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        id += hex;
    }
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(lock_);
    dropExpired(now);
    sessions_[id] = Session{user, identity, now + lifetime_};
    return id;
}

bool ConsoleSessions::find(const std::string& id, Session& session) {
    std::lock_guard<std::mutex> guard(lock_);
    dropExpired(Clock::now());
    const auto found = sessions_.find(id);
    if (found == sessions_.end()) return false;
    // Copied under the lock, so the caller's session outlives a later close or sweep.
    session = found->second;
    return true;
}

bool ConsoleSessions::anyLive(Session& session) {
    std::lock_guard<std::mutex> guard(lock_);
    dropExpired(Clock::now());
    const Session* latest = nullptr;
    for (const auto& entry : sessions_)
        if (!latest || entry.second.expires > latest->expires) latest = &entry.second;
    if (latest) session = *latest;
    return latest != nullptr;
}

void ConsoleSessions::close(const std::string& id) {
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.erase(id);
}

// The caller must already hold lock_, which is not recursive. With a lifetime of 60 seconds, a
// session opened at second 0 is gone at second 60.
void ConsoleSessions::dropExpired(Clock::time_point now) {
    for (auto entry = sessions_.begin(); entry != sessions_.end();)
        entry = entry->second.expires <= now ? sessions_.erase(entry) : std::next(entry);
}

}  // namespace console
