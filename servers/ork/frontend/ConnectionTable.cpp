/*
 * Keeps connections in a map in which every access takes one recursive lock and results leave as
 * counted references, so a connection stays valid for its caller after the lock is released.
 */
#include "servers/ork/frontend/ConnectionTable.h"

#include "servers/ork/frontend/Connection.h"

namespace frontend {

typedef std::lock_guard<std::recursive_mutex> Guard;

ConnectionTable* ConnectionTable::instance() {
    // Never destroyed: connections may still leave it while the process ends.
    static ConnectionTable* const table = new ConnectionTable();
    return table;
}

Ref<Connection> ConnectionTable::find(const ACE_CString& id) {
    Guard guard(lock_);
    auto found = entries_.find(id);
    return found == entries_.end() ? Ref<Connection>() : found->second;
}

int ConnectionTable::bind(const ACE_CString& id, Ref<Connection> connection) {
    Guard guard(lock_);
    // emplace leaves an existing entry untouched, so the first connection keeps the id.
    return entries_.emplace(id, connection).second ? 0 : 1;
}

Ref<Connection> ConnectionTable::remove(const ACE_CString& id) {
    Guard guard(lock_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return Ref<Connection>();
    // Copied before the erase, so the erase never drops the last reference under the lock.
    Ref<Connection> removed = found->second;
    entries_.erase(found);
    return removed;
}

size_t ConnectionTable::count() {
    Guard guard(lock_);
    return entries_.size();
}

// The action must not remove entries: the recursive lock would let it in, and erasing the current
// entry would break the loop.
void ConnectionTable::forEach(const std::function<void(Connection&)>& action) {
    Guard guard(lock_);
    for (auto& entry : entries_)
        if (entry.second) action(*entry.second);
}

}  // namespace frontend
