// Session updates of the session object: numbering the client's updates,
// keeping them for the session's life, and bringing each bound instance up
// to date one update after the other.
#include "servers/ork/sessions/OrkSession.h"

#include "servers/ork/sessions/OrkContext.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "base/TextUtil.h"

using namespace ssn_support;

namespace {

ACE_CString hostOf(const Ref<IVorTep>& tep) {
    Ref<IXrmRes> lease = tep->getXrmRes();
    return lease ? lease->getName() : ACE_CString();
}

}  // namespace

int32_t SSN::update(const ACE_CString& contextId, SessionUpdate* update) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::update Entered, Session id: <" << m_id << "> sdkContext <" << &contextId
                                                                 << "> m_contextSeqCounter: <" << m_updates.nextNumber()
                                                                 << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        const uint32_t sequenceNumber = m_updates.nextNumber();
        Ref<IVorContext> context(new Context(update ? &update->commonData : nullptr, Ref<ISSN>(this), sequenceNumber,
                                                 m_pagingMode, 1));
        m_updates.add(context);

        // The client hears at once; the instances follow at their own pace.
        if (m_core2FEPtr) {
            SessionUpdateResult answer;
            if (m_core2FEPtr->sessionUpdateResult(contextId, answer) < 0) delete vor::takeLastError();
        } else {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::update Session id: <" << m_id << "> update <" << sequenceNumber
                                                                << "> kept and sent on; no client side to answer.");
        }
        if (m_state == SessionSuspended) return 0;

        const SessionTeps::TepMap idle = m_teps.m_idleTeps;
        for (const auto& entry : idle) {
            const Ref<IVorTep>& tep = entry.second;
            const int32_t sent = tep->updateSession(Ref<ISSN>(this), context);
            if (sent >= 0) {
                m_teps.removeIdle(tep);
                m_teps.addWaiting(tep);
                continue;
            }
            // It stays idle and is brought up to date when it asks for work.
            delete vor::takeLastError();
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::update tep->updateSession:  Session id: <"
                                        << m_id << "> Tep id: <" << entry.first.c_str() << "> hr2: <" << sent
                                        << "> sev: <" << 1 << "> code: <" << vor::messageId(sent) << ">");
        }
        return 0;
    });
    logFinished("SSN::update", m_id, result);
    return result;
}

bool SSN::hasUpdate(uint32_t sequenceNumber, Ref<IVorContext>& context) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::hasUpdate Entered, updateSeqNum: <" << sequenceNumber << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    return m_updates.find(sequenceNumber, context);
}

bool SSN::dispatchSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber, bool& waitForAck) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString host = hostOf(tep);
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::dispatchSessionUpdate Entered, Session id: <"
                                << m_id << "> hostName: <" << host.c_str() << "> tep Id: <" << tepId.c_str()
                                << "> tep->getContextSeqNum(): <" << tep->getContextSeqNum() << "> updateSeqNum: <"
                                << sequenceNumber << ">");
    waitForAck = false;
    std::lock_guard<SessionLock> guard(m_lock);
    auto finished = [&](const char* ending, bool result) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::dispatchSessionUpdate Finished, Session id: <"
                                    << m_id << "> hostName: <" << host.c_str() << "> tep Id: <" << tepId.c_str()
                                    << "> " << ending);
        return result;
    };
    if (isComplete()) return finished("session already complete", true);
    if (m_state == SessionSuspended) return finished("session suspended", true);

    Ref<IVorContext> context;
    if (hasUpdate(sequenceNumber, context)) {
        if (tep->updateSession(Ref<ISSN>(this), context) < 0) {
            delete vor::takeLastError();
            return finished("update session failed", false);
        }
        waitForAck = true;
        return finished("update session succeeded", true);
    }
    // No such update: the instance is up to date.
    if (!m_teps.removeWaiting(tep)) return finished("return with false not found in WA map", false);
    if (m_state != SessionSuspended) m_teps.addActive(tep);
    return finished("session update not available", true);
}

bool SSN::onSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString host = hostOf(tep);
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSessionUpdate Entered, Session id: <" << m_id << "> hostName: <" << host.c_str()
                                                                         << "> tep Id: <" << tepId.c_str()
                                                                         << "> updateSeqNum: <" << sequenceNumber
                                                                         << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    if (isComplete() || m_state == SessionSuspended)
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSessionUpdate Finished, Session id: <"
                                    << m_id << "> hostName: <" << host.c_str() << "> tep Id: <" << tepId.c_str()
                                    << "> " << (isComplete() ? "session already complete" : "session suspended"));
    return true;
}
