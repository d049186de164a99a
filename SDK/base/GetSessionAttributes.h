#ifndef SDK_BASE_GETSESSIONATTRIBUTES_H
#define SDK_BASE_GETSESSIONATTRIBUTES_H

#include "SessionAction.h"

namespace kelo {

// Reads a session's attributes (getAttributes); the answer returnAttributes
// carries no context, so the action waits under a fixed one. The session
// is recoverable when the answer holds "recoverable" with exactly "true".
class GetSessionAttributes : public SessionAction {
public:
    static constexpr const char* CONTEXT = "4c599fd1-d638-4731-9402-a6dbc65abb4e";

    explicit GetSessionAttributes(BaseSession* session);

    void execute() override;
    void returnAttributes(AttributeList& attributes) override;
    bool getIsRecoverable();

private:
    bool recoverable_ = false;
};

}  // namespace kelo

#endif
