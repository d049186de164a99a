#ifndef SERVERS_ORK_TEPCONNECTIONMANAGER_H
#define SERVERS_ORK_TEPCONNECTIONMANAGER_H

#include <ace/SString.h>

#include <cstdint>
#include <mutex>

// The session manager's side of its instance managers: their listener and
// their connections. This form keeps the listen URL only; no instance
// manager can connect yet, so there is no listener and no address.
class TepConnectionManager {
public:
    // Made on first use and kept until the process ends.
    static TepConnectionManager* instance();

    bool init(const ACE_CString& listenUrl);
    void startup();
    // The listener's address; empty while there is no listener.
    ACE_CString getListenAddr();
    void clean();

private:
    TepConnectionManager() = default;

    std::mutex lock_;
    ACE_CString listenUrl_;
};

#endif
