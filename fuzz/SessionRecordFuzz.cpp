// A session's journal record as recovery reads it back from the journal
// store, and what recovery then asks of the rebuilt session. The first byte
// chooses where the record's bytes are split over two blocks (a record read
// from the store may come in pieces); the rest is the record.
#include "profile/ApplicationProfile.h"
#include "fuzz/FuzzSupport.h"
#include "servers/ork/sessions/OrkSession.h"
#include "servers/ork/tests/QuietARM.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A profile whose one session type is recoverable, so a record naming it
// takes the recoverable session's paths.
const char* const PROFILE =
    "<Profile><Consumer applicationName=\"app1\" consumerId=\"/c1\"/><KELO version=\"4.0\"/>"
    "<Service name=\"S\" default=\"true\"><osTypes/></Service>"
    "<SessionTypes><Type name=\"Durable\" recoverable=\"true\" abortSessionIfTaskFail=\"true\" "
    "taskRetryLimit=\"3\"/></SessionTypes></Profile>";

// The smallest resource manager a rebuilt session needs: the profile and
// its name; every other question is answered with nothing.
class ProfileOnlyARM : public QuietARM {
public:
    explicit ProfileOnlyARM(const Ref<IApplicationProfile>& profile) : profile_(profile) {}

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    const ACE_CString& getApplicationName() override { return profile_->getApplicationName(); }

private:
    Ref<IApplicationProfile> profile_;
};

Ref<ProfileOnlyARM>* arm = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    Ref<ApplicationProfile> profile(new ApplicationProfile());
    ACE_Message_Block text(std::strlen(PROFILE) + 1);
    text.copy(PROFILE, std::strlen(PROFILE) + 1);
    if (profile->init(&text) < 0) __builtin_trap();
    arm = new Ref<ProfileOnlyARM>(new ProfileOnlyARM(Ref<IApplicationProfile>(profile.get())));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::TwoBlocks record(data + 1, size - 1, data[0]);
    ACE_Message_Block& first = record.first;
    Ref<SSN> session(new SSN(int64_t(9), Ref<IARM>(arm->get()), 0));
    const int32_t read = VOR_GUARDED([&]() -> int32_t {
        session->deserialize(&first);
        return 0;
    });
    first.cont(nullptr);
    if (read < 0) {
        delete vor::takeLastError();
        return 0;
    }
    // What recovery and the first administration query ask of the session.
    session->getSessionId();
    session->getCommonDataHandle();
    if (session->checkSelfConsistency() < 0) delete vor::takeLastError();
    std::vector<Ref<ITaskRecoveryView>> tasks;
    session->getTaskList(tasks);
    SessionInfo info;
    session->getSessionInfo(nullptr, info);
    return 0;
}
