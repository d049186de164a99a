#ifndef SDK_COM_MESSAGEPROXY_H
#define SDK_COM_MESSAGEPROXY_H

/* A client's IKeloMessage as kelobase sees a message: serialize and
 * deserialize hand the client a stream wrapper and call its OnSerialize or
 * OnDeserialize through the dual interface's table (never through Invoke).
 * Made on the stack for one call; it counts no references on itself. */

#include "SDK/base/public/ISerializeable.h"
#include "SDK/COM/KeloInterfaces.h"

namespace kelocom {

class CKeloMessageProxy final : public kelo::IMessage {
public:
    explicit CKeloMessageProxy(IKeloMessage* message);
    ~CKeloMessageProxy();
    CKeloMessageProxy(const CKeloMessageProxy&) = delete;
    CKeloMessageProxy& operator=(const CKeloMessageProxy&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t QueryInterface(const char* iid, void** out) override;

    // 0, or 0x80000001 when the stream wrapper cannot be made or OnSerialize
    // fails; anything thrown sets a COM error object and returns its HRESULT.
    int32_t serialize(kelo::IObjectUnknown* outputStream) override;
    // 0, or 0x80000001 when the stream wrapper cannot be made or
    // OnDeserialize fails; failures follow kelobase's rules (a last
    // exception is left behind).
    int32_t deserialize(kelo::IObjectUnknown* inputStream) override;

private:
    IKeloMessage* message_;
};

}  // namespace kelocom

#endif
