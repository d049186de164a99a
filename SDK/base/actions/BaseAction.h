#ifndef SDK_BASE_BASEACTION_H
#define SDK_BASE_BASEACTION_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IAction.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "base/VorErrorInfo.h"
#include "SDK/base/core/WaitHandle.h"

#include <atomic>
#include <log4cxx/logger.h>

#include <string>
#include <string_view>

namespace kelo {

// The common base of every client action: name, context, handler, wait
// handle, state, time-out, the last send failure, the physical connection,
// the fail-fast flag, the failure the submitter is given and the proxy. A
// concrete action adds the typed sender of the interface it calls and the
// receiving side of the one that answers it; each holds one reference of
// the action's messaging count, and the API count's end (destroy) gives both
// back, so the action is deleted once the messaging layer lets go too.
// Succeeded and failed are final: an action serves one request only.
// The API call time-out (API_CALL_TIMEOUT) as the seconds of an action's
// wait; no limit (and anything beyond a signed 32-bit count) is -1.
int32_t apiCallTimeout();
// The action time-out (API_ACTION_TIMEOUT), the same way: what every action
// waits for its answer unless it takes another time-out. Before the API is
// initialised there is no configuration, and no limit.
int32_t apiActionTimeout();

// The argument of message 20080 for a request or fetch that a lost
// connection held longer than the wait limit.
std::string lostConnectionText(const std::string& request);

// Waits on the action's wait handle for the action's time-out. A wait that
// runs out raises 0x86004E7C with the catalogue text of message 20092 naming
// the action (the request the peer did not answer), logged at ERROR.
void waitForAnswer(IAction* action, IWaitHandle* waitHandle, const log4cxx::LoggerPtr& logger);

// A part an action cannot work without: a missing one is a logged
// assertion and then 0x86004E99 with the description, so that no step of
// the action works on what is not there. required gives the part back.
void requirePart(bool present, const char* description, const char* unit, long line);
template <class Part>
Part* required(Part* part, const char* description, const char* unit, long line) {
    requirePart(part != nullptr, description, unit, line);
    return part;
}

class BaseAction : public BaseObjectRoot, public IAction, public IReconnectSync {
public:
    int32_t QueryInterface(const char* iid, void** out) override;

    std::string getName() override;
    const std::string& getContext() override;
    void setHandler(IActionHandler* handler) override;
    IActionHandler* getHandler() override;
    void setWaitHandle(IWaitHandle* waitHandle) override;
    IWaitHandle* getWaitHandle() override;
    int32_t getState() override;
    void setState(int32_t state) override;
    // Logs the stored failure at ERROR and raises it; without one, an
    // assertion report and 0x86004E36 (message 20022 with the name).
    [[noreturn]] void throwLastException() override;
    void setLastException(IException* exception) override;
    void getLastException(IException** out) override;
    int32_t getTimeoutInSeconds() override;
    void setTimeoutInSeconds(int32_t seconds) override;
    IPhysicalConnection* getPhysicalConnection() override;
    tranzo::Proxy* getProxy() override;
    void setProxy(tranzo::Proxy* proxy) override;
    void setShouldFailOnAnyError(bool fail) override;
    bool getShouldFailOnAnyError() override;
    // State 8 (disconnected); with the fail-fast flag the action fails at
    // once, otherwise when it is still disconnected after the wait limit
    // (DisconnectedWaitLimit). A succeeded or failed action stays as it
    // ended: its submitter may not have cancelled it yet, and it must not be
    // sent again.
    void disconnectSensed() override;

