#ifndef INTERFACES_REPOSITORYSERVICESTUB_H
#define INTERFACES_REPOSITORYSERVICESTUB_H

#include "interfaces/repository/IRepository.h"
#include "interfaces/repository/IRepositoryResp.h"

#include <ace/Auto_Event.h>
#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tranzo {
class Channel;
class ChannelConnector;
class IODriver;
class Stub;
}  // namespace tranzo

// The repository client: connects to the repository service at a messaging
// URL and turns each IRepository request into a blocking call that waits for
// its IRepositoryResp answer.
namespace RepositoryServiceStub {

// The process's one IO driver for repository clients (one proactor thread,
// the default driver), made on first use and deleted at process exit. Every
// connect completion and answer of every client runs on its thread.
class RepositoryClientRouter {
public:
    static RepositoryClientRouter* instance();
    // Null when the driver could not be made.
    tranzo::IODriver* getIODriver() const { return driver_.get(); }

private:
    RepositoryClientRouter();
    std::unique_ptr<tranzo::IODriver> driver_;
};

// One connection to the repository service, carrying one call at a time
// (no two threads may call it at once). Counted: the creator holds the first
// reference and gives it up with destroy(), which also disconnects.
//
// Every request call returns an error object the caller owns, or null when
// the repository answered with success; none throws. A repository failure is
// its own error object, with the out values its answer carried. The client's
// own failures: 0x87014c1d [url] when the request was not sent or not
// answered in time, 0xd0014c1e [method or "", code] when the messaging layer
// reported a failure. After a time-out or such a failure the client
// disconnects, so a late answer is never taken for a later call's: every
// later call fails at once with 0x87014c1d.
//
// Time-outs are seconds. A request's timeout 0 means the client's request
// time-out, a negative one 2147483647.
class RepositoryService : public IRepositoryResp::CallCompletionImp {
public:
    // Not connected; time-outs 300, then BAX_CONNECTION_TIMEOUT and
    // BAX_REQUEST_TIMEOUT through initTimeouts.
    RepositoryService();

    // Above 0 sets (a connection time-out of 15 is stored as 16), below 0
    // makes 2147483647, 0 keeps; DEBUG lines for each one not 0.
    void initTimeouts(int32_t connectionTimeout, int32_t requestTimeout);
    // 0 when connected, -1 otherwise (logged at DEBUG). The first attempt
    // waits connectionTimeout when singleAttempt and it is above 0, else 15
    // seconds; without singleAttempt a failed first attempt is followed by
    // one of the stored connection time-out.
    int connect(const ACE_CString& url, bool singleAttempt, int32_t connectionTimeout);
    void disconnect(bool cancelPending);

    IVorErrorInfo* addModule(const ACE_CString& packageName, const ACE_CString& moduleFileName,
                             const ACE_Message_Block* moduleData, int32_t partFlag, ACE_CString& version,
                             int32_t timeout);
    IVorErrorInfo* removeModule(const ACE_CString& packageName, int32_t timeout);
    IVorErrorInfo* getModule(const ACE_CString& packageName, const ACE_CString& version, const ACE_CString& consumerId,
                             ACE_CString& outPackageName, ACE_CString& outModuleFileName,
                             corvCDRMarshal::Owned<ACE_Message_Block>& moduleData,
                             corvCDRMarshal::Owned<RepositoryAppList>& applicationList, int32_t timeout);
    // A null list with no error: the repository sent none (or it did not read whole).
    IVorErrorInfo* getModuleList(corvCDRMarshal::Owned<RepositoryAppList>& applicationList, int32_t timeout);
    IVorErrorInfo* linkModuleApplication(const ACE_CString& applicationName, const ACE_CString& packageName,
                                         int32_t linkFlag, int32_t timeout);
    IVorErrorInfo* logon(const ACE_CString& token, const ACE_CString& consumerId, ACE_CString& responseToken,
                         ACE_CString& responseUser, int32_t timeout);
    IVorErrorInfo* getBAXVersion(const VorVersion& keloVersion, const VorVersion& ankVersion, int32_t versionFlag,
                                 corvCDRMarshal::Owned<VorVersion>& outKeloVersion,
                                 corvCDRMarshal::Owned<VorVersion>& outAnkVersion, int32_t& outVersionFlag,
                                 int32_t timeout);
    // Asks the repository to stop, only when connected at the first attempt;
    // no answer is awaited. Always 0.
    int shutdownBAX();
    // Disconnects with cancelling and gives up one reference.
    int destroy() override;

