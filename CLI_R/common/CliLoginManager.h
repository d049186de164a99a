#ifndef CLI_R_COMMON_CLILOGINMANAGER_H
#define CLI_R_COMMON_CLILOGINMANAGER_H

#include "security/VorSecurityClient.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <string>
#include <termios.h>

// The tools' security client: the user name and password come from -u and
// -x, else from prompts on the terminal (the password without echo) when
// the security library asks for them; the saved credential is used only
// when neither was given.
class CliLoginManager : public VorSecurityClient {
public:
    static CliLoginManager* instance();

    int32_t provideUserName(std::string& value) override;
    int32_t provideItem2(std::string& value) override;
    int32_t providePassword(std::string& value) override;
    int32_t provideCredentialTtl(std::string& value) override;
    using VorSecurityClient::initialize;
    // 0, or the base's negative result.
    int32_t initialize(bool useSavedCredential) override;

    void setUserName(const std::string& user) { loginUser_ = user; }
    void setPassword(const std::string& password) { loginPassword_ = password; }
    // A value stored before initialize keeps CRED_TTL's out.
    void setCredentialTtl(const std::string& ttl) { loginTtl_ = ttl; }
    void setNoSecurity(bool noSecurity) { noSecurity_ = noSecurity; }
    const std::string& getLoginUser() const { return loginUser_; }
    const std::string& getLoginPassword() const { return loginPassword_; }

private:
    friend class ACE_Singleton<CliLoginManager, ACE_Null_Mutex>;
    CliLoginManager() = default;

    // The prompt goes to the terminal even when standard output is redirected.
    static std::string promptEcho(const std::string& prompt);
    static std::string promptNoEcho(const std::string& prompt);
    // Switches the terminal's echo of standard input; the previous mode.
    static struct termios setEcho(bool on);
    static void restoreConsoleMode(const struct termios& mode);
    static std::string readLine();

    std::string loginUser_;
    std::string loginPassword_;
    std::string loginTtl_;
    bool noSecurity_ = false;
    // A saved credential is held: the library's questions get empty answers.
    bool savedCredentialLoaded_ = false;
};

#endif
