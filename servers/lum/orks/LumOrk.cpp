/*
 * Runs one application's handle as a state machine. An event takes the state lock and is passed to
 * the current state object, which calls back into the handle to change its state, slot or link.
 * Each state change stops the old timer and starts the new state's own, and a time-out counts only
 * for the state entry it was started for. Clients that wait for a connection are queued and
 * answered together, with a URL or an error. Calls to the registry are placed outside the state
 * lock taken here, because the registry asks the handles in turn.
 */
#include "servers/lum/orks/LumOrk.h"

#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkConnection.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "servers/lum/orks/states/LumOrkState.h"
#include "servers/lum/orks/states/LumOrkStateConsumerNotRegistered.h"
#include "servers/lum/orks/states/LumOrkStateResourceNotRequested.h"
#include "servers/lum/orks/states/LumOrkStateResourceRequested.h"
#include "servers/lum/orks/states/LumOrkStateShuttingDown.h"
#include "servers/lum/orks/states/LumOrkStateStarting.h"
#include "common/sync/PeriodicManager.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

VOR_LOGGER(lumOrkLogger, "lum.orkManager.Ork")

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

// A static inside a function is built at its first use, so the lock is ready even for a caller
// that runs during static initialisation.
std::mutex& factoryLock() {
    static std::mutex lock;
    return lock;
}

// Gives out the shared factory itself, not a copy, so callers hold factoryLock while they read or
// replace it.
Ork::ConnectionFactory& connectionFactory() {
    static Ork::ConnectionFactory factory = [](IOrkRegisterServer* server, const ACE_CString& orkId,
                                               const ACE_CString& url, int32_t version,
                                               const VorStringVector& attributes) {
        return Ref<IOrkConnection>(new OrkConnection(server, orkId, url, version, attributes));
    };
    return factory;
}

// The one-shot timer of one state entry. It holds a counted reference to
// its handle for as long as the timer service keeps the registration.
class StateTimer : public ThreadInfoImplBase {
public:
    // The state and its entry number are fixed when the timer is made. stateTimeOut compares them
    // with the handle's present ones to recognise a timer that fires too late.
    StateTimer(Ork* ork, OrkState* state, uint64_t entry) : ork_(ork), state_(state), entry_(entry) {}
    void run() override {
        ork_->stateTimeOut(state_, entry_);
        // The time-out error has been given to the waiting clients.
        delete vor::takeLastError();
    }

private:
    Ref<Ork> ork_;
    OrkState* state_;
    uint64_t entry_;
};

// "14:02:10 UTC": the reason's clock time, the same for every reader.
ACE_CString utcClockText(time_t at) {
    struct tm parts {};
    char text[16] = "";
    // The text takes 12 characters and the closing null, so 16 are enough. A time that cannot be
    // converted gives an empty text.
    if (gmtime_r(&at, &parts) == nullptr || strftime(text, sizeof text, "%H:%M:%S UTC", &parts) == 0) return "";
    return text;
}

}  // namespace

// Returns the factory replaced, so that the caller can put it back. Links already made are not
// touched; the next setConnection uses the new factory.
Ork::ConnectionFactory Ork::setConnectionFactory(ConnectionFactory factory) {
    std::lock_guard<std::mutex> guard(factoryLock());
    ConnectionFactory previous = connectionFactory();
    connectionFactory() = factory;
    return previous;
}

// The first state is set directly and not through changeState, so no timer starts and no state
// entry is counted. Without an application the consumer id is empty and both flags are false.
Ork::Ork(Ref<IApplication> application, const ACE_CString& registrationUrl, IOrkGoneCallBack* callback)
    : state_(OrkStateConsumerNotRegistered::instance()),
      orkId_(OrkManager::newOrkId()),
      consumerId_(application ? application->consumerId() : ACE_CString()),
      registrationUrl_(registrationUrl),
      application_(application),
      callback_(callback),
      preStart_(application && application->isPreStartApplication()),
      workloadPending_(application && application->isSaveWorkload()) {}

// A registered timer holds a reference, so no timer runs any more: only the
// members go (waiting connects unanswered). Nothing is logged, as the last
// reference may go at process exit.
Ork::~Ork() = default;

// restore can replace the id while other threads read it, so readers take a copy under the flags
// lock.
ACE_CString Ork::orkIdCopy() {
    Guard guard(flagsLock_);
    return orkId_;
}

