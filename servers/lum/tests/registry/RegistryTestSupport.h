#ifndef SERVERS_LUM_TESTS_REGISTRYTESTSUPPORT_H
#define SERVERS_LUM_TESTS_REGISTRYTESTSUPPORT_H

#include "servers/lum/contracts/IOrkManager.h"

#include <mutex>
#include <string>
#include <vector>

// Helpers of the registry's tests: profiles, a folder whose files cannot be
// removed, and a session-manager registry that records what it is asked.
namespace lum_test {

// A profile the model accepts: the consumer, then `kelo` inside KELO; its
// one service names the package when one is given.
std::string registryProfile(const std::string& name, const std::string& consumerId, const std::string& kelo = "",
                            const std::string& consumerAttributes = "", const std::string& packageName = "");

// A folder whose entries cannot be removed or added once locked, also for
// root: a tmpfs mount remounted read-only when the test may mount, else the
// folder's write permission taken away (which root ignores: usable() is
// false then).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool usable() const { return usable_; }
    void lock();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool mounted_ = false;
    bool usable_ = false;
};

// True when the test may mount a tmpfs (root with the mount right).
bool canMountTmpfs();

class RecordingOrkManager : public IOrkManager {
public:
    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override { return 0; }
    int32_t recover() override { return 0; }
    int32_t unregisterApp(const ACE_CString&, const VorData&, bool) override { return 0; }
    // "registerConsumer <name>"; fails with failCode when it is set.
    int32_t registerConsumer(Ref<IApplication> application, int32_t) override;
    // "unregisterConsumer <name>".
    int32_t unregisterConsumer(Ref<IApplication> application) override;
    // "requestOrk <name> <with context|no context>".
    int32_t requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) override;
    Ref<IOrk> findOrk(const ACE_CString&) override { return Ref<IOrk>(); }
    int32_t removeAppPersist(Ref<IOrk>) override { return 0; }

    std::vector<std::string> calls();
    int32_t failCode = 0;

private:
    std::mutex lock_;
    std::vector<std::string> calls_;
};

}  // namespace lum_test

#endif
