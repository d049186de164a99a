#include "CLI_R/kelodeploy/PackageCommands.h"

#include "CLI_R/common/CliConfigManager.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliUtil.h"
#include "CLI_R/kelodeploy/ApplicationVersions.h"
#include "CLI_R/kelodeploy/DeployCommands.h"
#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "servers/repositoryService/keloDeployLib/PackageVersions.h"
#include "servers/repositoryService/keloDeployLib/RepositoryLocator.h"
#include "base/VorException.h"
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kelodeploy_cli {

namespace {

struct FreeError {
    void operator()(DeployErrorInfo* error) const { deploy_freeErrorInfo(error); }
};
using ErrorRecord = std::unique_ptr<DeployErrorInfo, FreeError>;

int fail(const std::string& what, int32_t code, const std::string& message) {
    std::cerr << "kelodeploy: " << what << ": " << hexCode(code) << " " << message << std::endl;
    return toolExitStatus(code);
}

int fail(const std::string& what, const DeployErrorInfo& error) {
    return fail(what, error.code, error.message ? error.message : "");
}

// The user's token: -u and -x, else the saved log-on, else the prompts.
// Nothing of it is written anywhere.
int32_t logonToken(const DeployCommandLine& line, std::string& token, std::string& reason) {
    CliConfigManager::instance()->init();
    CliLoginManager& login = *CliLoginManager::instance();
    if (!line.user.empty()) login.setUserName(line.user);
    if (!line.password.empty()) login.setPassword(line.password);
    int32_t result = login.initialize(true);
    if (result >= 0) result = login.start(token);
    if (result >= 0) return 0;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    reason = error ? CliUtil::formatMessage(error->getCode() & 0xffffff, error->getArguments(), "") : "";
    return error ? error->getCode() : result;
}

// An open repository session, closed at the end of the scope.
class Session {
public:
    ~Session() {
        if (id_) deploy_close(id_);
    }
    // 0, or the exit status of the failure (said on standard error).
    int open(const DeployCommandLine& line, const std::string& consumerId) {
        if (kelodeploy::locateRepositoryService().length() == 0) {
            std::cerr << "kelodeploy: the repository service BAX_DEPLOY is not registered" << std::endl;
            return toolExitStatus(kelodeploy::NO_CONNECTION);
        }
        std::string token, reason;
        if (int32_t refused = logonToken(line, token, reason)) return fail("no log-on token", refused, reason);
        char* responseToken = nullptr;
        char* userName = nullptr;
        DeployErrorInfo* error = nullptr;
        id_ = deploy_open(token.c_str(), consumerId.c_str(), 0, &responseToken, &userName, &error);
        deploy_freeChar(responseToken);
        deploy_freeChar(userName);
        const ErrorRecord owned(error);
        if (!id_) {
            if (owned) return fail("the log-on to the repository service failed", *owned);
            return fail("the log-on to the repository service failed", -1, "");
        }
        return 0;
    }
    int id() const { return id_; }

private:
    int id_ = 0;
};

std::string versionOf(const std::vector<kelodeploy::PackageVersion>& versions, const std::string& consumerId,
                      const std::string& package) {
    for (const kelodeploy::PackageVersion& entry : versions)
        if (entry.packageName == package && (consumerId.empty() || entry.consumerId == consumerId))
            return entry.version;
    return "";
}

std::string timeText(int seconds) {
    const std::time_t time = seconds;
    std::tm local{};
    if (seconds < 0 || !::localtime_r(&time, &local)) return "-";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int addPackage(const DeployCommandLine& line) {
    Session session;
    if (int status = session.open(line, line.consumerId)) return status;
    if (DeployErrorInfo* error = deploy_addPackage(session.id(), line.name.c_str(), line.packageFile.c_str(), 0))
        return fail("package " + line.name + " was not added", *ErrorRecord(error));
    std::vector<kelodeploy::PackageVersion> versions;
    if (DeployErrorInfo* error = kelodeploy::getPackageVersions(session.id(), 0, versions))
        return fail("package " + line.name + " was added, but its version cannot be read", *ErrorRecord(error));
    std::cout << "Package " << line.name << " added for consumer " << line.consumerId << ": version "
              << versionOf(versions, "", line.name) << "." << std::endl;
    return 0;
}

struct FreeList {
    void operator()(DeployPackageInfo** list) const { deploy_freePackageInfo(list); }
};

// "<application>:<version>" for each registered application of the
// package's consumer whose profile names the package.
std::string versionsInUse(const std::vector<ApplicationVersion>& uses, const std::string& consumerId,
                          const std::string& package) {
    std::string text;
    for (const ApplicationVersion& use : uses)
        if (use.consumerId == consumerId && use.packageName == package)
            text += (text.empty() ? "" : ",") + use.application + ":" + use.version;
    return text.empty() ? "-" : text;
}

void printTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::ostringstream text;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i + 1 < row.size())
                text << std::left << std::setw(static_cast<int>(widths[i] + 2)) << row[i];
            else
                text << row[i];
        }
        std::cout << text.str() << "\n";
    }
    std::cout.flush();
}

