#ifndef ANK_RUD_CLIENT_FIXTURE_H
#define ANK_RUD_CLIENT_FIXTURE_H

// What the orchestration client's tests share: host names on loopback
// addresses through a hosts file, handles opened on a fake daemon, bodies
// encoded with the library's own codecs, and callbacks that record what
// they were given.

#include "ank/install/hux/rud/tests/RudXdrTestUtil.h"
#include "testing/rudkd_fake/RudkdFake.h"
#include "ank/install/hux/rud/rud_handle.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rud_test {

// Once per process: "rudma", "rudmb", "rudmc" resolve to 127.0.0.11 .. 13
// and "rudlocal" to 127.0.0.1; the client's log goes to standard error.
void useTestHosts();

// A handle on the fake through rud_openlist; null when the open failed.
RudHandle* openOn(const testing_util::RudkdFake& fake, int readTimeout = 5, const std::string& masterList = "");

// A body encoded by the function, as hexadecimal for the fake's script.
std::string bodyHex(const std::function<bool(XDR*, PacketHeader*)>& encode, int version = 5);

// One request of the opcode sent straight through rud_callDaemon_; its
// result, with the reply header.
int callRaw(RudHandle* handle, int opCode, PacketHeader* reply);

// What the callbacks were called with, in order: "0:<alloc id>",
// "1:<alloc id>/<host>=<slots>,...", "2:<container>=<state>",
// "3:<host>=<state>", "4", "5", "6:<error>".
class CallbackLog {
public:
    CallbackLog();
    ~CallbackLog();
    RudCallbacks* table() { return &table_; }
    std::vector<std::string> entries() const;
    // True once count entries are there.
    bool waitFor(size_t count, int timeoutMs = 20000) const;
    void add(const std::string& entry);

private:
    RudCallbacks table_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> entries_;
};

}  // namespace rud_test

#endif