    // The messaging layer's completion: a received answer runs its handler;
    // a failure (error != 0 or no call) becomes the call failure, logged at
    // ERROR, and wakes the waiting call.
    void complete(int32_t error, tranzo::Call* call) override;

    int32_t getConnectionTimeout() const { return connectionTimeout_; }
    int32_t getRequestTimeout() const { return requestTimeout_; }
    bool isQuickConnect() const { return quickConnect_; }
    bool isConnected() const;

protected:
    ~RepositoryService() override;

    void addModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> version) override;
    void removeModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override;
    void getModuleListResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                           corvCDRMarshal::Owned<RepositoryAppList> applicationList) override;
    void getModuleResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> packageName,
                       corvCDRMarshal::Owned<ACE_CString> moduleFileName,
                       corvCDRMarshal::Owned<ACE_Message_Block> moduleData,
                       corvCDRMarshal::Owned<RepositoryAppList> applicationList) override;
    void linkModuleApplicationResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override;
    void logonResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> responseToken,
                   corvCDRMarshal::Owned<ACE_CString> responseUser) override;
    void getBAXVersionResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<VorVersion> keloVersion,
                           corvCDRMarshal::Owned<VorVersion> ankVersion, ACE_CDR::Long versionFlag) override;

private:
    // What the last answer delivered; one set per client.
    struct Answer {
        corvCDRMarshal::Owned<IVorErrorInfo> error;
        corvCDRMarshal::Owned<IVorErrorInfo> callFailure;
        corvCDRMarshal::Owned<ACE_CString> version;
        corvCDRMarshal::Owned<ACE_CString> packageName;
        corvCDRMarshal::Owned<ACE_CString> moduleFileName;
        corvCDRMarshal::Owned<ACE_CString> responseToken;
        corvCDRMarshal::Owned<ACE_CString> responseUser;
        corvCDRMarshal::Owned<ACE_Message_Block> moduleData;
        corvCDRMarshal::Owned<RepositoryAppList> applicationList;
        corvCDRMarshal::Owned<VorVersion> keloVersion;
        corvCDRMarshal::Owned<VorVersion> ankVersion;
        int32_t versionFlag = 0;
        // Set by the answer's handler: a channel lost after it (the service
        // answered, then ended) must not turn the answered call into a failure.
        bool answered = false;
    };

    // Sends through the typed sender and waits; the answer moves to 'answer'.
    template <class Send>
    IVorErrorInfo* request(const char* scope, int32_t timeout, Send send, Answer& answer);
    // Stores what a handler received and wakes the waiting call.
    template <class Fill>
    void answered(Fill fill);

    ACE_CString url_;
    bool quickConnect_ = true;
    // Set once the stop word went out: the service then closes the connection as asked.
    std::atomic<bool> stopSent_{false};
    int32_t requestTimeout_ = 300;
    int32_t connectionTimeout_ = 300;
    ACE_Auto_Event answerEvent_;
    mutable std::recursive_mutex partsLock_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::ChannelConnector* connector_ = nullptr;
    IRepositoryProxy* proxy_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    IRepositoryClient* client_ = nullptr;
    std::mutex answerLock_;
    Answer answer_;
    // The method last sent, under answerLock_: a lost channel fails the call
    // in flight without naming it.
    ACE_CString sentMethod_;
};

}  // namespace RepositoryServiceStub

#endif
