#ifndef PLATFORM_CONSOLE_CONSOLESESSIONS_H
#define PLATFORM_CONSOLE_CONSOLESESSIONS_H

#include "CLI_R/keloconsole/DirectorClient.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace console {

// The logged-on browsers: a random session id (what the cookie holds) maps
// to the user and their identity (the director's credential), kept in
// memory only and dropped when it expires or the user logs off.
class ConsoleSessions {
public:
    using Clock = std::chrono::steady_clock;

    struct Session {
        std::string user;
        Identity identity;
        Clock::time_point expires;
    };

    explicit ConsoleSessions(std::chrono::seconds lifetime) : lifetime_(lifetime) {}

    // A new session's id (32 random bytes, hex); empty when the system's
    // random source fails.
    std::string open(const std::string& user, const Identity& identity);
    // The session of the id when it exists and has not expired.
    bool find(const std::string& id, Session& session);
    void close(const std::string& id);
    // A session that has not expired, the one that lasts longest; false
    // when no one is logged on.
    bool anyLive(Session& session);

    std::chrono::seconds lifetime() const { return lifetime_; }

private:
    void dropExpired(Clock::time_point now);

    const std::chrono::seconds lifetime_;
    std::mutex lock_;
    std::map<std::string, Session> sessions_;
};

}  // namespace console

#endif