ACE_CString Ork::describe() { return "ORK(" + orkIdCopy() + ") for consumer: " + consumerId_; }

// Runs before the event takes the state lock, so the state it names may have changed by the time
// the event is handled.
void Ork::logEvent(const char* operation) {
    LOG4CXX_DEBUG(lumOrkLogger(), operation << ": " << describe().c_str() << " : <" << operation << "> in <"
                                      << state_.load()->getName() << ">");
}

OrkState* Ork::getState() { return state_; }

ACE_CString Ork::stateName() { return state_.load()->getName(); }

uint64_t Ork::getStateEntry() {
    Guard guard(stateLock_);
    return stateEntry_;
}

long Ork::getTimerId() {
    Guard guard(stateLock_);
    return timerId_;
}

// ---- events --------------------------------------------------------------

int32_t Ork::shutdownApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) {
    logEvent("Ork::shutdownApp");
    Guard guard(stateLock_);
    // Reset here, so a state has to touch the flag only when it really forwards the request.
    forwarded = false;
    return state_.load()->shutdownApp(*this, requesterId, appName, forwarded);
}

int32_t Ork::disableApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) {
    logEvent("Ork::disableApp");
    Guard guard(stateLock_);
    forwarded = false;
    return state_.load()->disableApp(*this, requesterId, appName, forwarded);
}

int32_t Ork::profileAccepted() {
    logEvent("Ork::profileAccepted");
    Guard guard(stateLock_);
    return state_.load()->profileAccepted(*this);
}

int32_t Ork::shutdownRefused() {
    logEvent("Ork::shutdownRefused");
    Guard guard(stateLock_);
    return state_.load()->shutdownRefused(*this);
}

int32_t Ork::request(Ref<ISdkConnectionContext> context) {
    logEvent("Ork::request");
    int32_t result = 0;
    bool waitsForSlot = false;
    {
        Guard guard(stateLock_);
        result = state_.load()->request(*this, context);
        // The state is loaded again because the request itself can have moved the handle on. It is
        // noted while the lock is held, since another event may change it right afterwards.
        waitsForSlot = state_.load() == OrkStateResourceRequested::instance();
    }
    // A client's request (the handle's own come without a context, under
    // the state lock) that waits for a slot has the holders asked how busy
    // they are, so that the time-out can name the idle ones; outside the
    // state lock, for the registry asks every handle.
    if (result >= 0 && context && waitsForSlot && callback_) callback_->askSlotHolders();
    return result;
}

// Reports have a lock of their own, so noting an answer or reading one never waits for an event
// that holds the state lock.
void Ork::noteSessionReport(const SessionReport& report) {
    std::lock_guard<std::mutex> guard(reportLock_);
    report_ = report;
}

IOrk::SessionReport Ork::sessionReport() {
    std::lock_guard<std::mutex> guard(reportLock_);
    return report_;
}

int32_t Ork::allocate(Ref<IXrmRes>& resource) {
    logEvent("Ork::allocate");
    Guard guard(stateLock_);
    // restart hands the state the opposite of this flag, so after an allocate it passes false for
    // as long as the flag stays set.
    resourceReusable_ = true;
    return state_.load()->allocate(*this, resource);
}

int32_t Ork::provision() {
    logEvent("Ork::provision");
    Guard guard(stateLock_);
    return state_.load()->provision(*this);
}

int32_t Ork::run(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                 const VorStringVector& attributes) {
    logEvent("Ork::run");
    Guard guard(stateLock_);
    return state_.load()->run(*this, server, url, version, attributes);
}

int32_t Ork::restart() {
    logEvent("Ork::restart");
    Guard guard(stateLock_);
    return state_.load()->restart(*this, !resourceReusable_);
}

// Only the state's release event. release() answers the waiting clients first and then comes here.
int32_t Ork::_release() {
    logEvent("Ork::_release");
    Guard guard(stateLock_);
    return state_.load()->release(*this);
}

int32_t Ork::unregister() {
    logEvent("Ork::unregister");
    // VOR_GUARDED turns an error thrown inside into a result code and keeps it as the last error;
    // stateTimeOut relies on the same.
    return VOR_GUARDED([&]() -> int32_t {
        Guard guard(stateLock_);
        return state_.load()->unregister(*this);
    });
}

