#include "SDK/COM/SecurityCallbackProxy.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "SDK/COM/ComError.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/KeloRef.h"

namespace kelocom {

namespace {

const int32_t kRequestFailed = static_cast<int32_t>(0x80000001u);

struct CredentialMember {
    const char* name;
    HRESULT (IKeloConnectionSecurityCallback::*call)(BSTR*);
};

const CredentialMember* memberFor(int32_t kind) {
    static const CredentialMember members[] = {
        {"OnGetUsername", &IKeloConnectionSecurityCallback::OnGetUsername},
        {"OnGetAuthname", &IKeloConnectionSecurityCallback::OnGetAuthname},
        {"OnGetPassword", &IKeloConnectionSecurityCallback::OnGetPassword},
        {"OnGetTTL", &IKeloConnectionSecurityCallback::OnGetTTL},
    };
    return kind >= 1 && kind <= 4 ? &members[kind - 1] : nullptr;
}

}  // namespace

CKeloConnectionSecurityCallbackProxy::CKeloConnectionSecurityCallbackProxy(IKeloConnectionSecurityCallback* callback)
    : callback_(callback) {
    callback_->AddRef();
}

CKeloConnectionSecurityCallbackProxy::~CKeloConnectionSecurityCallbackProxy() { callback_->Release(); }

int32_t CKeloConnectionSecurityCallbackProxy::supplyCredential(int32_t kind, void** buffer, int32_t* length) {
    SetErrorInfo(0, nullptr);
    const CredentialMember* member = memberFor(kind);
    if (!member || !buffer || !length) return kRequestFailed;
    *buffer = nullptr;
    *length = 0;
    BSTR answer = nullptr;  // an out parameter: the member allocates what it answers
    HRESULT hr = (callback_->*member->call)(&answer);
    if (FAILED(hr)) {
        // A failing client callback is a failed request, never an empty credential.
        SysFreeString(answer);
        char text[160];
        std::snprintf(text, sizeof text, "The connection security callback's %s failed with 0x%08X.", member->name,
                      static_cast<unsigned>(hr));
        kelo::IException* exception = nullptr;
        if (keloCreateException(kRequestFailed, text, "KeloCOM", __LINE__, &exception) >= 0) keloSetException(exception);
        return kRequestFailed;
    }
    // The length is the byte count of the UTF-8 text, which is what is copied.
    std::string credential = BstrToUtf8(answer);
    SysFreeString(answer);
    return comMethod([&]() -> HRESULT {
        void* made = nullptr;
        checkKelo(keloAllocateSecurityBuffer(static_cast<uint32_t>(credential.size() ? credential.size() : 1), &made));
        std::memcpy(made, credential.data(), credential.size());
        *buffer = made;
        *length = static_cast<int32_t>(credential.size());
        return S_OK;
    });
}

}  // namespace kelocom
