#ifndef SDK_JAVA_NATIVE_JAVASECURITYCALLBACKPROXY_H
#define SDK_JAVA_NATIVE_JAVASECURITYCALLBACKPROXY_H

#include "SDK/base/public/IConnectionSecurityCallback.h"
#include "SDK/java/native/JavaProxyBase.h"

#include <cstdint>

namespace kelojni {

// kelobase's connection security callback for a Java
// ConnectionSecurityCallback: each credential request is posted to the
// "SecurityConnectionCallbackType" manager and answered by a Java worker.
// The out parameters are null and 0 unless an item came: a method that
// threw gives 0x86005117 with its text, a shut-down manager 0x86005119, a
// kind outside 1 to 4 0x80000001 without calling Java.
class JavaSecurityCallbackProxy : public kelo::IConnectionSecurityCallback, public JavaProxyBase {
public:
    explicit JavaSecurityCallbackProxy(jobject globalRef);
    int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) override;
};

}  // namespace kelojni

#endif