// The state decides which link is shown, and the state lock is taken for it. getConnection gives
// the stored link whatever the state is.
Ref<IOrkConnection> Ork::getOrkConnection() {
    Guard guard(stateLock_);
    return state_.load()->getOrkConnection(*this);
}

int32_t Ork::release() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString appName;
        getAppName(appName);
        std::unique_ptr<IVorErrorInfo> released(
            new VorErrorInfo(lum::APPLICATION_RELEASED, VOR_LOCATION, "", "", {appName}));
        // The waiting clients are answered before the state acts, so they hear that the
        // application was released. The error is only lent to the replies and freed at the end of
        // this block.
        replyPendingConnects(released.get());
        return _release();
    });
}

int32_t Ork::unregisterConsumer() {
    logEvent("Ork::unregisterConsumer");
    // Cleared before the release, so that whatever the release sets going already finds the
    // consumer unwanted.
    preStart_ = false;
    workloadPending_ = false;
    consumerWanted_ = false;
    return release();
}

void Ork::checkConsumerFree() {
    Ref<IOrk> other;
    // Without a registry, or when no handle is found for the consumer, the consumer counts as
    // free.
    if (!callback_ || !callback_->findConsumerOrk(consumerId_, other) || !other) return;
    ACE_CString otherId;
    other->getOrkId(otherId);
    // The search goes by consumer id and can find this very handle, which is no conflict.
    if (otherId == orkIdCopy()) return;
    ACE_CString otherApp;
    other->getAppName(otherApp);
    // The link is fetched once and held, so the process id and the URL in the message come from
    // the same manager. Without a link there is neither to name, and the shorter error below is
    // thrown.
    Ref<IOrkConnection> otherConnection = other->getOrkConnection();
    if (otherConnection) {
        const int32_t pid = otherConnection->getOrkPid();
        const ACE_CString url = otherConnection->getOrkUrl();
        LOG4CXX_WARN(lumOrkLogger(), "Ork::registerConsumer" << ": " << describe().c_str()
                                                       << ". Consumer already registered in state <"
                                                       << state_.load()->getName() << ">. Need to wait for ork pid("
                                                       << pid << ") on host (" << url.c_str() << ") to finish.");
        vor::throwError(lum::CONSUMER_HELD_BY_RUNNING_ORK, "", VOR_LOCATION,
                        {consumerId_, otherApp, toString(pid), url});
    }
    LOG4CXX_WARN(lumOrkLogger(), "Ork::registerConsumer" << ": " << "Consumer " << consumerId_.c_str()
                                                   << " still registered for application " << otherApp.c_str());
    vor::throwError(lum::CONSUMER_STILL_REGISTERED, "", VOR_LOCATION, {consumerId_, otherApp});
}

int32_t Ork::registerConsumer() {
    logEvent("Ork::registerConsumer");
    return VOR_GUARDED([&]() -> int32_t {
        // Checked before this handle's lock is taken: the other handle's link
        // is read under its own state lock, and two handles checking each
        // other must not each wait for the other's lock.
        checkConsumerFree();
        Guard guard(stateLock_);
        // A refusal leaves the block here, so the two flags are read from the application again
        // only after the state has accepted. This restores what unregisterConsumer cleared.
        lumstate::check(state_.load()->registerConsumer(*this));
        preStart_ = application_->isPreStartApplication();
        workloadPending_ = application_->isSaveWorkload();
        return 0;
    });
}

int32_t Ork::recover(Ref<IXrmRes> resource) {
    logEvent("Ork::recover");
    return VOR_GUARDED([&]() -> int32_t {
        Guard guard(stateLock_);
        workloadPending_ = true;
        // No slot is asked for: the handle is put straight into the state that waits for one, and
        // the slot at hand is then delivered as if just granted. The call goes to the state and
        // not through Ork::allocate, so resourceReusable_ stays as it is.
        changeState(OrkStateResourceRequested::instance());
        lumstate::check(state_.load()->allocate(*this, resource));
        return 0;
    });
}

