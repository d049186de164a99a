#ifndef SDK_BASE_ENDOFTASKS_H
#define SDK_BASE_ENDOFTASKS_H

#include "SessionAction.h"

namespace kelo {

// Tells the session manager that no further task input follows
// (IVorAPI2ORKSession::signalEndOfInput). The manager sends no answer: the
// action succeeds as soon as its send completes without error.
class EndOfTasks : public SessionAction {
public:
    // A missing proxy or physical connection fails with 0x86004E99.
    EndOfTasks(tranzo::Proxy* proxy, IPhysicalConnection* connection);

    void execute() override;
    // The send completion: succeeded at once on 0, never Sent.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    // taskPersisted and returnAttributes are traced; initFinished fails it
    // with 0x86004E72 naming the answer and the action, every other answer
    // with 0x86004E36 and no arguments.
    void answerNotExpected(const char* callback) override;
};

}  // namespace kelo

#endif