// On standard error, so that a script reading the table meets only its
// rows: the repository keeps one version of each package, and which
// application still uses an older one.
void printVersionNotes(const std::vector<ApplicationVersion>& uses,
                       const std::vector<kelodeploy::PackageVersion>& kept) {
    for (const ApplicationVersion& use : uses) {
        std::string keptVersion;
        for (const kelodeploy::PackageVersion& entry : kept)
            if (entry.consumerId == use.consumerId && entry.packageName == use.packageName) keptVersion = entry.version;
        if (keptVersion == use.version) continue;
        std::cerr << "Application " << use.application << " uses version " << use.version << " of package "
                  << use.packageName << ", which the repository no longer keeps"
                  << (keptVersion.empty() ? "" : " (it keeps version " + keptVersion + "; register the application "
                                                 "again to use it)")
                  << "." << std::endl;
    }
    std::cerr << "The repository keeps only the last version added of each package: older versions are not kept."
              << std::endl;
}

int listPackages(const DeployCommandLine& line) {
    // "/" stands for every consumer the user may see.
    const std::string consumerId = line.consumerId.empty() ? "/" : line.consumerId;
    Session session;
    if (int status = session.open(line, consumerId)) return status;
    DeployPackageInfo** raw = nullptr;
    if (DeployErrorInfo* error = deploy_getPackageList(session.id(), nullptr, 0, &raw))
        return fail("the packages cannot be listed", *ErrorRecord(error));
    const std::unique_ptr<DeployPackageInfo*, FreeList> list(raw);
    std::vector<kelodeploy::PackageVersion> versions;
    if (DeployErrorInfo* error = kelodeploy::getPackageVersions(session.id(), 0, versions))
        return fail("the package versions cannot be read", *ErrorRecord(error));
    // The director's view: without it the table is still shown, its IN USE
    // column "?", and the run fails.
    std::vector<ApplicationVersion> uses;
    std::string reason;
    const int32_t unread = readApplicationVersions(line.consumerId, uses, reason);

    std::vector<std::vector<std::string>> rows = {
        {"CONSUMER", "PACKAGE", "VERSION", "FILE", "SIZE", "ADDED", "APPLICATIONS", "IN USE"}};
    for (DeployPackageInfo** entry = list.get(); entry && *entry; ++entry) {
        const DeployPackageInfo& package = **entry;
        std::string applications;
        for (char** name = package.applications; name && *name; ++name)
            applications += (applications.empty() ? "" : ",") + std::string(*name);
        const std::string consumer = package.consumerId ? package.consumerId : "";
        const std::string name = package.packageName ? package.packageName : "";
        rows.push_back({consumer.empty() ? "-" : consumer, name, versionOf(versions, consumer, name),
                        package.moduleName ? package.moduleName : "", std::to_string(package.moduleSize),
                        timeText(package.createTime), applications.empty() ? "-" : applications,
                        unread ? "?" : versionsInUse(uses, consumer, name)});
    }
    printTable(rows);
    if (unread) return fail("the versions the applications use cannot be read from the director", unread, reason);
    printVersionNotes(uses, versions);
    return 0;
}

int removePackage(const DeployCommandLine& line) {
    Session session;
    if (int status = session.open(line, line.consumerId)) return status;
    if (DeployErrorInfo* error = deploy_removePackage(session.id(), line.name.c_str(), 0))
        return fail("package " + line.name + " was not removed", *ErrorRecord(error));
    std::cout << "Package " << line.name << " removed from consumer " << line.consumerId << "." << std::endl;
    return 0;
}

int linkPackage(const DeployCommandLine& line) {
    Session session;
    if (int status = session.open(line, line.consumerId)) return status;
    if (DeployErrorInfo* error =
            deploy_linkPackageApplication(session.id(), line.application.c_str(), line.name.c_str(), 1, 0))
        return fail("package " + line.name + " was not linked to application " + line.application,
                    *ErrorRecord(error));
    std::cout << "Package " << line.name << " linked to application " << line.application << "." << std::endl;
    return 0;
}

int verifyPackage(const DeployCommandLine& line) {
    if (DeployErrorInfo* error = deploy_verifyPackage(0, line.packageFile.c_str()))
        return fail("the package file " + line.packageFile + " was refused", *ErrorRecord(error));
    std::cout << "The package file " << line.packageFile << " is a valid package." << std::endl;
    return 0;
}

}  // namespace

int toolExitStatus(int32_t code) {
    const int status = code & 0xff;
    return status == 0 ? 1 : status;
}

int runPackageCommand(const DeployCommandLine& line) {
    if (line.command == "add") return addPackage(line);
    if (line.command == "list") return listPackages(line);
    if (line.command == "remove") return removePackage(line);
    if (line.command == "link") return linkPackage(line);
    return verifyPackage(line);
}

}  // namespace kelodeploy_cli
