#include "SDK/COM/MessageProxy.h"

#include <cstring>

#include "SDK/COM/ComError.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/StreamObjects.h"
#include "SDK/COM/WrapObject.h"

namespace kelocom {

namespace {

const int32_t kProxyFailure = static_cast<int32_t>(0x80000001u);

// Leaves a new kelobase exception as the thread's last one.
void setKeloException(int32_t code, const char* description, int line) {
    kelo::IException* exception = nullptr;
    if (keloCreateException(code, description, "KeloCOM", line, &exception) >= 0 && exception)
        keloSetException(exception);
}

}  // namespace

CKeloMessageProxy::CKeloMessageProxy(IKeloMessage* message) : message_(message) {
    if (message_) message_->AddRef();
}

CKeloMessageProxy::~CKeloMessageProxy() {
    if (message_) message_->Release();
}

int32_t CKeloMessageProxy::QueryInterface(const char* iid, void** out) {
    if (!out) return kProxyFailure;
    *out = nullptr;
    if (!iid) return kProxyFailure;
    if (std::strcmp(iid, __uuidofIMessage()) == 0) {
        *out = static_cast<kelo::IMessage*>(this);
    } else if (std::strcmp(iid, __uuidofISerializeable()) == 0) {
        *out = static_cast<kelo::ISerializeable*>(this);
    } else if (std::strcmp(iid, __uuidofIObjectUnknown()) == 0) {
        *out = static_cast<kelo::IObjectUnknown*>(this);
    } else {
        return kProxyFailure;
    }
    return 0;
}

int32_t CKeloMessageProxy::serialize(kelo::IObjectUnknown* outputStream) {
    SetErrorInfo(0, nullptr);
    // A failure reported below must carry this call's text, not an older one.
    keloSetException(nullptr);
    // Without a message there is nothing to write, and no stream object is needed.
    if (!message_) return 0;
    try {
        IKeloOutputStream* stream = nullptr;
        if (FAILED(wrapKeloObject<CKeloOutputStream>(outputStream, &stream))) return kProxyFailure;
        HRESULT hr = message_->OnSerialize(stream);
        stream->Release();
        return FAILED(hr) ? kProxyFailure : 0;
    } catch (...) {
        return reportCurrentException();
    }
}

int32_t CKeloMessageProxy::deserialize(kelo::IObjectUnknown* inputStream) {
    keloSetException(nullptr);
    if (!message_) return 0;
    try {
        IKeloInputStream* stream = nullptr;
        if (FAILED(wrapKeloObject<CKeloInputStream>(inputStream, &stream))) return kProxyFailure;
        HRESULT hr = message_->OnDeserialize(stream);
        stream->Release();
        return FAILED(hr) ? kProxyFailure : 0;
    } catch (...) {
        setKeloException(kProxyFailure, "Unexpected Exception Caught", __LINE__);
        return kProxyFailure;
    }
}

}  // namespace kelocom
