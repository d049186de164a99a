#ifndef SDK_CPP_CALLBACKS_H
#define SDK_CPP_CALLBACKS_H

#include "Client.h"
#include "IConnectionSecurityCallback.h"
#include "ISession.h"
#include "KeloException.h"
#include "KeloSmartPtr.h"

#include <cstdint>
#include <string>

// The user's callbacks as C++ classes. kelobase calls the first slot of
// each; it is implemented here and turns the call into one typed virtual
// operation. Nothing the user's code throws reaches kelobase: a held
// InterfaceSmartPtr<IException> answers its own code and error object, an
// int answers itself, anything else (a KeloException included) answers
// 0x80000001 "Unexpected Exception Caught"; the error becomes the thread's
// last exception. Neither class is counted: the user owns the object and
// keeps it alive while kelobase may call it.
namespace kelo {
inline namespace cppapi {

class SessionCallback : public ISessionCallback {
public:
    // Event 1: one task output handle (onResponse); event 2: one error
    // object (onException); any other event is answered 0 untouched.
    int32_t handleEvent(int32_t eventType, int32_t itemCount, IObjectUnknown** items) override;

    virtual void onResponse(KeloSmartPtr<TaskOutputHandle>& output) = 0;
    virtual void onException(KeloException& exception) = 0;
    virtual ~SessionCallback();
};

class ConnectionSecurityCallback : public IConnectionSecurityCallback {
public:
    // Kinds 1 user name, 2 authentication name, 3 password, 4 lifetime go
    // to their operation; any other kind calls nothing. Answers 0.
    int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) override;
    virtual ~ConnectionSecurityCallback();

    // Each answer is a buffer from allocateSecurityBuffer holding exactly
    // *length bytes (no terminating zero); it then belongs to the security
    // library. The defaults leave buffer and length as they are.
    virtual void onGetUsername(void** buffer, int32_t* length);
    virtual void onGetPassword(void** buffer, int32_t* length);
    virtual void onGetAuthname(void** buffer, int32_t* length);
    virtual void onGetTtl(void** buffer, int32_t* length);
};

// Answers a fixed user name and password (a null text is the empty one) and
// the lifetime "0"; the authentication name keeps the empty default.
class DefaultSecurityCallback : public ConnectionSecurityCallback {
public:
    DefaultSecurityCallback(const char* userName, const char* password);
    ~DefaultSecurityCallback() override;

    void onGetUsername(void** buffer, int32_t* length) override;
    void onGetPassword(void** buffer, int32_t* length) override;
    void onGetTtl(void** buffer, int32_t* length) override;

private:
    std::string userName_;
    std::string password_;
    std::string ttl_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
