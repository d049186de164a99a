#ifndef KELODEPLOY_INSTALLMODULE_H
#define KELODEPLOY_INSTALLMODULE_H

#include <ace/SString.h>

#include <cstdint>

class RepositoryAppList;

namespace deployment {

class DeployProperty;

// Modules on a host: a package archive unpacked into
// "<root>/deploy<sub-directory>/<module>" and its install command run,
// undone when a step fails; removal through the uninstall command; local
// verification of an archive. Codes as in DeployMessages.h, 0 on success;
// the errors of the command and removal steps become the thread's last error.
class InstallModule {
public:
    InstallModule();
    virtual ~InstallModule() = default;

    virtual int32_t addModule(const ACE_CString& moduleName, const ACE_CString& archivePath,
                              const ACE_CString& resourceName, const ACE_CString& subDirectory);
    // Unpacks into a fresh folder of its own under the temporary folder
    // (moduleDirectory tells which), reads the descriptor, deletes the folder.
    virtual int32_t verifyModule(const ACE_CString& moduleName, const ACE_CString& archivePath,
                                 ACE_CString& moduleDirectory);
    // Removes every module of the folder except those the keep list holds
    // (package and version, not removed); without a list, the folder too. 0.
    virtual int32_t removeAllModules(const ACE_CString& resourceName, const ACE_CString& subDirectory,
                                     const RepositoryAppList* keepList);
    // False (and the folder deleted) for an empty folder or one with ".lock".
    virtual bool isModuleInstalled(const ACE_CString& moduleName, const ACE_CString& subDirectory);
    virtual int32_t removeModule(const ACE_CString& moduleName, const ACE_CString& resourceName,
                                 const ACE_CString& subDirectory);
    // Empty when there is no root directory.
    virtual ACE_CString& getModuleDir(ACE_CString& out, const ACE_CString& moduleName,
                                      const ACE_CString& subDirectory);
    virtual const ACE_CString& getRootDir() const { return rootDir_; }
    virtual const ACE_CString& getTempDir() const { return tempDir_; }
    virtual void setRootDir(const ACE_CString& directory) { rootDir_ = directory; }
    virtual void setTempDir(const ACE_CString& directory) { tempDir_ = directory; }
    virtual ACE_CString& getTempModuleDir(ACE_CString& out, const ACE_CString& moduleName);

    int32_t copyModuleAndDecompress(const ACE_CString& archivePath, const ACE_CString& targetDirectory, bool verify);
    int32_t runInstall(const ACE_CString& moduleDirectory, DeployProperty& property);
    int32_t runUninstall(const ACE_CString& moduleDirectory, DeployProperty& property);
    bool isDirCreated() const { return dirCreated_; }

private:
    int32_t runCommand(const ACE_CString& moduleDirectory, DeployProperty& property, int section);
    void logUnpackFailure(int32_t code, const ACE_CString& moduleName, const ACE_CString& directory,
                          const ACE_CString& archivePath);

    ACE_CString rootDir_;
    ACE_CString tempDir_;
    bool dirCreated_ = false;
};

}  // namespace deployment

#endif
