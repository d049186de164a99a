#ifndef SDK_BASE_INITSESSION_H
#define SDK_BASE_INITSESSION_H

#include "SDK/base/actions/SessionAction.h"

namespace kelo {

// Registers a session with its session manager: sends
// IVorAPI2ORKSession::init with the name of the session's stub, so that the
// manager's calls reach it; completes on initFinished. Its context is fixed:
// the answer carries none.
class InitSession : public SessionAction {
public:
    static constexpr const char* CONTEXT = "d3fb5851-ba72-49a7-a147-8a2806f63b87";

    // The session's proxy, physical connection and stub name are read now;
    // a missing session, proxy or physical connection fails with 0x86004E99.
    explicit InitSession(IActionSession* session);

    void execute() override;
    void initFinished() override;

protected:
    // taskPersisted and returnAttributes are traced; every other answer
    // fails it with 0x86004E72 and no arguments.
    void answerNotExpected(const char* callback) override;

private:
    // The session is present.
    InitSession(IActionSession* session, int);

    const std::string stubName_;
};

}  // namespace kelo

#endif
