#include "CLI_R/kelodeploy/DeployCommands.h"

#include "interfaces/repository/AppDeploymentClient.h"
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/InstallModule.h"
#include "base/KeloI18n.h"
#include "servers/repositoryService/keloDeployLib/RepositoryLocator.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelodeploy_cli {

namespace {

using RepositoryServiceStub::RepositoryService;

const int32_t FIRST_TOOL_CODE = static_cast<int32_t>(0xc701540bu);
const int32_t LAST_TOOL_CODE = static_cast<int32_t>(0xc7015419u);

int fail(const std::string& reason) {
    std::cerr << "kelodeploy: " << reason << std::endl;
    return FAILED;
}

// "0x... <catalogue text>" of a code and the arguments of its error, when there is one.
std::string describe(int32_t code, const IVorErrorInfo* error) {
    const ACE_CString text =
        deployment::catalogueText(code & 0xffffff, error ? error->getArguments() : vor::ArgList());
    return hexCode(code) + " " + text.c_str();
}

std::string describe(const IVorErrorInfo& error) { return describe(error.getCode(), &error); }

// The host states the host-side form reports.
const int32_t DOWNLOADING = 5;
const int32_t RUNNING = 6;
const int32_t INSTALLED = 7;
const int32_t UNINSTALLED = 8;
const int32_t HOST_ERROR = 9;

// The host-side form's connection: it reports the host's progress, and a
// final state before it closes (a connection that breaks after a report
// marks the host as failed).
struct HostReport {
    explicit HostReport(const DeployCommandLine& line) : line(line) {}
    ~HostReport() { client->destroy(); }
    void state(int32_t value) {
        if (client->setPackageStatus(line.name, line.host, value) != 0)
            std::cerr << "kelodeploy: the state " << value << " of host " << line.host << " was not taken" << std::endl;
    }
    void failed(int32_t code) {
        if (client->setPackageStatus(line.name, line.host, HOST_ERROR, code, {line.name}) != 0)
            std::cerr << "kelodeploy: the failure on host " << line.host << " was not taken" << std::endl;
    }

