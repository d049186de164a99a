#ifndef CLI_R_COMMON_CLICONFIGMANAGER_H
#define CLI_R_COMMON_CLICONFIGMANAGER_H

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <cstdint>
#include <string>

// The tools' environment: KELO_HOME, KELO_LANG (catalogue language, "en"
// by default) and CRED_TTL (credential time to live, "0" by default).
class CliConfigManager {
public:
    static CliConfigManager* instance();

    // load, then the message catalogue in the configured language; the
    // catalogue's result (a tool without one uses its built-in texts).
    int32_t init();
    // Keeps each variable that is set, also an empty one.
    void load();

    const std::string& getHome() const { return home_; }
    const std::string& getLanguage() const { return language_; }
    const std::string& getCredentialTtl() const { return credentialTtl_; }

private:
    friend class ACE_Singleton<CliConfigManager, ACE_Null_Mutex>;
    CliConfigManager() = default;

    std::string home_;
    std::string language_ = "en";
    std::string credentialTtl_ = "0";
};

#endif
