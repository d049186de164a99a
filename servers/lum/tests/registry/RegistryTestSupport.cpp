#include "servers/lum/tests/registry/RegistryTestSupport.h"

#include "testing/TempDir.h"
#include "base/VorException.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum_test {

// The arguments are pasted in unescaped, so they must already be valid XML text, and
// consumerAttributes must bring its own leading space.
std::string registryProfile(const std::string& name, const std::string& consumerId, const std::string& kelo,
                            const std::string& consumerAttributes, const std::string& packageName) {
    const std::string package = packageName.empty() ? "" : " packageName=\"" + packageName + "\"";
    return "<Profile><Consumer applicationName=\"" + name + "\" consumerId=\"" + consumerId + "\"" +
           consumerAttributes + "/><KELO version=\"4.0\"><ORK/>" + kelo + "</KELO><Service name=\"S\" default=\"true\"" +
           package + "><osTypes/></Service></Profile>";
}

bool canMountTmpfs() {
    if (geteuid() != 0) return false;
    testing_util::TempDir probe;
    // Being root is not enough where the mount right is withheld, so a real mount is tried.
    if (::mount("none", probe.path().c_str(), "tmpfs", 0, "size=1m") != 0) return false;
    ::umount(probe.path().c_str());
    return true;
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& path) : path_(path) {
    ::mkdir(path.c_str(), 0755);
    if (geteuid() != 0) {
        usable_ = true;
    } else if (::mount("none", path.c_str(), "tmpfs", 0, "size=4m") == 0) {
        mounted_ = true;
        usable_ = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Unmounting discards the tmpfs and its files; otherwise write permission returns, so that the
    // folder can be emptied again.
    if (mounted_)
        ::umount(path_.c_str());
    else
        ::chmod(path_.c_str(), 0755);
}

void ReadOnlyFolder::lock() {
    if (mounted_)
        ::mount("none", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m");
    else
        ::chmod(path_.c_str(), 0555);
}

int32_t RecordingOrkManager::registerConsumer(Ref<IApplication> application, int32_t) {
    ACE_CString name;
    application->getName(name);
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("registerConsumer " + std::string(name.c_str()));
    // The call is already recorded here, so a refused registration still appears in calls().
    if (failCode == 0) return 0;
    vor::setLastError(new VorErrorInfo(failCode, "test:1", "", "", vor::ArgList{name}));
    return failCode;
}

int32_t RecordingOrkManager::unregisterConsumer(Ref<IApplication> application) {
    ACE_CString name;
    application->getName(name);
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("unregisterConsumer " + std::string(name.c_str()));
    return 0;
}

int32_t RecordingOrkManager::requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) {
    ACE_CString name;
    application->getName(name);
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("requestOrk " + std::string(name.c_str()) + (context ? " with context" : " no context"));
    return 0;
}

std::vector<std::string> RecordingOrkManager::calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

}  // namespace lum_test
