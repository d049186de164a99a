#ifndef CLI_R_COMMON_CLICONNECTMANAGER_H
#define CLI_R_COMMON_CLICONNECTMANAGER_H

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <string>

// Finds the director's administration endpoint once per process: the
// orchestration layer's "LUM_ADMIN" entry, else KELO_LUM_URL (host:port),
// as "http://host:port".
class CliConnectManager {
public:
    static CliConnectManager* instance();

    // Fills an empty endpoint; errors 50003 (no orchestration handle) and
    // 50134 (no endpoint at all).
    void init(std::string& endpoint);
    // The process-wide endpoint text.
    std::string& endpoint() { return endpoint_; }

private:
    friend class ACE_Singleton<CliConnectManager, ACE_Null_Mutex>;
    CliConnectManager() = default;

    std::string endpoint_;
};

#endif