    // Sends the request again when the action was disconnected (never one
    // that succeeded or failed). The reconnecting object has given the new
    // proxy through setProxy before.
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // Fails the action with 0x86004E70 (message 20080 with the action's
    // name, "Client disconnected from system" without the catalogue) and
    // wakes its waiter.
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // Its connection has been lost longer than the wait limit: a
    // disconnected action fails with 0x86004E70 and the limit named, and its
    // waiter wakes; any other stays as it is.
    void waitLimitPassed();
    // For a request whose submitter does not wait: no wait handle is made
    // until getWaitHandle asks for one, and one asked for after the action
    // signalled its completion comes signalled. Set before the action is
    // submitted; a task sent without waiting is seldom waited for later.
    void makeWaitHandleOnDemand() { waitHandleOnDemand_ = true; }
    // What a waiter of such an action waits on: null when its completion has
    // been signalled already (nothing to wait for), otherwise its handle,
    // made now when there is none yet.
    InterfaceSmartPtr<IWaitHandle> handleToWaitOn();

protected:
    // Whether an answer's context text is this action's, compared by length
    // and octets as the session's table of pending actions found it.
    bool isOwnContext(const ACE_CString* context) {
        return context && getContext() == std::string_view(context->c_str(), context->length());
    }
    // An empty context gives a fresh UUID text.
    // The name is a text that lives as long as the process (a literal): an
    // action is made for every task, and its name is only read.
    BaseAction(const char* name, IPhysicalConnection* connection, const std::string& context);
    ~BaseAction() override;

    // The API count's end: gives back the messaging references.
    void destroy() override;
    // Drops the typed sender's and the receiving side's references.
    virtual void releaseMessagingReference() = 0;
    // Binds the action's typed sender to the proxy (null unbinds it).
    virtual void bindSender(tranzo::Proxy* proxy) = 0;
    // setProxy without its lock: for a concrete action's constructor, where
    // no other thread reaches the action yet (and for setProxy, which holds it).
    void bindProxy(tranzo::Proxy* proxy);
    // The same for a constructor that made its typed sender on the proxy
    // already: holds it without binding the sender again (which takes the
    // sender's lock).
    void holdProxy(tranzo::Proxy* proxy) { holdProxyLocked(proxy); }

    // In order: the state, the handler's cancel, preComplete, the waiter's
    // signal, postComplete; no lock is held across the steps.
    void completeWith(int32_t state, bool signal);
    // Run by completeWith before the waiter wakes and after; nothing by default.
    virtual void preComplete() {}
    virtual void postComplete() {}
    // The failure of the code (catalogue text of its message id with the
    // non-empty params, else the fallback with a WARN line) becomes the
    // last exception and the action completes as failed.
    void fatalError(int32_t code, const char* fallback, const char* unit, long line, const std::string& param0 = "",
                    const std::string& param1 = "", const std::string& param2 = "");
    void fatalErrorImpl(int32_t code, const std::string& text, const char* unit, long line);
    // A request that could not be handed to the messaging layer:
    // 0x86004E40, " ... error dispatching <name>()".
    void handleDispatchError(const char* unit, long line);
    // An answer the action does not expect: 0x86004E72 with the callback's
    // name and the action's name as the catalogue's arguments when named is
    // set, none otherwise.
    void failUnexpected(const char* callback, bool named, const char* fallback = NOT_EXPECTED_TEXT);
    // Where an answer of the action's interface that it does not handle
    // goes; an action fails it by its own table (failUnexpected). Left
    // alone, the answer is logged and dropped.
    virtual void answerNotExpected(const char* callback);
    static constexpr const char* NOT_EXPECTED_TEXT = " ... this feature not implemented in this action";
    // An answer the action marks as not supported yet: 0x86004E38 without
    // arguments.
    void failNotYetImplemented();

