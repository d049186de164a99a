#ifndef SDK_BASE_CLOSESESSION_H
#define SDK_BASE_CLOSESESSION_H

#include "SessionAction.h"

namespace kelo {

// Closes a session at its session manager: close flags with bit 0 set end
// the session there (close with false), any other flags only detach this
// client (close with true). Completes on closeReturn, which carries no
// context: the action waits under a fixed one.
class CloseSession : public SessionAction {
public:
    static constexpr const char* CONTEXT = "4a104f4d-4ca3-4fa2-b72d-5c44daa132a3";

    // A missing proxy or physical connection fails with 0x86004E99.
    CloseSession(tranzo::Proxy* proxy, IPhysicalConnection* connection, int32_t closeFlags);

    void execute() override;
    void closeReturn() override;

protected:
    // taskPersisted and returnAttributes are traced; every other answer
    // fails it with 0x86004E72, naming the answer and the action.
    void answerNotExpected(const char* callback) override;

private:
    const int32_t closeFlags_;
};

}  // namespace kelo

#endif
