#ifndef KELODEPLOY_DEPLOYPROPERTY_H
#define KELODEPLOY_DEPLOYPROPERTY_H

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <string>

namespace deployment {

// What a package descriptor ("deployment.xml") says for one host: the
// install and uninstall commands with their time-outs and success codes,
// each command's environment, and what goes on PATH.
class DeployProperty {
public:
    typedef std::map<std::string, std::string> Variables;

    DeployProperty() = default;
    virtual ~DeployProperty() = default;

    // Reads the descriptor (a missing or unreadable one counts as empty).
    void init(const ACE_CString& descriptorPath, const ACE_CString& resourceName, const ACE_CString& moduleDirectory);
    // 0, or 0xc701540f when the descriptor cannot be read as one (logged at
    // ERROR). The module directory goes in front of both commands' PATH either way.
    int parse();

    // Whether an osType of this name applies to the host (exact comparison).
    bool checkPlatform(ACE_CString name);
    void getInstallCommand(ACE_CString& command, int& timeout, ACE_CString& successCodes) const;
    void getUninstallCommand(ACE_CString& command, int& timeout, ACE_CString& successCodes) const;
    // "${name}" references in the command are replaced; the time-out text is read like atoi.
    void setInstallCommand(const ACE_CString& command, const ACE_CString& timeout, const ACE_CString& successCodes);
    void setUninstallCommand(const ACE_CString& command, const ACE_CString& timeout, const ACE_CString& successCodes);
    // section 1 install, otherwise uninstall. Without merge (the
    // descriptor's own variables) PATH sets the PATH addition and any other
    // name keeps its first value; with merge the value replaces, and a PATH
    // value gets the addition behind it.
    void addEnv(const ACE_CString& name, const ACE_CString& value, int section, bool merge);
    // Puts the section's variables into the process environment (setenv);
    // PATH gets the process's PATH, as first read, behind it.
    void setupEnvironment(int section);

    // The list: empty or "^" accepts all; a leading "^" inverts; tokens
    // split at "," are numbers or "a:b" ranges read like atoi.
    bool isCodeInCodes(const ACE_CString& codes, int32_t code);
    bool isCodeInToken(const ACE_CString& token, int32_t code);

    const Variables& getInstallEnv() const { return installEnv_; }
    const Variables& getUninstallEnv() const { return uninstallEnv_; }
    const ACE_CString& getPathAddition() const { return pathAddition_; }

private:
    struct Command {
        ACE_CString line;
        int timeout = 0;
        ACE_CString successCodes;
    };
    static void setCommand(Command& command, const ACE_CString& line, const ACE_CString& timeout,
                           const ACE_CString& successCodes);

    ACE_CString descriptor_;
    ACE_CString resourceName_;
    ACE_CString pathAddition_;
    ACE_CString moduleDirectory_;
    ACE_CString initialPath_;
    Variables installEnv_;
    Variables uninstallEnv_;
    Variables setVariables_;
    Command install_;
    Command uninstall_;
};

}  // namespace deployment

#endif