int32_t Ork::restore(const ACE_CString& orkId) {
    return VOR_GUARDED([&]() -> int32_t {
        Guard guard(stateLock_);
        {
            Guard flags(flagsLock_);
            // The id is replaced before the state changes, so that the log lines of the change and
            // of its timer already carry the restored id. The flags lock is taken inside the state
            // lock here; the opposite order elsewhere could deadlock.
            orkId_ = orkId;
        }
        changeState(OrkStateStarting::instance());
        return 0;
    });
}

int32_t Ork::realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) {
    LOG4CXX_DEBUG(lumOrkLogger(), "Ork::realloc" << ": " << describe().c_str() << " : <" << "Ork::realloc"
                                           << "(keepRunning = " << (keepRunning ? "true" : "false") << ")> in <"
                                           << state_.load()->getName() << ">");
    return VOR_GUARDED([&]() -> int32_t {
        Guard guard(stateLock_);
        // Stored before the state sees the event, so a shutdown it begins already uses the new
        // cap; -1 means no cap.
        shutdownTimeoutOverride_ = shutdownTimeout;
        // Giving up the slot also moves the handle to the state without a request, and that state
        // then handles the realloc. With the slot kept, the current state handles it.
        if (!keepResource) {
            // Not handed back here: the reclaim takes the slot.
            setResource(Ref<IXrmRes>());
            changeState(OrkStateResourceNotRequested::instance());
        }
        return state_.load()->realloc(*this, keepRunning);
    });
}

// ---- getters -------------------------------------------------------------

ACE_CString Ork::getName() { return consumerId_; }

int32_t Ork::getOrkPid(int32_t& pid) {
    Ref<IOrkConnection> connection = getOrkConnection();
    // Without a link the pid is 0. The URL, start time and version getters instead leave the
    // caller's value alone and still return 0, so callers should preset it.
    pid = connection ? connection->getOrkPid() : 0;
    return 0;
}

int32_t Ork::getOrkUrl(ACE_CString& url) {
    Ref<IOrkConnection> connection = getOrkConnection();
    if (connection) url = connection->getOrkUrl();
    return 0;
}

int32_t Ork::getOrkStartTime(int32_t& startTime) {
    Ref<IOrkConnection> connection = getOrkConnection();
    if (connection) startTime = connection->getOrkStartTime();
    return 0;
}

int32_t Ork::getOrkVersion(int32_t& version) {
    Ref<IOrkConnection> connection = getOrkConnection();
    if (connection) version = connection->getOrkVersion();
    return 0;
}

int32_t Ork::getAppName(ACE_CString& name) {
    Guard guard(flagsLock_);
    if (application_) application_->getName(name);
    return 0;
}

int32_t Ork::getOrkId(ACE_CString& orkId) {
    orkId = orkIdCopy();
    return 0;
}

bool Ork::isWorkloadPending() {
    Guard guard(flagsLock_);
    return workloadPending_;
}

// Every state but the unregistered one counts, so a handle that is shutting down still holds its
// consumer.
bool Ork::isConsumerRegistered() { return state_.load() != OrkStateConsumerNotRegistered::instance(); }

int32_t Ork::recordLogLevel(const ACE_CString& loggerName, int32_t level) {
    return VOR_GUARDED([&]() -> int32_t {
        // Uses the stored link and so needs no state lock. Without a link nothing is recorded and
        // the result is 0.
        Ref<IOrkConnection> connection = getConnection();
        if (connection) lumstate::check(connection->recordLogLevel(loggerName, level));
        return 0;
    });
}

void Ork::setShutdownTimeoutOverride(int32_t seconds) { shutdownTimeoutOverride_ = seconds; }

int32_t Ork::getShutdownTimeoutOverride() { return shutdownTimeoutOverride_; }

int32_t Ork::getShutdownTimeout() {
    const int32_t seconds = getOrkSection().getShutDownTimeout();
    const int32_t cap = shutdownTimeoutOverride_;
    // The override can only shorten the profile's time: with 60 seconds in the profile, a cap of
    // 10 gives 10, a cap of 120 gives 60, and -1 gives 60.
    return cap == -1 ? seconds : std::min(seconds, cap);
}

// ---- for the states ------------------------------------------------------

XmlOrkSection Ork::getOrkSection() {
    ACE_CString appName;
    ACE_CString profileXml;
    getAppName(appName);
    application_->getAppProfile(profileXml);
    Guard guard(stateLock_);
    // The profile is parsed anew at each call, so a changed profile counts from the next call on.
    // section_ is shared, which is why the parse and the copy handed back both happen under the
    // lock.
    section_.parse(profileXml, appName);
    return section_;
}

