#ifndef PLATFORM_CONSOLE_DIRECTORCLIENT_H
#define PLATFORM_CONSOLE_DIRECTORCLIENT_H

#include "CLI_R/keloconsole/DirectorRecords.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VorSecurityClient;

namespace console {

// A logged-on user as the security library knows them: the client that holds
// the director's credential (never the password) and makes each request's
// token from it.
using Identity = std::shared_ptr<VorSecurityClient>;

// The console's calls to the director's administration service, the same
// client calls the command-line tools make. A log-on trades the user name
// and password for the director's credential; every later call carries a
// token made from it. Each call answers true, or false with the director's
// reason (or why it could not be reached) in `error`.
class DirectorClient {
public:
    // endpoint: "http://host:port" (or https, see AdminTls.h) of the administration service.
    explicit DirectorClient(const std::string& endpoint) : endpoint_(endpoint) {}

    // The authenticate operation; the credential lives ttlSeconds.
    bool authenticate(const std::string& user, const std::string& password, int ttlSeconds, Identity& identity,
                      std::string& error);
    bool applications(const Identity& identity, std::vector<ApplicationRow>& rows, std::string& error);
    bool sessions(const Identity& identity, const std::string& application, std::vector<SessionRow>& rows,
                  std::string& error);
    bool tasks(const Identity& identity, const std::string& application, uint32_t session, std::vector<TaskRow>& rows,
               std::string& error);
    // The session's tasks that run now.
    bool runningTasks(const Identity& identity, const std::string& application, uint32_t session,
                      std::vector<TaskRow>& rows, std::string& error);

    const std::string& endpoint() const { return endpoint_; }

private:
    bool tasksIn(const Identity& identity, const std::string& application, uint32_t session,
                 const std::string& filter, std::vector<TaskRow>& rows, std::string& error);
    // A fresh token of the identity for one request ("" when none can be made).
    std::string tokenOf(const Identity& identity);

    std::string endpoint_;
    // The security library's client side is not known to be thread-safe.
    std::mutex securityLock_;
};

// The administration service's address as the tools find it (the
// orchestration layer's "LUM_ADMIN" entry, else KELO_LUM_URL); empty when
// neither gives one.
std::string directorEndpoint();

}  // namespace console

#endif
