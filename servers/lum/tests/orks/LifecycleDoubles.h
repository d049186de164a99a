#ifndef SERVERS_LUM_TESTS_LIFECYCLEDOUBLES_H
#define SERVERS_LUM_TESTS_LIFECYCLEDOUBLES_H

#include "servers/lum/contracts/IOrkConnection.h"
#include "servers/lum/orks/IOrkGoneCallBack.h"
#include "servers/lum/contracts/ISdkConnectionContext.h"
#include "servers/lum/orks/LumOrk.h"
#include "testing/FakeRud.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// Recording doubles of what a session-manager handle talks to (a client
// connect, the link to its manager, the registry) and helpers that build
// applications and slots for the handle tests.
namespace lum_test {

// A client connect that records its answers: "url <url>" or
// "error <message id>" (the error's arguments apart).
class RecordingContext : public ISdkConnectionContext {
public:
    void sdkReply(const ACE_CString& url) override;
    int32_t sdkReply(const IVorErrorInfo* error) override;
    std::vector<std::string> replies();
    std::vector<vor::ArgList> errorArguments();

private:
    std::mutex lock_;
    std::vector<std::string> replies_;
    std::vector<vor::ArgList> arguments_;
};

// A manager link with a pid and URL that records the requests sent through
// it ("disconnect", "ping", "shutdownApp:<client>:<application>",
// "disableApp:<client>:<application>", the other requests by name); a
// request named in failWith fails with the code.
class RecordingConnection : public IOrkConnection {
public:
    RecordingConnection(int32_t pid, const ACE_CString& url) : pid_(pid), url_(url) {}

    void disconnect() override { record("disconnect"); }
    int32_t getOrkPid() override { return pid_; }
    int32_t getOrkStartTime() override { return 0; }
    ACE_CString getOrkUrl() override { return url_; }
    int32_t getOrkVersion() override { return 1; }
    int32_t ping() override { return record("ping"); }
    int32_t recordLogLevel(const ACE_CString&, int32_t) override { return 0; }
    int32_t syncLogLevel(const ACE_CString&) override { return record("syncLogLevel"); }
    int32_t getAppInfo(IOrkCallBack*, const ACE_CString&, const ACE_CString&) override { return record("getAppInfo"); }
    int32_t disableApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t shutdownApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t propagateLogLevel(IOrkCallBack*, const ACE_CString&, const ACE_CString&, const ACE_CString&,
                              int32_t) override {
        return record("propagateLogLevel");
    }
    int32_t getSessionInfo(IOrkCallBack*, const ACE_CString&, const ACE_CString&, const ACE_CString&,
                           uint32_t) override {
        return record("getSessionInfo");
    }
    int32_t getTaskInfo(IOrkCallBack*, const ACE_CString&, const ACE_CString&, const ACE_CString&, uint32_t) override {
        return record("getTaskInfo");
    }
    int32_t terminateTask(const ACE_CString&, IOrkCallBack*, const ACE_CString&, const ACE_CString&, uint32_t,
                          const TaskIdList*, const ACE_CString&, const ACE_CString&, const ACE_CString&) override {
        return record("terminateTask");
    }
    int32_t terminateSession(const ACE_CString&, IOrkCallBack*, const ACE_CString&, const ACE_CString&, uint32_t,
                             const ACE_CString&, const ACE_CString&) override {
        return record("terminateSession");
    }
    int32_t stopSession(const ACE_CString&, IOrkCallBack*, const ACE_CString&, const ACE_CString&, uint32_t,
                        const ACE_CString&, const ACE_CString&) override {
        return record("stopSession");
    }
    int32_t resumeSession(const ACE_CString&, IOrkCallBack*, const ACE_CString&, const ACE_CString&, uint32_t,
                          const ACE_CString&, const ACE_CString&) override {
        return record("resumeSession");
    }
    int32_t modSession(const ACE_CString&, IOrkCallBack*, const ACE_CString&, const ACE_CString&, uint32_t,
                       const ACE_CString&, const ACE_CString&) override {
        return record("modSession");
    }

    std::vector<std::string> requests();
    void failWith(const std::string& request, int32_t code);

private:
    int32_t record(const std::string& request);

    const int32_t pid_;
    const ACE_CString url_;
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::map<std::string, int32_t> failures_;
};

// While it lives, every handle's link is a RecordingConnection with pid 4711
// (the first attribute when one is given) and the registered URL.
class RecordingConnectionFactory {
public:
    RecordingConnectionFactory();
    ~RecordingConnectionFactory();
    Ref<RecordingConnection> last();

private:
    std::mutex lock_;
    Ref<RecordingConnection> last_;
    Ork::ConnectionFactory previous_;
};

// The registry as a handle sees it: records orkGone and answers
// findConsumerOrk with the handle it is given (none by default).
class RecordingRegistry : public IOrkGoneCallBack {
public:
    void orkGone(const ACE_CString& orkId) override;
    bool findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) override;
    // The applications it names as holding the slots (none by default).
    std::vector<SlotHolder> slotHolders() override;
    void holdSlots(const std::vector<SlotHolder>& holders);
    // How often the slot holders were asked.
    void askSlotHolders() override;
    int asked();
    void holdConsumer(Ref<IOrk> ork);
    std::vector<std::string> gone();

private:
    std::mutex lock_;
    Ref<IOrk> holder_;
    std::vector<SlotHolder> slotHolders_;
    int asked_ = 0;
    std::vector<std::string> gone_;
};

// A profile with an ORK element of the given attributes (such as
// startUpTimeout="2") holding the given osType elements.
std::string orkProfile(const std::string& appName, const std::string& consumerId, const std::string& orkAttributes,
                       const std::string& osTypes = "<osType name=\"Linux64\" startCmd=\"/stack/bin/ork\"/>");
// An enabled application of that profile; status "enabledsaveworkload"
// gives it the save-workload flag.
Ref<IApplication> makeApplication(const std::string& name, const std::string& consumerId, const std::string& profile,
                                  bool preStart = false, const std::string& status = "enabled");
Ref<IXrmRes> makeSlot(const std::string& host, const std::string& allocId, const std::string& consumerId,
                      const std::string& osType = "Linux64");

// The traced orchestration calls that stand for the resource link's work,
// each shortened: "rud_register2", "rud_unregister", "rud_alloc",
// "rud_realloc <maximum>", "rud_release <host:slots> <mode>",
// "rud_startcontainer <host>", "rud_signalcontainer <signal>".
std::vector<std::string> linkCalls(const testing_util::FakeRud& rud, size_t from = 0);
std::string appNameOf(IOrk& ork);
// The texts of the events raised, as the event service logs them
// ("Code[S<id>]: <text>").
std::string eventLine(int32_t id, const std::vector<std::string>& texts);

}  // namespace lum_test

#endif
