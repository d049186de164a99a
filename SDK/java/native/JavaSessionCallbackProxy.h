#ifndef SDK_JAVA_NATIVE_JAVASESSIONCALLBACKPROXY_H
#define SDK_JAVA_NATIVE_JAVASESSIONCALLBACKPROXY_H

#include "SDK/base/public/ISession.h"
#include "SDK/java/native/JavaProxyBase.h"

#include <cstdint>

namespace kelojni {

// kelobase's session callback for a Java SessionCallback: each task result
// and session exception is posted to the "SessionCallbackType" manager and
// handleEvent returns once a Java worker has run it (at once after shutdown).
// A session exception goes ahead of the results still waiting.
class JavaSessionCallbackProxy : public kelo::ISessionCallback, public JavaProxyBase {
public:
    explicit JavaSessionCallbackProxy(jobject globalRef);
    int32_t handleEvent(int32_t eventType, int32_t count, kelo::IObjectUnknown** objects) override;
};

}  // namespace kelojni

#endif
