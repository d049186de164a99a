/*
 * Turns a caller's request for a session into a live BaseSession and keeps one counted reference
 * to it in a table keyed by session id. createSession and openSession take the same path: check
 * the arguments, complete the flags, make an empty session, run an action that obtains the remote
 * side, copy the answer into the session, enable it and hand it over. A SessionDiscard closes the
 * session when a step in between raises. The table is shared state under the object lock; handOver
 * fills it, removeSession and closeAllSessions empty it, and the latter closes sessions only after
 * letting the lock go.
 */
#include "SDK/base/connections/BaseConnection.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/AttachSession.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/actions/CreateSession.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "base/VorLogger.h"

#include <cctype>
#include <cstring>
#include <new>

// The connection's sessions: creating one at the session manager, attaching
// an existing one, the checks of the session flags, and the table of the
// sessions handed to the user.
namespace kelo {

namespace {
const char BASE_CONNECTION_SESSIONS_UNIT[] = "KeloBaseConnection";
const int32_t KELO_E_NO_CALLBACK = static_cast<int32_t>(0x86004E4D);
const int32_t KELO_E_SESSION_TYPE = static_cast<int32_t>(0x86004E71);
const int32_t KELO_E_CALLBACK_NOT_REQUIRED = static_cast<int32_t>(0x86004E76);
const int32_t KELO_E_NAME_TOO_LONG = static_cast<int32_t>(0x86004E7D);
const int32_t KELO_E_SESSION_ID = static_cast<int32_t>(0x86004EA4);

VOR_LOGGER_REF(baseConnectionSessionsLogger, "api.base.BaseConnection")

[[noreturn]] void refuse(int32_t code, const vor::ArgList& arguments, const char* fallback, long line) {
    // The code picks the catalogue entry and is also what gets raised, so log text and error code
    // belong together. The call does not return, so code after a refusal may rely on the condition
    // having been met.
    raiseLogged(baseConnectionSessionsLogger(), code, catalogueText(messageIdOf(code), arguments, fallback), BASE_CONNECTION_SESSIONS_UNIT, line);
}

void requireArgument(const void* argument, const char* text, long line) {
    // The assertion is reported first and does not replace the raise below: a null argument still
    // ends the call with KELO_E_NULL_ARGUMENT.
    reportAssertion(argument != nullptr, text, BASE_CONNECTION_SESSIONS_UNIT, line);
    if (!argument) raise(KELO_E_NULL_ARGUMENT, text, BASE_CONNECTION_SESSIONS_UNIT, line);
}

// Characters of a UTF-8 text: every octet that does not continue a character.
size_t characterCount(const char* text) {
    // UTF-8 continuation octets have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80. For
    // "né", the octets 6E C3 A9, the first two are counted and A9 is not, so the result is 2 and
    // not 3.
    size_t count = 0;
    // Read as unsigned octets, so that one above 0x7F does not turn negative before it is masked.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if ((*c & 0xC0) != 0x80) ++count;
    return count;
}

// The id of a text of decimal digits between blanks; false for anything
// else, and for a number above 4294967295 (which would name another session).
bool parseSessionId(const char* text, uint32_t& id) {
    // Blanks are cut at both ends only: " 42 " gives 42, while "4 2" fails at the inner blank. The
    // casts to unsigned char matter, because std::isspace is undefined for negative values.
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    // A text that is empty or holds nothing but blanks names no session. Without this test the
    // loop would not run and the id would come out as 0.
    if (begin == end) return false;
    uint64_t value = 0;
    for (const char* c = begin; c < end; ++c) {
        // Signs are refused as well, so "-1" and "+5" fail here. Leading zeros pass: "007" is
        // session 7.
        if (*c < '0' || *c > '9') return false;
        // The limit is tested after each digit, so the value before this step is at most
        // 4294967295 and the product stays far inside 64 bits however long the text is.
        // "4294967295" is accepted; "4294967296" fails at its last digit.
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > UINT32_MAX) return false;
    }
    // Written only on success; after a false return the caller's id is as it was.
    id = static_cast<uint32_t>(value);
    return true;
}

InterfaceSmartPtr<BaseSession> makeSession() {
    // The object is made through its ISession3 interface and then cast back to the class, because
    // the callers need BaseSession's own setters, such as initialize and setSessionId.
    InterfaceSmartPtr<ISession3> made;
    const int32_t code = CreateInstance<BaseSession>(IID_ISession3, reinterpret_cast<void**>(&made));
    if (code < 0) raiseLastOr(code, "Create.Instance.Session", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    return InterfaceSmartPtr<BaseSession>(dynamic_cast<BaseSession*>(made.get()));
}

// A session that failed on its way to the user lets its registrations and
// its connection go.
class SessionDiscard {
public:
    // Holds its own counted reference, so the session is still there when the destructor closes
    // it, whatever became of the caller's pointer.
    explicit SessionDiscard(BaseSession* session) : session_(session) {}
    ~SessionDiscard() {
        if (session_) session_->close(-1, -1);
    }
    // Empties the pointer, so the destructor finds nothing to close. To be called once no further
    // step can fail.
    void keep() { session_.release(); }

private:
    InterfaceSmartPtr<BaseSession> session_;
};
}  // namespace

// Completes the flags with defaults, then refuses combinations that cannot work, and returns the
// completed value, which callers must use in place of their own. Example without a callback: 0
// becomes 0x1, then 0x5, then 0x405, and with 0x100 added 0x505 is returned. Example with a
// callback: 0x8 becomes 0x9 and then 0x409, which passes.
uint32_t BaseConnection::validateSessionFlags(uint32_t flags, ISessionCallback* callback) {
    ApiTraceScope trace("BaseConnection::validateSessionFlags", baseConnectionSessionsLogger(), this);
    // The default is added only when neither 0x2 nor 0x10 is given. A lone 0x2 therefore
    // suppresses it without counting as a known way to send, and is refused below.
    if ((flags & 0x2) == 0 && (flags & 0x10) == 0) flags |= 0x1;
    if ((flags & 0x4) == 0 && (flags & 0x8) == 0) flags |= 0x4;
    if ((flags & 0x800) == 0) flags |= 0x400;
    const bool sendKnown = (flags & 0x1) != 0 || (flags & 0x10) != 0;
    const bool receiveKnown = (flags & 0x4) != 0 || (flags & 0x8) != 0;
    // The bound is exclusive and is compared after the defaults are in: 0xF0F itself is refused,
    // and so is a value with a bit from 0x1000 upwards.
    if (!sendKnown || !receiveKnown || flags >= 0xF0F)
        refuse(KELO_E_SESSION_TYPE, vor::ArgList{ACE_CString("unknown session type")}, "unknown session type",
               __LINE__);
    // Must come before the test of 0x8 with 0x100 below. A caller giving 0x4 and 0x8 together with
    // a callback, but without 0x200, gets 0x100 here and is refused there as an invalid
    // combination.
    if ((flags & 0x4) != 0 && (flags & 0x200) == 0) flags |= 0x100;
    // 0x8 needs a callback and 0x4 forbids one, so the two bits together cannot pass: without a
    // callback they fail here, with one they fail in one of the next two tests.
    if ((flags & 0x8) != 0 && !callback) refuse(KELO_E_NO_CALLBACK, {}, "no callback specified", __LINE__);
    if ((flags & 0x8) != 0 && (flags & 0x100) != 0)
        refuse(KELO_E_SESSION_TYPE, vor::ArgList{ACE_CString("invalid combination")}, "invalid combination",
               __LINE__);
    // The defaults count here too: a caller passing a callback with flags 0 has received 0x4 above
    // and is refused, so a callback must come with an explicit 0x8.
    if (callback && (flags & 0x4) != 0)
        refuse(KELO_E_CALLBACK_NOT_REQUIRED, vor::ArgList{ACE_CString("SF_RECEIVE_ASYNC")}, "no callback required",
               __LINE__);
    return flags;
}

int32_t BaseConnection::createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                                      ISessionCallback* callback, IObjectUnknown* commonData, IObjectUnknown** session) {
    // The null stands for "no attributes given"; the longer overload then makes an empty set
    // itself.
    return createSession(sessionName, sessionType, flags, callback, commonData, nullptr, session);
}

