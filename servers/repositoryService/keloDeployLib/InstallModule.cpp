#include "servers/repositoryService/keloDeployLib/InstallModule.h"

#include "servers/repositoryService/keloDeployLib/DeployLock.h"
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/DeployProperty.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "servers/repositoryService/keloDeployLib/RunTask.h"
#include "servers/repositoryService/keloDeployLib/Uncompress.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "base/VorLogger.h"

#include <dirent.h>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace deployment {

namespace {

const char* const INSTALL_MODULE_UNIT = "DplInstallModule";
const char* const DESCRIPTOR = "deployment.xml";
const int DEFAULT_TIMEOUT = 600;

VOR_LOGGER(installModuleLogger, "CLI.dpl.download.InstallModule")

// The folder with exactly one "/" before the name.
ACE_CString join(const ACE_CString& folder, const ACE_CString& name) {
    if (folder.length() > 0 && folder[folder.length() - 1] == '/') return folder + name;
    return folder + "/" + name;
}

bool exists(const ACE_CString& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// An exception that escaped a step becomes the thread's last error.
template <class Body>
int32_t keepingErrors(long line, Body body) {
    try {
        return body();
    } catch (VorException* e) {
        return vor::storeCaught(e);
    } catch (const std::exception& e) {
        vor::setLastError(new VorErrorInfo(STD_EXCEPTION, vor::location(INSTALL_MODULE_UNIT, line), "", e.what(), {}));
        return STD_EXCEPTION;
    } catch (...) {
        vor::setLastError(new VorErrorInfo(UNKNOWN_EXCEPTION, vor::location(INSTALL_MODULE_UNIT, line), "", "", {}));
        return UNKNOWN_EXCEPTION;
    }
}

// "app1.v0" -> "app1" and "0"; a name without a usable "." is whole, version "0".
void splitModuleName(const std::string& entry, std::string& name, std::string& version) {
    const size_t dot = entry.rfind('.');
    if (dot == std::string::npos || dot + 2 >= entry.size()) {
        name = entry;
        version = "0";
        return;
    }
    name = entry.substr(0, dot);
    version = entry.substr(dot + 2);
}

}  // namespace

InstallModule::InstallModule() {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::InstallModule()");
    deployutils::setToolsPath();
    rootDir_ = deployutils::getRootDir();
    tempDir_ = deployutils::getTempDir();
}

ACE_CString& InstallModule::getModuleDir(ACE_CString& out, const ACE_CString& moduleName,
                                         const ACE_CString& subDirectory) {
    out = rootDir_.length() == 0 ? ACE_CString() : rootDir_ + "/deploy" + subDirectory + "/" + moduleName;
    return out;
}

ACE_CString& InstallModule::getTempModuleDir(ACE_CString& out, const ACE_CString& moduleName) {
    out = join(tempDir_.length() > 0 ? tempDir_ : ACE_CString("."), moduleName);
    return out;
}

bool InstallModule::isModuleInstalled(const ACE_CString& moduleName, const ACE_CString& subDirectory) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::isModuleInstalled()");
    ACE_CString directory;
    if (getModuleDir(directory, moduleName, subDirectory).length() == 0) return false;
    if (deployutils::isDirEmpty(directory)) {
        deployutils::deleteDir(directory, ACE_CString());
        return false;
    }
    const ACE_CString lock = DeployLock::path(directory);
    if (exists(lock)) {
        deployutils::deleteDir(directory, lock);
        return false;
    }
    return true;
}

int32_t InstallModule::copyModuleAndDecompress(const ACE_CString& archivePath, const ACE_CString& targetDirectory,
                                               bool verify) {
    static const char* const scope = "InstallModule::copyModuleAndDecompress()";
    VorTraceDebugger trace(installModuleLogger(), scope);
    if (deployutils::parseOutFile(archivePath.c_str()).length() == 0) return GENERAL_FAILURE;
    int32_t created = -1;
    if (targetDirectory.length() > 0) {
        deployutils::assertPath(deployutils::parseOutDir(targetDirectory.c_str()), true);
        created = deployutils::assertPath(targetDirectory, false);
        if (created == deployutils::DEPLOY_NOTHING_TO_DO) return MODULE_DIR_EXISTS;
    }
    if (created != 0) {
        LOG4CXX_DEBUG(installModuleLogger(), scope << ": Failed to create the application directory: " << targetDirectory.c_str()
                                      << ". Error code was " << lastSystemError().c_str());
        return verify ? VERIFY_DIR_NOT_CREATED : MODULE_DIR_NOT_CREATED;
    }
    ::chmod(targetDirectory.c_str(), 0775);
    dirCreated_ = true;
    DeployLock lock(targetDirectory);
    Uncompress uncompress;
    const int32_t extracted = uncompress.extract(archivePath, targetDirectory);
    if (extracted < 0) {
        LOG4CXX_DEBUG(installModuleLogger(), scope << ": Failed to uncompress: " << archivePath.c_str());
        return UNPACK_FAILED;
    }
    LOG4CXX_DEBUG(installModuleLogger(), scope << ": Uncompress returned: " << extracted);
    return 0;
}

