// An instance manager's answer to a session update: a failed update may end
// the session, and the instance manager moves on to the next update or, when
// it has had them all, to its first task.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"

#include <ace/OS_NS_stdlib.h>

#include <cctype>
#include <memory>
#include <string>

using namespace armsupport;

namespace {

const char* const ABORT_SETTING = "ABORT_ON_SESSIONUPDATE_FAIL";

// Read at every failed answer: unset, empty (after trimming) or "true" in
// any letter case aborts the session; anything else does not.
bool abortOnUpdateFailure() {
    const char* value = ACE_OS::getenv(ABORT_SETTING);
    if (!value) return true;
    std::string text(value);
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return true;
    text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
    if (text.size() != 4) return false;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

}  // namespace

int32_t ARM::onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                             uint32_t updateSeqNum) {
    if (!tep) {
        ARM_ASSERT_FAILED("tep != 0");
        vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
    }
    const Ref<IXrmRes> resource = tep->getXrmRes();
    LOG4CXX_DEBUG(armLogger(), "ARM::onSessionUpdate" << " Entered: ... hostName: <"
                                                      << (resource ? resource->getName().c_str() : "")
                                                      << "> tepId: <" << tep->getTepId().c_str() << "> sessionId: <"
                                                      << (session ? session->getId() : 0) << "> updateSeqNum: <"
                                                      << updateSeqNum << ">");
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (!session) {
            ARM_ASSERT_FAILED("ssn != 0");
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        if (code != 0) {
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error) vor::logError(armLogger(), log4cxx::Level::getError(), *error);
            // Counted by neither terminated-session figure.
            if (abortOnUpdateFailure()) killSessionHelper(session, "Abort on session update fail", 0);
        }
        if (session->onSessionUpdate(tep, updateSeqNum)) {
            bool dispatched = false;
            if (session->dispatchSessionUpdate(tep, updateSeqNum + 1, dispatched) && !dispatched)
                m_dispatcher.sendNextTaskToTep(m_dispatcher.roomOn(tep, 1), tep);
        }
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onSessionUpdate", result);
    return result;
}
