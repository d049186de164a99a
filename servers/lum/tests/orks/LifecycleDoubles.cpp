#include "servers/lum/tests/orks/LifecycleDoubles.h"

#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/registry/LumApplication.h"
#include "resource/XrmResource.h"

#include <set>

namespace lum_test {

void RecordingContext::sdkReply(const ACE_CString& url) {
    std::lock_guard<std::mutex> guard(lock_);
    replies_.push_back("url " + std::string(url.c_str()));
}

int32_t RecordingContext::sdkReply(const IVorErrorInfo* error) {
    std::lock_guard<std::mutex> guard(lock_);
    replies_.push_back("error " + std::to_string(error ? vor::messageId(error->getCode()) : 0));
    arguments_.push_back(error ? error->getArguments() : vor::ArgList());
    return 0;
}

std::vector<std::string> RecordingContext::replies() {
    std::lock_guard<std::mutex> guard(lock_);
    return replies_;
}

std::vector<vor::ArgList> RecordingContext::errorArguments() {
    std::lock_guard<std::mutex> guard(lock_);
    return arguments_;
}

int32_t RecordingConnection::record(const std::string& request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    auto failure = failures_.find(request.substr(0, request.find(':')));
    if (failure == failures_.end()) return 0;
    vor::setLastError(new VorErrorInfo(failure->second, "RecordingConnection", "", "", {}));
    return failure->second;
}

int32_t RecordingConnection::disableApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) {
    return record("disableApp:" + std::string(clientId.c_str()) + ":" + appName.c_str());
}

int32_t RecordingConnection::shutdownApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) {
    return record("shutdownApp:" + std::string(clientId.c_str()) + ":" + appName.c_str());
}

std::vector<std::string> RecordingConnection::requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void RecordingConnection::failWith(const std::string& request, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    failures_[request] = code;
}

RecordingConnectionFactory::RecordingConnectionFactory() {
    previous_ = Ork::setConnectionFactory([this](IOrkRegisterServer*, const ACE_CString&, const ACE_CString& url,
                                                 int32_t, const VorStringVector& attributes) {
        const int32_t pid = attributes.empty() ? 4711 : std::atoi(attributes[0].c_str());
        Ref<RecordingConnection> connection(new RecordingConnection(pid, url));
        std::lock_guard<std::mutex> guard(lock_);
        last_ = connection;
        return Ref<IOrkConnection>(connection.get());
    });
}

RecordingConnectionFactory::~RecordingConnectionFactory() { Ork::setConnectionFactory(previous_); }

Ref<RecordingConnection> RecordingConnectionFactory::last() {
    std::lock_guard<std::mutex> guard(lock_);
    return last_;
}

void RecordingRegistry::orkGone(const ACE_CString& orkId) {
    std::lock_guard<std::mutex> guard(lock_);
    gone_.push_back(orkId.c_str());
}

bool RecordingRegistry::findConsumerOrk(const ACE_CString&, Ref<IOrk>& ork) {
    std::lock_guard<std::mutex> guard(lock_);
    ork = holder_;
    return static_cast<bool>(holder_);
}

std::vector<IOrkGoneCallBack::SlotHolder> RecordingRegistry::slotHolders() {
    std::lock_guard<std::mutex> guard(lock_);
    return slotHolders_;
}

void RecordingRegistry::holdSlots(const std::vector<SlotHolder>& holders) {
    std::lock_guard<std::mutex> guard(lock_);
    slotHolders_ = holders;
}

void RecordingRegistry::askSlotHolders() {
    std::lock_guard<std::mutex> guard(lock_);
    ++asked_;
}

int RecordingRegistry::asked() {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
}

void RecordingRegistry::holdConsumer(Ref<IOrk> ork) {
    std::lock_guard<std::mutex> guard(lock_);
    holder_ = ork;
}

std::vector<std::string> RecordingRegistry::gone() {
    std::lock_guard<std::mutex> guard(lock_);
    return gone_;
}

std::string orkProfile(const std::string& appName, const std::string& consumerId, const std::string& orkAttributes,
                       const std::string& osTypes) {
    return "<Profile version=\"4.0\"><Consumer applicationName=\"" + appName + "\" consumerId=\"" + consumerId +
           "\"/><KELO version=\"4.0\"><ORK " + orkAttributes + ">" + osTypes +
           "</ORK></KELO><Service name=\"S\"/></Profile>";
}

Ref<IApplication> makeApplication(const std::string& name, const std::string& consumerId, const std::string& profile,
                                  bool preStart, const std::string& status) {
    Ref<IApplication> application(new Application());
    application->setName(name.c_str());
    application->setConsumerId(consumerId.c_str());
    application->setAppProfile(profile.c_str());
    application->setStatus(status.c_str());
    application->setPreStartApplication(preStart);
    application->setSaveWorkload(status == "enabledsaveworkload" || status == "disabledsaveworkload");
    return application;
}

Ref<IXrmRes> makeSlot(const std::string& host, const std::string& allocId, const std::string& consumerId,
                      const std::string& osType) {
    return Ref<IXrmRes>(new XrmResource(host.c_str(), 1.0f, osType.c_str(), allocId.c_str(), consumerId.c_str()));
}

std::vector<std::string> linkCalls(const testing_util::FakeRud& rud, size_t from) {
    const std::vector<testing_util::FakeRudCall> calls = rud.calls();
    std::vector<std::string> shown;
    for (size_t i = from; i < calls.size(); ++i) {
        const testing_util::FakeRudCall& call = calls[i];
        const std::string& f = call.function;
        if (f == "rud_register2" || f == "rud_unregister" || f == "rud_alloc")
            shown.push_back(f);
        else if (f == "rud_realloc")
            shown.push_back(f + " " + call.get("maximum"));
        else if (f == "rud_release")
            shown.push_back(f + " " + call.get("host") + " " + call.get("mode"));
        else if (f == "rud_startcontainer")
            shown.push_back(f + " " + call.get("host"));
        else if (f == "rud_signalcontainer")
            shown.push_back(f + " " + call.get("signal"));
    }
    return shown;
}

std::string appNameOf(IOrk& ork) {
    ACE_CString name;
    ork.getAppName(name);
    return name.c_str();
}

std::string eventLine(int32_t id, const std::vector<std::string>& texts) {
    return "Code[S" + std::to_string(id) + "]: " + text(id, texts);
}

}  // namespace lum_test
