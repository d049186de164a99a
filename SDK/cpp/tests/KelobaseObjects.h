#ifndef SDK_CPP_TESTS_KELOBASEOBJECTS_H
#define SDK_CPP_TESTS_KELOBASEOBJECTS_H

// kelobase's own objects for the in-process tests of the C++ API: the
// octets of a stream and the service driver's three context objects. Kept
// apart from kelo.h: this file's source reaches kelobase's internals.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/public/IServiceContext.h"
#include "SDK/base/public/ISessionContext.h"
#include "SDK/base/public/ITaskContext.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cpptest {

// Octets from hexadecimal text; blanks are skipped.
std::string octets(const std::string& hex);
std::string hex(const std::string& octets);

// The body written so far into an output stream that kelobase made.
std::string bodyOf(kelo::IOutputStream* stream);
// A new input stream over the body (one reference, the caller's).
kelo::IInputStream* inputStreamOver(const std::string& body);

// kelobase's handle of one successful task result over the output body
// (one reference, the caller's).
kelo::IObjectUnknown* taskOutputHandle(uint32_t taskId, const std::string& body);

// The thread's last exception, taken from its slot: code 0 when none.
struct LastError {
    int32_t code = 0;
    std::string description;
    bool attached = false;
    int32_t appCode = 0;
    std::string appMessage;
    std::string appType;
    bool debugAction = false;
};
LastError takeLastError();

// The driver's service, session and task contexts, as it fills them.
class DriverContexts {
public:
    DriverContexts();
    ~DriverContexts();
    kelo::IServiceContext* service(const char* serviceName = "svc");
    kelo::ISessionContext* session(uint32_t sessionId, const std::string& commonData);
    kelo::ITaskContext* task(uint32_t sessionId, uint32_t taskId, const std::string& input);
    // The body of the output the task context holds ("" for none).
    std::string output();

private:
    struct Objects;
    std::unique_ptr<Objects> objects_;
};

}  // namespace cpptest

#endif