void Ork::setConnection(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                        const VorStringVector& attributes) {
    ConnectionFactory factory;
    {
        std::lock_guard<std::mutex> guard(factoryLock());
        // The factory is copied under its lock and called after the lock is let go, so building a
        // link does not hold up others that need the factory.
        factory = connectionFactory();
    }
    Ref<IOrkConnection> connection = factory(server, orkIdCopy(), url, version, attributes);
    // The link replaced goes after the lock is let go.
    Ref<IOrkConnection> previous;
    // Locals are destroyed in reverse order, so the guard must stay declared below previous.
    // setResource depends on the same order.
    Guard guard(pendingLock_);
    previous = connection_;
    connection_ = connection;
}

Ref<IOrkConnection> Ork::getConnection() {
    Guard guard(pendingLock_);
    return connection_;
}

Ref<IXrmRes> Ork::getResource() {
    Guard guard(pendingLock_);
    return resource_;
}

void Ork::setResource(Ref<IXrmRes> resource) {
    // The slot replaced goes after the lock is let go.
    Ref<IXrmRes> previous;
    Guard guard(pendingLock_);
    previous = resource_;
    resource_ = resource;
}

bool Ork::addPendingConnect(Ref<ISdkConnectionContext> context) {
    Guard guard(pendingLock_);
    // False means the client was not queued, so no later replyPendingConnects will reach it.
    if (!guard.locked()) return false;
    pendingConnects_.push_back(context);
    return true;
}

size_t Ork::pendingConnectCount() {
    Guard guard(pendingLock_);
    return pendingConnects_.size();
}

void Ork::replyPendingConnects(const IVorErrorInfo* error) {
    std::vector<Ref<ISdkConnectionContext>> taken;
    {
        Guard guard(pendingLock_);
        // Taking the whole list under the lock gives each client to one reply only, even when two
        // run at once. A client that arrives meanwhile goes into the emptied list and waits for
        // the next reply.
        taken.swap(pendingConnects_);
    }
    for (const Ref<ISdkConnectionContext>& context : taken) {
        // Each client is guarded on its own, so a failed reply to one does not keep the others
        // from their answer.
        VOR_GUARDED([&]() -> int32_t {
            if (error) {
                context->sdkReply(error);
            } else {
                // A null error means success. The URL is read through the state, which takes the
                // state lock for a moment.
                ACE_CString url;
                getOrkUrl(url);
                context->sdkReply(url);
            }
            return 0;
        });
    }
}

void Ork::changeState(OrkState* state) {
    Guard guard(stateLock_);
    LOG4CXX_DEBUG(lumOrkLogger(), "Ork::changeState" << ": " << describe().c_str() << " changing state from <"
                                               << state_.load()->getName() << "> to <" << state->getName() << ">");
    // Stopped while the old state is still set, so that its log line names the state the timer
    // belonged to.
    stopTimer();
    state_ = state;
    // Raised before the timer starts, because the timer carries the number. If entry 4 is left and
    // the same state is entered again as entry 5, a late timer of entry 4 no longer matches.
    ++stateEntry_;
    startTimer(state->getTimeout(*this));
}

// ---- state timer ---------------------------------------------------------

void Ork::startTimer(int32_t seconds) {
    // A state whose time-out is 0 or negative waits without limit.
    if (seconds < 1) return;
    Guard guard(stateLock_);
    OrkState* state = state_;
    LOG4CXX_DEBUG(lumOrkLogger(), "Ork::startTimer" << ": " << describe().c_str() << " start timer for " << seconds
                                              << " seconds in state <" << state->getName() << "> ");
    Ref<ThreadInfoImplBase> callback(new (std::nothrow) StateTimer(this, state, stateEntry_));
    // -1 when the registration fails: the state then runs without a time-out.
    timerId_ = PeriodicManagerSingleton::instance()->registerMethod(callback, ACE_Time_Value::zero,
                                                                    ACE_Time_Value(seconds));
}