int32_t BaseConnection::createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                                      ISessionCallback* callback, IObjectUnknown* commonData,
                                      IObjectUnknown* attributes, IObjectUnknown** session) {
    ApiTraceScope trace("BaseConnection::createSession", baseConnectionSessionsLogger(), this);
    return runBoundary(BASE_CONNECTION_SESSIONS_UNIT, __LINE__, [&]() -> int32_t {
        // Checks run before anything is made, so a refused call leaves no session behind. The
        // output is cleared as soon as it is known to be non-null, so later failures leave the
        // caller with null and not with a stale pointer.
        checkUsable(true);
        requireArgument(sessionName, "BaseConnection::CreateSession.param.sessionName", __LINE__);
        requireArgument(sessionType, "BaseConnection::CreateSession.param.sessionType", __LINE__);
        requireArgument(commonData, "BaseConnection::CreateSession.param.commonData", __LINE__);
        requireArgument(session, "BaseConnection::CreateSession.param.session", __LINE__);
        *session = nullptr;
        // Overwrites the parameter, so the session is initialised with the completed flags and not
        // with the caller's.
        flags = validateSessionFlags(flags, callback);
        KeloConfigManager* config = managers_->configManager();
        // The limit is in characters, so a name with multi-octet characters may be longer in
        // octets than the configured number. A name of exactly the limit is accepted.
        if (characterCount(sessionName) > config->getParamAsULong("API_LIMIT_SESSION_NAME"))
            refuse(KELO_E_NAME_TOO_LONG,
                   vor::ArgList{ACE_CString("createSession(...)"), ACE_CString("sessionName"),
                                ACE_CString(config->getParamAsString("API_LIMIT_SESSION_NAME").c_str()),
                                ACE_CString(" characters")},
                   "Parameter : Sessionname too long", __LINE__);

        InterfaceSmartPtr<BaseSession> made = makeSession();
        // Guards from here on: a raise in any later step closes the half-made session on the way
        // out. It has to be set up before initialize, which ties the session to this connection.
        SessionDiscard discard(made.get());
        InterfaceSmartPtr<IOutputStream> stream;
        // The common data has to offer IOutputStream; an object without it fails the call even
        // though it is not null.
        int32_t code = commonData->QueryInterface(IID_IOutputStream, reinterpret_cast<void**>(&stream));
        if (code < 0) raiseLastOr(code, "BaseConnection::CreateSession.QI.commonData.IOutputStream", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        made->initialize(this, sessionName, sessionType, flags, stream.get());
        InterfaceSmartPtr<INamedAttributes> named;
        if (attributes) {
            code = attributes->QueryInterface(IID_INamedAttributes, reinterpret_cast<void**>(&named));
            if (code < 0)
                raiseLastOr(code, "BaseConnection::CreateSession.QI.namedAttributes.INamedAttributes", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        } else {
            // The action always gets a set: without the caller's, an empty one.
            code = CreateInstance<BaseNamedAttributes>(IID_INamedAttributes, reinterpret_cast<void**>(&named));
            if (code < 0) raiseLastOr(code, "BaseConnection::CreateSession.create.namedAttributes", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        }

        IPhysicalConnection* physical = getPhysicalConnection();
        // The plain pointer is kept beside the interface pointer taken below, because the results
        // are read through the class and not through IAction. It is valid as long as action holds
        // the object.
        CreateSession* creation = new (std::nothrow) CreateSession(made.get(), physical, named.get());
        if (!creation) raise(KELO_E_ALLOCATION, "BaseConnection::createSession.create.CreateSessionAction", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(creation, IID_IAction, "QI.IAction", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        // Returns only after the action has ended without failure; otherwise it raises. The
        // getters below are therefore read on a finished answer.
        runAction(action.get(), "Connection.CreateSession.Submit.ConnectionManager WaitHandle.Missing");

        // The answer is copied in before enable and handOver. The id in particular must be set by
        // then, because handOver uses it as the key of the table.
        made->setCallback(callback);
        made->setRemoteSessionName(creation->getRemoteInstaceId());
        made->setIsValid(creation->getIsValid());
        made->setSessionId(creation->getSessionID());
        made->setIsRecoverable(creation->getIsSessionRecoverable());
        creation->releaseSessionReference();
        made->enable(physical, true);
        handOver(made.get(), session, "BaseConnection::CreateSession.QI.newSession.IObjectUnknown");
        // Last on purpose: handOver can still raise after it has entered the session in the table,
        // and the discard must then still close it.
        discard.keep();
        return 0;
    });
}

// The unnamed number is accepted for the interface's sake and has no effect. Unlike createSession,
// this sends no new session request: it attaches to the id given as text and builds a local
// session object around the answer.
int32_t BaseConnection::openSession(const char* sessionId, int32_t, uint32_t flags, ISessionCallback* callback,
                                    IObjectUnknown** session) {
    ApiTraceScope trace("BaseConnection::openSession", baseConnectionSessionsLogger(), this);
    return runBoundary(BASE_CONNECTION_SESSIONS_UNIT, __LINE__, [&]() -> int32_t {
        checkUsable(true);
        requireArgument(sessionId, "BaseConnection::OpenSession.param.sessionID", __LINE__);
        requireArgument(session, "BaseConnection::CreateSession.param.session", __LINE__);
        *session = nullptr;
        uint32_t id = 0;
        // The text is parsed before the flags are checked, so a call with both wrong reports the
        // session id.
        if (!parseSessionId(sessionId, id))
            refuse(KELO_E_SESSION_ID, vor::ArgList{ACE_CString(sessionId)}, "SessionID Invalid", __LINE__);
        flags = validateSessionFlags(flags, callback);

        InterfaceSmartPtr<BaseSession> made = makeSession();
        SessionDiscard discard(made.get());
        InterfaceSmartPtr<IOutputStream> empty;
        // initialize takes a stream of common data, and an attaching caller has none to give, so a
        // freshly allocated one stands in.
        const int32_t code = ikeloAllocateOutputStream(&empty);
        if (code < 0) raiseLastOr(code, "BaseConnection::openSession.keloAllocateOutputStream", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        made->initialize(this, "", "", flags, empty.get());
        // The attachment runs before the callback is set and the session enabled; if it raises,
        // the discard closes a session that was never enabled.
        const std::string instanceName = internalAttachSession(id, true);

        made->setCallback(callback);
        made->setRemoteSessionName(instanceName);
        // Set without asking the answer: internalAttachSession raises on failure, so reaching this
        // line means that the attachment succeeded.
        made->setIsValid(true);
        made->setSessionId(id);
        made->enable(getPhysicalConnection(), true);
        made->syncAttributes();
        handOver(made.get(), session, "BaseConnection::openSession.QI.newSession.IObjectUnknown");
        discard.keep();
        return 0;
    });
}

std::string BaseConnection::internalAttachSession(uint32_t sessionId, bool userRequest) {
    ApiTraceScope trace("BaseConnection::internalAttachSession(SID)", baseConnectionSessionsLogger(), this);
    // Built from the id alone, so this works without a BaseSession object. The pointer is read
    // again after the action has run, while action still holds the object.
    AttachSession* attach = new (std::nothrow) AttachSession(this, sessionId, getPhysicalConnection());
    if (!attach)
        raise(KELO_E_ALLOCATION, "BaseConnection.internalAttachSession.create GetSessionsAction", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(attach, IID_IAction, "QI.IAction", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    // An attachment the user asked for may wait for a reconnection; one made
    // during a reconnection fails instead.
    action->setShouldFailOnAnyError(!userRequest);
    runAction(action.get(), "BaseConnection.internalAttachSession.Submit WaitHandle.Missing");
    return attach->getRemoteInstaceId();
}

// Enters the session in the table and then gives the caller a reference of its own. The two
// references are independent: the caller's release does not take the entry out.
void BaseConnection::handOver(BaseSession* made, IObjectUnknown** out, const char* queryText) {
    InterfaceSmartPtr<ISession> session;
    int32_t code = made->QueryInterface(IID_ISession, reinterpret_cast<void**>(&session));
    if (code < 0) raiseLastOr(code, "BaseConnection::CreateSession.QI.newSession.ISession", BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        // emplace leaves an existing entry alone. If session 7 is opened twice, the table keeps
        // the first object while the second caller still receives the second one; removeSession
        // compares pointers for this reason.
        sessions_.emplace(made->getSessionId(), session);
    }
    // Asked outside the lock, with the entry already made. On failure the discard of the calling
    // method closes the session.
    code = made->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(out));
    if (code < 0) raiseLastOr(code, queryText, BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
}

void BaseConnection::removeSession(uint32_t sessionId, ISession* session) {
    ApiTraceScope trace("BaseConnection::removeSession", baseConnectionSessionsLogger(), this);
    // Declared before the lock, so it is destroyed after it: should this be the last reference,
    // the session is destroyed with the lock already free.
    InterfaceSmartPtr<ISession> removed;
    ObjectLock lock(objectLock(), BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    auto found = sessions_.find(sessionId);
    // A second object of the same session leaves the first's entry alone.
    if (found == sessions_.end() || found->second.get() != session) return;
    removed = std::move(found->second);
    sessions_.erase(found);
}

void BaseConnection::closeAllSessions() {
    ApiTraceScope trace("BaseConnection::closeAllSessions", baseConnectionSessionsLogger(), this);
    std::vector<InterfaceSmartPtr<ISession>> closing;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
        // The references are moved out, which keeps the sessions alive for closing although the
        // table is emptied at once. A removeSession coming from such a close finds no entry and
        // returns quietly.
        for (auto& entry : sessions_) closing.push_back(std::move(entry.second));
        sessions_.clear();
    }
    // Outside the lock: a session's close leaves the table through removeSession.
    for (const InterfaceSmartPtr<ISession>& session : closing) session->close(-1, -1);
}

InterfaceSmartPtr<ISession> BaseConnection::findSession(uint32_t sessionId) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_SESSIONS_UNIT, __LINE__);
    auto found = sessions_.find(sessionId);
    // The caller gets a counted reference taken under the lock, so the session stays alive even if
    // it is removed right afterwards. An unknown id gives an empty pointer and no error.
    return found == sessions_.end() ? InterfaceSmartPtr<ISession>() : found->second;
}

}  // namespace kelo