void InstallModule::logUnpackFailure(int32_t code, const ACE_CString& moduleName, const ACE_CString& directory,
                                     const ACE_CString& archivePath) {
    if (code == MODULE_DIR_EXISTS)
        logCatalogue(installModuleLogger(), 87007, {moduleName, directory});
    else if (code == UNPACK_FAILED)
        logCatalogue(installModuleLogger(), 87009, {archivePath, lastSystemError()});
    else
        logCatalogue(installModuleLogger(), 87012, {archivePath, lastSystemError()});
}

int32_t InstallModule::addModule(const ACE_CString& moduleName, const ACE_CString& archivePath,
                                 const ACE_CString& resourceName, const ACE_CString& subDirectory) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::addModule()");
    ACE_CString directory;
    if (getModuleDir(directory, moduleName, subDirectory).length() == 0) return NO_MODULE_DIR;
    // A marker left behind: a previous attempt did not finish.
    if (exists(DeployLock::path(directory))) removeModule(moduleName, resourceName, subDirectory);
    int32_t result;
    if (archivePath.length() == 0) {
        logCatalogue(installModuleLogger(), 87012, {archivePath, lastSystemError()});
        result = GENERAL_FAILURE;
    } else {
        result = copyModuleAndDecompress(archivePath, directory, false);
        if (result < 0) {
            logUnpackFailure(result, moduleName, directory, archivePath);
        } else {
            DeployLock lock(directory);
            DeployProperty property;
            property.init(join(directory, DESCRIPTOR), resourceName, directory);
            result = property.parse();
            if (result >= 0) {
                result = runInstall(directory, property);
                if (result != 0) {
                    // The install's error stays the one the caller sees.
                    IVorErrorInfo* installError = vor::takeLastError();
                    runUninstall(directory, property);
                    vor::setLastError(installError);
                }
            }
        }
    }
    if (result == 0) return 0;
    if (directory.length() > 0 && dirCreated_) deployutils::deleteDir(directory, ACE_CString());
    return result;
}

int32_t InstallModule::verifyModule(const ACE_CString& moduleName, const ACE_CString& archivePath,
                                    ACE_CString& moduleDirectory) {
    static const char* const scope = "InstallModule::verifyModule()";
    VorTraceDebugger trace(installModuleLogger(), scope);
    // A folder of this call's own: a fixed name under the shared temporary
    // folder would let two verifications delete each other's files, and
    // another user could plant a link there.
    std::string pattern(join(tempDir_.length() > 0 ? tempDir_ : ACE_CString("."), "kelodeploy-verify.XXXXXX").c_str());
    moduleDirectory = "";
    if (!::mkdtemp(&pattern[0])) {
        LOG4CXX_DEBUG(installModuleLogger(), scope << ": Failed to create the application directory: " << pattern
                                      << ". Error code was " << lastSystemError().c_str());
        return VERIFY_DIR_NOT_CREATED;
    }
    const ACE_CString folder(pattern.c_str());
    moduleDirectory = join(folder, moduleName);
    int32_t result;
    if (archivePath.length() == 0) {
        logCatalogue(installModuleLogger(), 87012, {archivePath, lastSystemError()});
        result = GENERAL_FAILURE;
    } else {
        result = copyModuleAndDecompress(archivePath, moduleDirectory, true);
        if (result < 0) {
            logUnpackFailure(result, moduleName, moduleDirectory, archivePath);
        } else {
            DeployLock lock(moduleDirectory);
            DeployProperty property;
            property.init(join(moduleDirectory, DESCRIPTOR), "", "");
            result = property.parse();
            if (result >= 0) {
                ACE_CString command, codes;
                int timeout = 0;
                property.getInstallCommand(command, timeout, codes);
                if (command.length() > 0)
                    LOG4CXX_DEBUG(installModuleLogger(), scope << ":  Install command found: " << command.c_str()
                                                  << ", Success codes: " << codes.c_str() << ", timeout: " << timeout);
                property.getUninstallCommand(command, timeout, codes);
                if (command.length() > 0)
                    LOG4CXX_DEBUG(installModuleLogger(), scope << ":  Uninstall command found: " << command.c_str()
                                                  << ", Success codes: " << codes.c_str() << ", timeout: " << timeout);
            }
        }
    }
    deployutils::deleteDir(folder, ACE_CString());
    return result;
}