void Ork::stopTimer() {
    Guard guard(stateLock_);
    if (timerId_ < 0) return;
    LOG4CXX_DEBUG(lumOrkLogger(), "Ork::stopTimer" << ": " << describe().c_str() << " stop timer in state <"
                                             << state_.load()->getName() << "> ");
    const long timerId = timerId_;
    // The id is cleared before the service is called, so nothing that runs during the call finds a
    // registration about to end.
    timerId_ = -1;
    PeriodicManagerSingleton::instance()->unregisterMethod(timerId);
}

// Takes the present entry number, so in effect only the state is compared.
int32_t Ork::stateTimeOut(OrkState* state) { return stateTimeOut(state, getStateEntry()); }

bool Ork::isEnding() { return state_.load() == OrkStateShuttingDown::instance(); }

ACE_CString Ork::slotWaitReason() {
    using SlotHolder = IOrkGoneCallBack::SlotHolder;
    const std::vector<SlotHolder> holders = callback_ ? callback_->slotHolders() : std::vector<SlotHolder>();
    if (holders.empty()) return vor::messageText(lum::MSG_NO_SLOT_GRANTED);
    ACE_CString names;
    ACE_CString idleNames;
    time_t askedAt = 0;
    for (const SlotHolder& holder : holders) {
        names += (names.length() ? ", " : "") + holder.application;
        // A holder whose manager has not reported yet has time 0: it is listed among the holders
        // but not among the idle ones.
        if (!holder.idle()) continue;
        idleNames += (idleNames.length() ? ", " : "") + holder.application;
        // Keeps the latest report time of the idle holders. With A, B and C holding slots, and B
        // and C idle since reports at 100 and 160, the names are "A, B, C", the idle names "B, C"
        // and the time 160.
        askedAt = std::max(askedAt, holder.report.at);
    }
    const ACE_CString idle =
        idleNames.length() ? vor::formatMessage(lum::MSG_IDLE_SLOT_HOLDERS, idleNames, utcClockText(askedAt)) : ACE_CString();
    return vor::formatMessage(lum::MSG_SLOTS_HELD, toString(static_cast<int32_t>(holders.size())), names, idle);
}

int32_t Ork::stateTimeOut(OrkState* state, uint64_t entry) {
    int32_t result = 0;
    bool gone = false;
    // Asked before the state lock is taken: the registry asks every handle.
    const ACE_CString reason = state == OrkStateResourceRequested::instance() ? slotWaitReason() : ACE_CString();
    {
        Guard guard(stateLock_);
        // The state objects are shared instances, so the pointer alone would also match after the
        // handle had left and re-entered the state; the entry number tells the two apart. A late
        // timer changes nothing and returns 0.
        if (state != state_.load() || entry != stateEntry_) return 0;
        // The one-shot that fired is over; its id may be given to another timer.
        timerId_ = -1;
        result = VOR_GUARDED([&]() -> int32_t {
            // Asked before timeOut runs, since that may change the state, and the text must tell
            // the wait that ended.
            const int32_t seconds = state->getTimeout(*this);
            const ACE_CString text = describe() + " timed out in state <" + state->getName() + "> after " +
                                     toString(seconds) + " seconds";
            LOG4CXX_WARN(lumOrkLogger(), "Ork::stateTimeOut" << ": " << text.c_str());
            // The state's own result does not matter: the time-out is reported as an error either
            // way. If timeOut throws, gone stays false and the registry is not told, but the
            // waiting clients still get that error.
            lumstate::ignoreResult(state->timeOut(*this));
            gone = true;
            LOG4CXX_WARN(lumOrkLogger(), "Ork::stateTimeOut" << ": " << text.c_str());
            if (reason.length()) LOG4CXX_WARN(lumOrkLogger(), "Ork::stateTimeOut" << ": " << describe().c_str() << "." << reason.c_str());
            // Thrown even though the time-out was handled, so that the guard makes it the last
            // error, from where it is taken for the clients.
            vor::throwError(lum::STATE_TIMED_OUT, "", VOR_LOCATION, {consumerId_, toString(seconds), reason});
        });
    }
    // The waiting clients and the administration are told without the state
    // lock: the administration's own requests take it under their lock.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (gone && callback_) callback_->orkGone(orkIdCopy());
    replyPendingConnects(error.get());
    // The callback and the replies may have set errors of their own, so the time-out's error is
    // put back for the caller, and its ownership goes with it.
    vor::setLastError(error.release());
    return result;
}
