#include "SDK/COM/StreamObjects.h"

#include "SDK/COM/KeloRef.h"
#include "SDK/COM/MessageProxy.h"

namespace kelocom {

CKeloSessionContext::~CKeloSessionContext() { SysFreeString(sessionId_); }

HRESULT CKeloSessionContext::get_SessionId(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, sessionId_, [this](const char** id) { return wrapped()->getSessionId(id); });
        return S_OK;
    });
}

HRESULT CKeloSessionContext::PopulateCommonData(IKeloMessage* commonData) {
    return comMethod([&]() -> HRESULT {
        if (!commonData) return E_INVALIDARG;
        KeloRef<kelo::IInputStream> in;
        checkKelo(wrapped()->getCommonData(in.out()));
        checkKelo(CKeloMessageProxy(commonData).deserialize(in.get()));
        return S_OK;
    });
}

HRESULT CKeloSessionContext::DiscardCommonData() {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->discardCommonData());
        return S_OK;
    });
}

HRESULT CKeloSessionContext::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return get_SessionId(args.retvalBstr());
    case 2: return PopulateCommonData(args.object<IKeloMessage>(0));
    case 3: return DiscardCommonData();
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloTaskContext::~CKeloTaskContext() {
    SysFreeString(sessionId_);
    SysFreeString(taskId_);
}

HRESULT CKeloTaskContext::get_SessionId(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, sessionId_, [this](const char** id) { return wrapped()->getSessionId(id); });
        return S_OK;
    });
}

HRESULT CKeloTaskContext::get_TaskId(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, taskId_, [this](const char** id) { return wrapped()->getTaskId(id); });
        return S_OK;
    });
}

HRESULT CKeloTaskContext::PopulateTaskInput(IKeloMessage* input) {
    return comMethod([&]() -> HRESULT {
        if (!input) return E_INVALIDARG;
        KeloRef<kelo::IInputStream> in;
        checkKelo(wrapped()->getInputMessage(in.out()));
        checkKelo(CKeloMessageProxy(input).deserialize(in.get()));
        return S_OK;
    });
}

HRESULT CKeloTaskContext::DiscardTaskInput() {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->discardTaskInput());
        return S_OK;
    });
}

// A null message sets an empty output.
HRESULT CKeloTaskContext::SetTaskOutput(IKeloMessage* output) {
    return comMethod([&]() -> HRESULT {
        kelo::ITaskContext* context = wrapped();
        KeloRef<kelo::IObjectUnknown> stream;
        checkKelo(keloAllocateOutputStream(stream.out()));
        if (output) checkKelo(CKeloMessageProxy(output).serialize(stream.get()));
        checkKelo(context->setOutputMessage(stream.get()));
        return S_OK;
    });
}

HRESULT CKeloTaskContext::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return get_SessionId(args.retvalBstr());
    case 2: return get_TaskId(args.retvalBstr());
    case 3: return PopulateTaskInput(args.object<IKeloMessage>(0));
    case 4: return DiscardTaskInput();
    case 5: return SetTaskOutput(args.object<IKeloMessage>(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace kelocom
