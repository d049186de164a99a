// Session updates: sending a session's common-data update to the instance
// manager, one sequence number after the other, and handing its answer to
// the application resource manager.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "servers/ork/contracts/IVorContext.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"

#include <memory>

using tepconn::logger;
using tepconn::textOf;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

struct TepSessionUpdatesReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};

// The answer's error without its data block.
IVorErrorInfo* copyWithoutData(const IVorErrorInfo& error) {
    return new VorErrorInfo(error.getCode(), error.getLocation(), error.getDetail(), error.getName(),
                            error.getArguments());
}

}  // namespace

int32_t TepConnectionObject::updateSession(const Ref<ISSN>& session, const Ref<IVorContext>& context) {
    const char* scope = "TepConnectionObject::updateSession() ";
    uint32_t sessionId = 0;
    uint32_t updateSeqNum = 0;
    const int32_t hr = TEP_GUARDED([&]() -> int32_t {
        if (!session) {
            TEP_ASSERT_FAILED("ssn != 0");
            vor::throwError(tepconn::NO_SESSION, "", TEP_LOCATION);
        }
        int32_t result = 0;
        sessionId = session->getId();
        ACE_CString serviceId = getServiceId(session->getServiceName());
        // A missing context is an update without data and without a valid number.
        ACE_Message_Block* commonData = nullptr;
        if (context) {
            updateSeqNum = context->getUpdateSeqNum();
            if (context->getCommonData(commonData) < 0) vor::rethrowError(vor::takeLastError());
        }
        std::unique_ptr<ACE_Message_Block, TepSessionUpdatesReleaseBlock> data(commonData);
        LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', seqId='"
                                         << updateSeqNum << "'. Service id='" << serviceId.c_str()
                                         << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
        // Held across the check and the send, so two updates for this
        // instance manager cannot pass with one number and go out in order.
        Guard guard(m_lock);
        if (static_cast<int64_t>(m_bond.contextSeqNum) != static_cast<int64_t>(updateSeqNum) - 1) {
            LOG4CXX_ERROR(logger(), scope << "contextSeqNum mis-match, m_contextSeqNum = <" << m_bond.contextSeqNum
                                          << "> update.updateSeqNum = <" << updateSeqNum << ">.");
            // Refused, not taken as sent: no answer follows, and the caller
            // leaves the instance manager idle to catch up later.
            vor::throwError(tepconn::UPDATE_OUT_OF_SEQUENCE, "", TEP_LOCATION,
                            vor::ArgList{m_tepToRepresent, toString(m_bond.contextSeqNum.load()), toString(updateSeqNum)});
        }
        // Advanced before the send and not put back: a failed update is not sent again.
        m_bond.contextSeqNum = static_cast<int32_t>(updateSeqNum);
        const uint32_t number = updateSeqNum;
        const int32_t sent = UpdateSession(&serviceId, sessionId, data.get(), &number);
        data.reset();
        checkErrorCode(sessionId, sent, result, serviceId);
        return result;
    });
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::COMMUNICATION_LOST)) registerForCommLost(hr, session);
    LOG4CXX_DEBUG(logger(), scope << " Finished:  hr: <" << hr << "> sev: <" << (hr < 0 ? 1 : 0) << "> code: <"
                                  << vor::messageId(hr) << "> sessionId: <" << sessionId << "seqNum: <"
                                  << updateSeqNum << ">");
    return hr;
}

void TepConnectionObject::UpdateSessionResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                              uint32_t sessionId, Owned<uint32_t> updateOutput) {
    const char* scope = "TepConnectionObject::UpdateSessionResult() : ";
    const uint32_t updateSeqNum = updateOutput ? *updateOutput : 0;
    const ACE_CString host = hostName("");
    LOG4CXX_DEBUG(logger(), scope << "Entered: serviceId: <" << textOf(serviceId.get()) << "> sessionId: <"
                                  << sessionId << "> updateSeqNum: <" << updateSeqNum << "> tepId: <"
                                  << m_tepToRepresent.c_str() << "> hostName: <" << host.c_str() << ">");
    TEP_GUARDED([&]() -> int32_t {
        const int32_t state = getState();
        if (state != 0) LOG4CXX_DEBUG(logger(), "UpdateSessionResult marshalling error: " << state);
        int32_t code = 0;
        // An error object with code 0 is the instance manager's "no error".
        if (error && error->getCode() != 0) {
            code = error->getCode();
            LOG4CXX_DEBUG(logger(), scope << "receieved error: hr: <" << code << "serviceId: <"
                                          << textOf(serviceId.get()) << "> sessionId: <" << sessionId
                                          << "> updateSeqNum: <" << updateSeqNum << "> tepId: <"
                                          << m_tepToRepresent.c_str() << "> hostName: <" << host.c_str() << ">");
            vor::setLastError(copyWithoutData(*error));
        }
        // Reported for the session bound now; the answer's own ids are only logged.
        Ref<ISSN> session;
        Ref<IARM> arm;
        {
            Guard guard(m_lock);
            session = m_bond.session;
            arm = m_arm;
        }
        if (arm) arm->onSessionUpdate(code, Ref<IVorTep>(this), session, updateSeqNum);
        error.reset();
        serviceId.reset();
        updateOutput.reset();
        return 0;
    });
    notifyArmIfReclaimed(Ref<ISSN>());
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}