int32_t InstallModule::removeModule(const ACE_CString& moduleName, const ACE_CString& resourceName,
                                    const ACE_CString& subDirectory) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::removeModule()");
    ACE_CString directory;
    if (getModuleDir(directory, moduleName, subDirectory).length() == 0) {
        logCatalogue(installModuleLogger(), 87021, {directory});
        return NO_ROOT_DIR;
    }
    return keepingErrors(__LINE__, [&]() -> int32_t {
        DeployProperty property;
        property.init(join(directory, DESCRIPTOR), resourceName, directory);
        property.parse();
        int32_t result = runUninstall(directory, property);
        const int32_t deleted = deployutils::deleteDir(directory, ACE_CString());
        if (deleted < 0) {
            const ACE_CString reason = lastSystemError();
            result = deleted;
            logCatalogue(installModuleLogger(), 87013, {directory, reason});
            raise(REMOVE_DIR_FAILED, INSTALL_MODULE_UNIT, __LINE__, {directory, reason});
        }
        return result;
    });
}

int32_t InstallModule::removeAllModules(const ACE_CString& resourceName, const ACE_CString& subDirectory,
                                        const RepositoryAppList* keepList) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::removeAllModules()");
    if (rootDir_.length() == 0) return 0;
    const ACE_CString folder = rootDir_ + "/deploy" + subDirectory;
    std::vector<std::string> entries;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") entries.push_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& entry : entries) {
        if (keepList) {
            std::string name, version;
            splitModuleName(entry, name, version);
            if (keepList->hasEntry(name.c_str(), version.c_str())) continue;
        }
        removeModule(entry.c_str(), resourceName, subDirectory);
    }
    if (!keepList) deployutils::deleteDir(folder, ACE_CString());
    return 0;
}

int32_t InstallModule::runInstall(const ACE_CString& moduleDirectory, DeployProperty& property) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::runInstall()");
    return runCommand(moduleDirectory, property, 1);
}

int32_t InstallModule::runUninstall(const ACE_CString& moduleDirectory, DeployProperty& property) {
    VorTraceDebugger trace(installModuleLogger(), "InstallModule::runUninstall()");
    return runCommand(moduleDirectory, property, 0);
}

int32_t InstallModule::runCommand(const ACE_CString& moduleDirectory, DeployProperty& property, int section) {
    const bool install = section == 1;
    const char* const scope = install ? "InstallModule::runInstall()" : "InstallModule::runUninstall()";
    const char* const kind = install ? "install" : "uninstall";
    ACE_CString command, codes;
    int timeout = 0;
    if (install)
        property.getInstallCommand(command, timeout, codes);
    else
        property.getUninstallCommand(command, timeout, codes);
    if (command.length() == 0) {
        LOG4CXX_DEBUG(installModuleLogger(), scope << ": No " << kind << " command specified");
        return 0;
    }
    LOG4CXX_INFO(installModuleLogger(), scope << ": " << (install ? "Install" : "Uninstall") << " command: " << command.c_str()
                                 << ". Timeout is: " << timeout << ". The success codes are: " << codes.c_str());
    return keepingErrors(__LINE__, [&]() -> int32_t {
        const int effective = timeout > 0 ? timeout : DEFAULT_TIMEOUT;
        RunTask task(false);
        task.setWorkingDirectory(moduleDirectory);
        property.setupEnvironment(section);
        const int ran = task.execBlock(command, effective, true);
        if (ran == 1) {
            const vor::ArgList arguments{command, decimal(effective)};
            logCatalogue(installModuleLogger(), install ? 87015 : 87018, arguments);
            raise(install ? INSTALL_TIMED_OUT_ERROR : UNINSTALL_TIMED_OUT_ERROR, INSTALL_MODULE_UNIT, __LINE__, arguments);
            return install ? INSTALL_TIMED_OUT : GENERAL_FAILURE;
        }
        if (ran != 0) {
            logCatalogue(installModuleLogger(), install ? 87016 : 87019, {command});
            raise(install ? INSTALL_NOT_STARTED_ERROR : UNINSTALL_NOT_STARTED_ERROR, INSTALL_MODULE_UNIT, __LINE__, {command});
            return install ? INSTALL_NOT_STARTED : GENERAL_FAILURE;
        }
        const int32_t exitCode = task.getExitCode();
        if (property.isCodeInCodes(codes, exitCode)) {
            LOG4CXX_DEBUG(installModuleLogger(), scope << ": Ran " << kind << " command sucessfully: " << command.c_str()
                                          << ". Exit code was " << exitCode);
            return 0;
        }
        const vor::ArgList arguments{command, decimal(exitCode)};
        logCatalogue(installModuleLogger(), install ? 87017 : 87020, arguments);
        raise(install ? INSTALL_EXIT_CODE_ERROR : UNINSTALL_EXIT_CODE_ERROR, INSTALL_MODULE_UNIT, __LINE__, arguments);
        return install ? INSTALL_EXIT_CODE : GENERAL_FAILURE;
    });
}

}  // namespace deployment
