#ifndef SDK_BASE_CLOSESESSION_H
#define SDK_BASE_CLOSESESSION_H

#include "SessionAction.h"

namespace kelo {

// Closes a session at its session manager (close with the close flag);
// completes on closeReturn, which carries no context: the action waits
// under a fixed one.
class CloseSession : public SessionAction {
public:
    static constexpr const char* CONTEXT = "4a104f4d-4ca3-4fa2-b72d-5c44daa132a3";

    CloseSession(tranzo::Proxy* proxy, IPhysicalConnection* connection, int32_t closeFlag);

    void execute() override;
    void closeReturn() override;

private:
    const int32_t closeFlag_;
};

}  // namespace kelo

#endif
