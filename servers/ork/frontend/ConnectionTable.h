#ifndef SERVERS_ORK_FRONTEND_CONNECTIONTABLE_H
#define SERVERS_ORK_FRONTEND_CONNECTIONTABLE_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <functional>
#include <map>
#include <mutex>

namespace frontend {

class Connection;

// The process-wide table of client connections by the id the client chose
// (compared byte for byte); an entry is its connection's main owner. Each
// operation takes the table lock by itself. Channels call in with their own
// locks held, so nothing that reaches a channel runs under the table lock:
// a removed connection comes back to the caller, to be let go outside it.
class ConnectionTable {
public:
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;
    static ConnectionTable* instance();

    // Null when absent.
    Ref<Connection> find(const ACE_CString& id);
    // 0 entered, 1 the id is present (nothing changes).
    int bind(const ACE_CString& id, Ref<Connection> connection);
    // Takes the entry out and gives it back (null when absent).
    Ref<Connection> remove(const ACE_CString& id);
    size_t count();
    // Runs the action on every connection under the table lock, in id order
    // (the broker's suspend and resume rounds, which only send).
    void forEach(const std::function<void(Connection&)>& action);

private:
    ConnectionTable() = default;

    std::recursive_mutex lock_;
    std::map<ACE_CString, Ref<Connection>> entries_;
};

}  // namespace frontend

#endif
