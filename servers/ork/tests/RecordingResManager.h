#ifndef SERVERS_ORK_TESTS_RECORDINGRESMANAGER_H
#define SERVERS_ORK_TESTS_RECORDINGRESMANAGER_H

// An orchestration client that records what the resource managers ask of
// it, answers as the test says, and talks to no orchestration layer.
// Installed with ARM::setResourceManager for the life of the object.

#include "servers/ork/arm/ARM.h"
#include "resource/OrkRUDResManager.h"
#include "base/VorException.h"
#include "resource/XrmResource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orktest {

class RecordingResManager : public RUDResManager {
public:
    // One start request as it arrived.
    struct Start {
        std::string commandLine;
        std::vector<std::string> environment;
        std::string runAs;
        std::string workDir;
        std::string host;
        std::thread::id thread;
    };

    RecordingResManager() { ARM::setResourceManager(this); }
    ~RecordingResManager() override { ARM::setResourceManager(nullptr); }

    // Keeps the consumer while it is registered, as the orchestration client does.
    int32_t registerConsumer(Ref<IResourceConsumer> consumer, const ACE_CString& consumerId,
                             const ACE_CString& description, uint32_t interval, int32_t value, bool useValue) override {
        if (registerCode == 0) {
            std::lock_guard<std::mutex> guard(lock_);
            consumers_[text(consumerId)] = consumer;
        }
        record("registerConsumer(" + text(consumerId) + ", \"" + text(description) + "\", " +
               std::to_string(interval) + ", " + std::to_string(value) + ", " + std::to_string(useValue) + ")");
        return answer(registerCode);
    }
    int32_t unregisterConsumer(const ACE_CString& consumerId) override {
        record("unregisterConsumer(" + text(consumerId) + ")");
        std::lock_guard<std::mutex> guard(lock_);
        consumers_.erase(text(consumerId));
        return 0;
    }
    int32_t getAllocactedList(const ACE_CString& consumerId, std::vector<Ref<IXrmRes>>& resources, bool& allocated,
                              bool) override {
        record("getAllocactedList(" + text(consumerId) + ")");
        std::lock_guard<std::mutex> guard(lock_);
        resources = held;
        allocated = hasAllocation;
        return 0;
    }
    int32_t getResources(const ACE_CString& consumer, uint32_t minRes, uint32_t maxRes, const ACE_CString& resReq,
                         const ACE_CString& resGrp, const ACE_CString& resType, int32_t option) override {
        record("getResources(" + text(consumer) + ", " + std::to_string(minRes) + ", " + std::to_string(maxRes) +
               ", " + text(resReq) + ", " + text(resGrp) + ", " + text(resType) + ", " + std::to_string(option) + ")");
        return answer(getResourcesCode);
    }
    int32_t modify(const ACE_CString& consumerId, uint32_t maxRes) override {
        record("modify(" + text(consumerId) + ", " + std::to_string(maxRes) + ")");
        return 0;
    }
    int32_t release(Ref<IXrmRes> resource) override {
        record("release(" + host(resource) + ")");
        return 0;
    }
    int32_t replace(Ref<IXrmRes> resource, bool block, Ref<IResReleaseCallback> callback) override {
        record("replace(" + host(resource) + ", " + std::to_string(block) + ", " + (callback ? "sender" : "none") +
               ")");
        if (callback) callback->onRelease(releaseStatus);
        return 0;
    }
    int32_t provisionAs(const ACE_CString& command, const std::vector<ACE_CString>& environment,
                        const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> resource) override {
        Start start{text(command), {}, text(runAs), text(workDir), host(resource), std::this_thread::get_id()};
        for (const ACE_CString& entry : environment) start.environment.push_back(text(entry));
        {
            std::lock_guard<std::mutex> guard(lock_);
            starts.push_back(start);
        }
        record("provisionAs(" + host(resource) + ")");
        if (orchestrated_) return RUDResManager::provisionAs(command, environment, runAs, workDir, resource);
        return answer(provisionCode);
    }
    // From now on the starts go through the orchestration client's handle
    // (registered for the consumer by the test) to the hosts' agents.
    void startThrough(const ACE_CString& consumerId, rud_handle* handle) {
        storeConsumerState(consumerId, Ref<RUDConsumer>(new RUDConsumer(Ref<IResourceConsumer>(), handle, nullptr,
                                                                         nullptr, nullptr)));
        orchestrated_ = true;
    }
    // The hosts of groupHosts for any group.
    int32_t getHostGroupInfo(const ACE_CString&, std::vector<ACE_CString>& hosts) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::string& host : groupHosts) hosts.push_back(host.c_str());
        return 0;
    }
    int32_t signalContainer(Ref<IXrmRes> resource, int32_t signal) override {
        record("signalContainer(" + host(resource) + ", " + std::to_string(signal) + ")");
        return 0;
    }
    // Not recorded: asked every few seconds while an instance manager starts.
    int32_t containerEnded(const Ref<IXrmRes>&, int32_t& exitStatus) override {
        exitStatus = containerExit;
        return containerExit < 0 ? 0 : 1;
    }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // The calls without the policy's changes of the wanted count, which its
    // own thread makes whenever it runs.
    std::vector<std::string> leasingCalls() {
        std::vector<std::string> found;
        for (const std::string& call : calls())
            if (call.compare(0, 7, "modify(") != 0) found.push_back(call);
        return found;
    }
    // The calls made on the calling thread.
    std::vector<std::string> callsOnThisThread() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> found;
        for (size_t i = 0; i < calls_.size(); ++i)
            if (threads_[i] == std::this_thread::get_id()) found.push_back(calls_[i]);
        return found;
    }
    // The calls whose text begins with the prefix.
    std::vector<std::string> callsOf(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : calls())
            if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
        return found;
    }
    bool waitFor(const std::string& prefix, size_t count = 1, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            size_t n = 0;
            for (const std::string& call : calls_) n += call.compare(0, prefix.size(), prefix) == 0;
            return n >= count;
        });
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.clear();
        threads_.clear();
        starts.clear();
    }
    std::vector<Start> started() {
        std::lock_guard<std::mutex> guard(lock_);
        return starts;
    }

    // Answers: 0, or the code raised with the thread's last error set.
    int32_t registerCode = 0;
    int32_t getResourcesCode = 0;
    int32_t provisionCode = 0;
    // A started container's exit status once it has ended; -1 while it runs.
    std::atomic<int32_t> containerExit{-1};
    // What getAllocactedList hands over.
    std::vector<Ref<IXrmRes>> held;
    bool hasAllocation = false;
    // What getHostGroupInfo names.
    std::vector<std::string> groupHosts;
    // What a replace tells its release callback.
    int32_t releaseStatus = 0;

private:
    static std::string text(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }
    static std::string host(const Ref<IXrmRes>& resource) { return resource ? text(resource->getName()) : "null"; }
    void record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }
    static int32_t answer(int32_t code) {
        if (code < 0) vor::setLastError(new VorErrorInfo(code, "test:1", "", "refused", {}));
        return code;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
    std::map<std::string, Ref<IResourceConsumer>> consumers_;
    std::vector<Start> starts;
    std::atomic<bool> orchestrated_{false};
};

// A slot on the host with the OS type.
inline Ref<IXrmRes> slotOn(const char* host, const char* osType = "Linux64") {
    return Ref<IXrmRes>(new XrmResource(host, 1.0f, osType, "alloc1", "/c1"));
}

}  // namespace orktest

#endif
