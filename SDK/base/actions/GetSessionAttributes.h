#ifndef SDK_BASE_GETSESSIONATTRIBUTES_H
#define SDK_BASE_GETSESSIONATTRIBUTES_H

#include "SDK/base/actions/SessionAction.h"

namespace kelo {

// Reads a session's attributes (getAttributes); the answer returnAttributes
// carries no context, so the action waits under a fixed one. The session is
// recoverable when "recoverable" has exactly "true", the last entry of that
// name deciding. There is no failure answer and no suspension.
class GetSessionAttributes : public SessionAction {
public:
    static constexpr const char* CONTEXT = "4c599fd1-d638-4731-9402-a6dbc65abb4e";

    explicit GetSessionAttributes(IActionSession* session);

    void execute() override;
    void returnAttributes(AttributeList& attributes) override;
    bool getIsSessionRecoverable();

protected:
    void answerNotExpected(const char* callback) override;

private:
    void digestAttributes(const AttributeList& attributes);

    bool recoverable_ = false;
};

}  // namespace kelo

#endif
