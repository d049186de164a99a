// The defaults of the resource manager's administration controls and queries:
// a manager that does not offer them refuses each.
#include "servers/ork/contracts/IARM.h"

#include "base/VorException.h"

#include <stdexcept>

namespace {

// Throws instead of returning a code, so each default below runs it inside VOR_GUARDED, which
// supplies the int32_t result. [[noreturn]] lets those lambdas promise a value without a return
// statement.
[[noreturn]] void refuse() { throw std::logic_error("this resource manager takes no administration requests"); }

}  // namespace

int32_t IARM::killTask(int32_t, uint32_t, const std::vector<uint32_t>&, const ACE_CString&,
                       std::vector<TaskKillResult*>&) {
    // The lambda's int32_t must be spelled out: refuse() is void, so a deduced type would be void
    // too.
    return VOR_GUARDED([]() -> int32_t { refuse(); });
}
int32_t IARM::killSession(IVorFilter*, const ACE_CString&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
int32_t IARM::suspendSession(IVorFilter*, const ACE_CString&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
int32_t IARM::resumeSession(IVorFilter*, const ACE_CString&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
int32_t IARM::modifySession(IVorFilter*, const ACE_CString&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
int32_t IARM::getAppInfo(AppOutput&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
// The records stay as the caller passed them, so only the return code tells a refusal from a query
// that matched nothing.
int32_t IARM::getSessionInfo(IVorFilter*, uint32_t, std::vector<SessionInfo>&) {
    return VOR_GUARDED([]() -> int32_t { refuse(); });
}
int32_t IARM::getTaskInfo(IVorFilter*, uint32_t, TaskInfoList&) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
// Neither argument is read, so every level is refused alike.
int32_t IARM::setTepLogLevel(const ACE_CString&, int32_t) { return VOR_GUARDED([]() -> int32_t { refuse(); }); }