    const DeployCommandLine& line;
    AppDeploymentStub::AppDeploymentClient* client = new AppDeploymentStub::AppDeploymentClient();
};

// The repository client, given up at the end of the scope.
struct Client {
    RepositoryService* client = new RepositoryService();
    ~Client() { client->destroy(); }
};

// The host-wide "deploy" lock the instance managers share: an flock on
// $KELO_HOME/deploy/.deploy.mutex, freed by the kernel when this process ends.
class DeployMutex {
public:
    explicit DeployMutex(const std::string& home) {
        if (home.empty()) return;
        ::mkdir((home + "/deploy").c_str(), 0775);
        fd_ = ::open((home + "/deploy/.deploy.mutex").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DeployMutex() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// The module's file in a folder of this run's own under the temporary folder.
class FetchedFile {
public:
    ~FetchedFile() {
        if (folder_.length() > 0) deployutils::deleteDir(folder_, ACE_CString());
    }
    bool write(const ACE_CString& fileName, const ACE_Message_Block* data, std::string& reason) {
        const ACE_CString name = deployutils::parseOutFile(fileName.c_str());
        if (name.length() == 0 || name == "." || name == ".." || name.find('/') != ACE_CString::npos) {
            reason = std::string("the repository sent the file name \"") + fileName.c_str() + "\"";
            return false;
        }
        ACE_CString temp = deployutils::getTempDir();
        if (temp.length() == 0) temp = "./";
        std::string pattern = std::string(temp.c_str()) + "kelodeploy-download.XXXXXX";
        if (!::mkdtemp(&pattern[0])) {
            reason = "cannot make a folder under " + std::string(temp.c_str());
            return false;
        }
        folder_ = pattern.c_str();
        path_ = folder_ + "/" + name;
        if (deployutils::createFile(path_, data) != 0) {
            reason = std::string("cannot write ") + path_.c_str();
            return false;
        }
        return true;
    }
    const ACE_CString& path() const { return path_; }

private:
    ACE_CString folder_;
    ACE_CString path_;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string hexCode(int32_t code) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08x", static_cast<unsigned>(code));
    return number;
}

int exitStatusOf(int32_t code) {
    if (code == 0) return 0;
    if (code >= FIRST_TOOL_CODE && code <= LAST_TOOL_CODE) return 255 - (code - FIRST_TOOL_CODE);
    return FAILED;
}

int shutdownRepository() {
    const ACE_CString address = kelodeploy::locateRepositoryService();
    if (address.length() == 0) return fail("the repository service BAX_DEPLOY is not registered");
    Client stop;
    if (stop.client->connect(address, true, 0) != 0)
        return fail(std::string("the repository service does not answer at ") + address.c_str());
    stop.client->shutdownBAX();
    // The version exchange makes sure the stop request went out before the
    // connection closes; the service may end before it answers.
    corvCDRMarshal::Owned<VorVersion> kelo, ank;
    int32_t flag = 0;
    std::unique_ptr<IVorErrorInfo> ignored(stop.client->getBAXVersion(VorVersion(), VorVersion(), 0, kelo, ank, flag, 10));
    return 0;
}

int downloadModule(const DeployCommandLine& line) {
    const ACE_CString moduleName = (line.name + ".v" + line.version).c_str();
    ACE_CString subDirectory;
    if (!line.consumerId.empty())
        subDirectory = (line.consumerId[0] == '/' ? line.consumerId : "/" + line.consumerId).c_str();
    deployment::InstallModule module;
    if (module.getRootDir().length() == 0) {
        std::cerr << "kelodeploy: KELO_HOME is not set or does not name an existing folder" << std::endl;
        return exitStatusOf(deployment::NO_MODULE_DIR);
    }
    const DeployMutex mutex(module.getRootDir().c_str());
    if (module.isModuleInstalled(moduleName, subDirectory)) return 0;

    const ACE_CString address = kelodeploy::locateRepositoryService();
    if (address.length() == 0) return fail("the repository service BAX_DEPLOY is not registered");
    Client repository;
    if (repository.client->connect(address, true, 0) != 0)
        return fail(std::string("the repository service does not answer at ") + address.c_str());
    ACE_CString answeredToken, answeredUser;
    std::unique_ptr<IVorErrorInfo> refused(repository.client->logon(
        environment("ANK_SERVICE_CREDENTIAL").c_str(), line.consumerId.c_str(), answeredToken, answeredUser, 0));
    if (refused) return fail("the log-on was refused: " + describe(*refused));
    ACE_CString packageName, moduleFileName;
    corvCDRMarshal::Owned<ACE_Message_Block> data;
    corvCDRMarshal::Owned<RepositoryAppList> applications;
    std::unique_ptr<IVorErrorInfo> missing(repository.client->getModule(line.name.c_str(), line.version.c_str(),
                                                                         line.consumerId.c_str(), packageName,
                                                                         moduleFileName, data, applications, 0));
    if (missing) return fail("module " + line.name + " version " + line.version + " cannot be had: " + describe(*missing));
    if (!data) return fail("the repository sent no data for module " + line.name);
    FetchedFile file;
    std::string reason;
    if (!file.write(moduleFileName, data.get(), reason)) return fail(reason);
    const int32_t code = module.addModule(moduleName, file.path(), line.resource.c_str(), subDirectory);
    if (code != 0) {
        std::cerr << "kelodeploy: installing " << moduleName.c_str() << " failed with " << hexCode(code) << " "
                  << deployment::catalogueText(code & 0xffffff, {moduleName}).c_str() << std::endl;
    }
    return exitStatusOf(code);
}

int downloadForHost(const DeployCommandLine& line) {
    deployment::InstallModule module;
    if (module.getRootDir().length() == 0) {
        std::cerr << "kelodeploy: KELO_HOME is not set or does not name an existing folder" << std::endl;
        return exitStatusOf(deployment::NO_MODULE_DIR);
    }
    const DeployMutex mutex(module.getRootDir().c_str());
    const ACE_CString address = kelodeploy::locateRepositoryService();
    if (address.length() == 0) return fail("the repository service BAX_DEPLOY is not registered");
    HostReport report(line);
    if (report.client->connect(address.c_str()) != 0)
        return fail(std::string("the repository service does not answer at ") + address.c_str());
    if (int32_t refused = report.client->logon(environment("ANK_SERVICE_CREDENTIAL"), ""))
        return fail("the log-on was refused: " + describe(refused, report.client->lastError()));
    report.state(DOWNLOADING);

    const ACE_CString moduleName = line.name.c_str();
    int32_t code = 0;
    if (line.uninstall) {
        if (module.isModuleInstalled(moduleName, "")) code = module.removeModule(moduleName, line.resource.c_str(), "");
    } else {
        std::string reportedName, fileName, data;
        if (int32_t missing = report.client->getPackage(line.name, line.resource, reportedName, fileName, data)) {
            const std::string reason = describe(missing, report.client->lastError());
            report.failed(missing);
            return fail("package " + line.name + " of type " + line.resource + " cannot be had: " + reason);
        }
        report.state(RUNNING);
        ACE_Message_Block block(data.size() + 1);
        block.copy(data.data(), data.size());
        FetchedFile file;
        std::string reason;
        if (!file.write(fileName.c_str(), &block, reason)) {
            report.failed(deployment::GENERAL_FAILURE);
            return fail(reason);
        }
        // A package installed before is replaced by the one the repository holds now.
        if (module.isModuleInstalled(moduleName, "")) module.removeModule(moduleName, line.resource.c_str(), "");
        code = module.addModule(moduleName, file.path(), line.resource.c_str(), "");
    }
    if (code != 0) {
        report.failed(code);
        std::cerr << "kelodeploy: " << (line.uninstall ? "removing " : "installing ") << line.name << " failed with "
                  << describe(code, nullptr) << std::endl;
        return exitStatusOf(code);
    }
    report.state(line.uninstall ? UNINSTALLED : INSTALLED);
    return 0;
}

}  // namespace kelodeploy_cli