    // The typed sender's result of a request: kept by setLastCommError, then
    // validateConnection. A request that could not be encoded (-100) fails
    // at once even without the fail-fast flag: no reconnection can send it,
    // and its submitter may wait without limit.
    void requestSent(int32_t result);
    // A non-zero send result; 0 leaves the last failure in place.
    void setLastCommError(int32_t code);
    int32_t getLastCommError();
    // After a send failure a fail-fast action fails at once.
    void validateConnection();
    // The messaging layer's word on a send: an executing action counts as
    // sent; then validateConnection and the failure is kept (so it fails a
    // fail-fast action at its next check). Never throws (it runs on a
    // messaging thread: a failure stays with the action's state).
    void sendCompleted(int32_t error);
    // The text must be a 36-character UUID text; 0x86004E3E otherwise.
    // Only the constructor sets it: the context never changes afterwards.
    void setContext(const std::string& context);
    // The default answers to the session manager's suspend and resume: traced only.
    void suspend();
    void resume();
    // A peer's failure answer: its error record as the last exception, then
    // the action completes as failed.
    void failWithPeerError(const IVorErrorInfo* errorInfo, const char* unit, long line);

    const log4cxx::LoggerPtr& actionLogger() const { return logger_; }
    // The state for a caller that holds the object lock already.
    int32_t stateLocked() const { return state_; }
    void setStateLocked(int32_t state) { state_ = state; }

private:
    // Releases the held proxy; holdProxyLocked then holds the given one (counted).
    // The caller holds the object lock: setProxy takes it once for both.
    void releaseProxyLocked();
    void holdProxyLocked(tranzo::Proxy* proxy);
    // A send failed and the action fails fast.
    bool failsFast() const;
    // A wait limit ran out: an action still disconnected by the same loss
    // (by any, for 0) fails as waitLimitPassed says.
    void waitedTooLong(uint32_t loss);

    // Under the object lock: a new wait handle for an action that makes it
    // on demand, signalled already when its completion was.
    InterfaceSmartPtr<IWaitHandle> waitHandleMadeLocked();
    // The completion signals an action that makes its handle on demand: the
    // handle made so far, for the caller to signal, or none, and then one
    // made later comes signalled.
    InterfaceSmartPtr<IWaitHandle> signalledOnDemand();

    const char* const name_;
    std::string context_;
    // The named logger, kept for the life of the process by its table:
    // held by reference, not shared, as every action of a name counts on it.
    const log4cxx::LoggerPtr& logger_;
    InterfaceSmartPtr<IActionHandler> handler_;
    InterfaceSmartPtr<IWaitHandle> waitHandle_;
    // Changed under the object lock, read without it: a waiter asks for
    // them after every wait, and a lone read needs no lock to be whole.
    // Only the send's completion changes the state without the lock, from
    // executing to sent by compare-and-swap: a locked step that reads the
    // state and then sets it ends as it would have before or after it.
    std::atomic<int32_t> state_{ACTION_CREATED};
    std::atomic<int32_t> timeoutInSeconds_{TIMEOUT_INFINITE};
    // The fail-fast check reads these two without the lock, once for every
    // send and its completion: a kept failure is never cleared, so a check
    // that finds one and then the flag saw both at the flag's read.
    std::atomic<int32_t> lastCommError_{0};
    // The losses of the connection this action has seen.
    uint32_t losses_ = 0;
    InterfaceSmartPtr<IPhysicalConnection> connection_;
    std::atomic<bool> shouldFailOnAnyError_{false};
    // Set before the action is shared, then only read.
    bool waitHandleOnDemand_ = false;
    // Under the object lock: completion was signalled with no handle made yet.
    bool signalledWithoutHandle_ = false;
    InterfaceSmartPtr<IException> lastException_;
    tranzo::Proxy* proxy_ = nullptr;
};

// Cancels the action on the handler when the scope ends, on every path, so
// that an action never stays pending after the operation that made it.
class ActionCancelGuard {
public:
    ActionCancelGuard(IAction* action, IActionHandler* handler) : action_(action), handler_(handler) {}
    ~ActionCancelGuard();
    // The action stays with the handler when the scope ends.
    void disarm() { handler_.release(); }
    ActionCancelGuard(const ActionCancelGuard&) = delete;
    ActionCancelGuard& operator=(const ActionCancelGuard&) = delete;

private:
    InterfaceSmartPtr<IAction> action_;
    InterfaceSmartPtr<IActionHandler> handler_;
};

}  // namespace kelo

#endif
