/*
 * Carries the client's calls on sessions, task handles, task enumerators and exceptions over to
 * the kelobase objects they wrap. A call usually checks its out pointer, runs the kelobase method
 * inside comMethod, where a failing code is raised and comes back as an HRESULT, and wraps a
 * resulting object in a COM class of its own. A session's send yields an input handle and its
 * fetch an enumerator; the enumerator yields output handles, which in turn yield a message's
 * contents or an exception. Late-bound calls arrive through callMember and end in the same methods
 * as direct ones.
 */
#include "SDK/COM/SessionObjects.h"

#include "SDK/COM/KeloRef.h"
#include "SDK/COM/MessageProxy.h"
#include "SDK/COM/StreamObjects.h"
#include "SDK/COM/WrapObject.h"

namespace kelocom {

namespace {

// The interface table must hold this name, as the entry found is dereferenced at once. A reference
// into the table is returned, not a copy.
const IID& sessionEventsIid() { return findInterface("_IKeloSessionEvents")->iid; }

// A wrapper that cannot be made is reported as E_FAIL with no error object.
template <class Impl>
HRESULT wrapOrFail(kelo::IObjectUnknown* object, typename Impl::DefaultInterface** out) {
    if (SUCCEEDED(wrapKeloObject<Impl>(object, out))) return S_OK;
    // The error object belongs to the thread, so one left over from the failed wrapping would
    // otherwise be picked up by the client as the explanation of this E_FAIL.
    SetErrorInfo(0, nullptr);
    return E_FAIL;
}

}  // namespace

// Both connection points get the session as owner. The cast to IKeloSession picks one base, since
// the class reaches IUnknown by more than one path and a bare conversion would be ambiguous.
CKeloSession::CKeloSession()
    : events_(static_cast<IKeloSession*>(this), this, sessionEventsIid()),
      propertyNotify_(static_cast<IKeloSession*>(this), this, IID_IPropertyNotifySink) {}

CKeloSession::~CKeloSession() { SysFreeString(id_); }

// The cast moves the pointer to the right base subobject before it becomes a void pointer.
// Returning plain this would give the caller the wrong method table.
void* CKeloSession::extraInterface(REFIID riid) {
    return riid == IID_IConnectionPointContainer ? static_cast<IConnectionPointContainer*>(this) : nullptr;
}

HRESULT CKeloSession::EnumConnectionPoints(IUnknown** points) {
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CKeloSession::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // Only these two interface ids match. The points are members of the session, so nothing is
    // allocated here, and the reference added below is the one the caller must release.
    ConnectionPoint* found = riid == events_.iid()           ? &events_
                             : riid == propertyNotify_.iid() ? &propertyNotify_
                                                             : nullptr;
    if (!found) return CONNECT_E_NOCONNECTION;
    found->AddRef();
    *point = found;
    return S_OK;
}

// Serializes the message into a fresh kelobase stream, sends that stream and wraps the handle that
// comes back. A message that fails to serialize raises before the send, so no task is created for
// it.
HRESULT CKeloSession::SendTaskInput(IKeloMessage* message, IKeloTaskInputHandle** inputHandle) {
    return comMethod([&]() -> HRESULT {
        if (!inputHandle) return E_POINTER;
        *inputHandle = nullptr;
        kelo::ISession2* session = wrapped();
        KeloRef<kelo::IObjectUnknown> stream;
        checkKelo(keloAllocateOutputStream(stream.out()));
        // The client's OnSerialize runs now, on this thread; no message sends an empty input.
        checkKelo(CKeloMessageProxy(message).serialize(stream.get()));
        KeloRef<kelo::IObjectUnknown> handle;
        checkKelo(session->sendTaskInputWithPriority(stream.get(), false, handle.out()));
        KeloRef<kelo::ITaskInputHandle> inputHandleObject;
        // The send returns a general kelobase object; its task input interface has to be queried
        // before the wrapper can be made.
        handle.queryInto(__uuidofITaskInputHandle(), inputHandleObject);
        return wrapOrFail<CKeloTaskInputHandle>(inputHandleObject.get(), inputHandle);
    });
}

// Has no comMethod of its own: the method it forwards to checks the pointer and turns raised
// errors into a result.
HRESULT CKeloSession::FetchTaskOutput(LONG countMax, IKeloEnum** tasks) {
    return FetchTaskOutputWithTimeOut(countMax, __constTimeoutInfinite(), tasks);
}

HRESULT CKeloSession::FetchTaskOutputWithTimeOut(LONG countMax, LONG maxTimeOut, IKeloEnum** tasks) {
    return comMethod([&]() -> HRESULT {
        if (!tasks) return E_POINTER;
        *tasks = nullptr;
        KeloRef<kelo::IObjectUnknown> outputs;
        // kelobase takes the count as unsigned, so a negative countMax arrives as a very large
        // number: -1 becomes 4294967295.
        checkKelo(wrapped()->fetchTaskOutput(static_cast<uint32_t>(countMax), maxTimeOut, outputs.out()));
        KeloRef<kelo::IEnumItems> items;
        outputs.queryInto(__uuidofIEnumItems(), items);
        return wrapOrFail<CKeloEnum>(items.get(), tasks);
    });
}

HRESULT CKeloSession::Close() {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->close(1, -1));
        return S_OK;
    });
}

// The lambda is how readCachedId asks kelobase for the id; id_ keeps the converted text under
// lock_, and the destructor frees it.
HRESULT CKeloSession::get_Id(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, id_, [this](const char** id) { return wrapped()->getId(id); });
        return S_OK;
    });
}

// The case numbers are the members' dispatch ids, which early-bound clients may have compiled in,
// so a new member needs a new number and none may be reused. Argument indices follow the declared
// parameter order, starting at 0.
HRESULT CKeloSession::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return SendTaskInput(args.object<IKeloMessage>(0), args.retvalObject<IKeloTaskInputHandle>());
    case 2: return FetchTaskOutput(args.lng(0), args.retvalObject<IKeloEnum>());
    case 3: return Close();
    case 4: return get_Id(args.retvalBstr());
    case 5: return FetchTaskOutputWithTimeOut(args.lng(0), args.lng(1), args.retvalObject<IKeloEnum>());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloTaskInputHandle::~CKeloTaskInputHandle() { SysFreeString(id_); }

HRESULT CKeloTaskInputHandle::get_Id(BSTR* taskId) {
    return comMethod([&]() -> HRESULT {
        if (!taskId) return E_POINTER;
        *taskId = readCachedId(lock_, id_, [this](const char** id) { return wrapped()->getId(id); });
        return S_OK;
    });
}

HRESULT CKeloTaskInputHandle::callMember(const MemberDesc& member, DispArgs& args) {
    return member.dispid == 1 ? get_Id(args.retvalBstr()) : DISP_E_MEMBERNOTFOUND;
}

CKeloTaskOutputHandle::~CKeloTaskOutputHandle() { SysFreeString(id_); }

// The client's OnDeserialize is called through its table; its failure is
// the call's result, with the client's own error object kept.
HRESULT CKeloTaskOutputHandle::PopulateTaskOutput(IKeloMessage** message) {
    return comMethod([&]() -> HRESULT {
        // The client passes in its own message object by reference; this method fills that object
        // and never replaces it. A missing pointer and a null message get the same answer.
        if (!message || !*message) return E_INVALIDARG;
        KeloRef<kelo::IObjectUnknown> output;
        checkKelo(wrapped()->getMessage(output.out()));
        KeloRef<kelo::IInputStream> in;
        output.queryInto(__uuidofIInputStream(), in);
        IKeloInputStream* stream = nullptr;
        HRESULT hr = wrapOrFail<CKeloInputStream>(in.get(), &stream);
        if (FAILED(hr)) return hr;
        hr = (*message)->OnDeserialize(stream);
        // Drops this method's reference whether or not the client's call succeeded. A client that
        // wants the stream for longer has to hold its own reference.
        stream->Release();
        // Success codes other than S_OK, such as S_FALSE, are folded into S_OK; failures pass
        // through unchanged.
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT CKeloTaskOutputHandle::get_Id(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, id_, [this](const char** id) { return wrapped()->getId(id); });
        return S_OK;
    });
}

HRESULT CKeloTaskOutputHandle::get_IsSuccessful(VARIANT_BOOL* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        // Read as the octet it is: only exactly 1 counts as success.
        uint8_t successful = 0;
        // Looking at a bool that holds something other than 0 or 1 is undefined in C++, hence the
        // byte. An octet of 2 ends as VARIANT_FALSE.
        checkKelo(wrapped()->isSuccessful(reinterpret_cast<bool*>(&successful)));
        *pval = successful == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CKeloTaskOutputHandle::GetException(IKeloCOMException** pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = nullptr;
        KeloRef<kelo::IException> exception;
        checkKelo(wrapped()->getException(exception.out()));
        return wrapOrFail<CKeloCOMException>(exception.get(), pval);
    });
}

HRESULT CKeloTaskOutputHandle::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return PopulateTaskOutput(args.objectRef<IKeloMessage>(0));
    case 2: return get_Id(args.retvalBstr());
    case 3: return get_IsSuccessful(args.retvalBool());
    case 4: return GetException(args.retvalObject<IKeloCOMException>());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

void* CKeloEnum::extraInterface(REFIID riid) {
    return riid == IID_IEnumVARIANT ? static_cast<IEnumVARIANT*>(this) : nullptr;
}

// Hands out this same object rather than a new enumerator, so loops started from one CKeloEnum
// share a single position. Clone gives a separate object.
HRESULT CKeloEnum::get__NewEnum(IUnknown** ppUnk) {
    return comMethod([&]() -> HRESULT {
        if (!ppUnk) return E_POINTER;
        *ppUnk = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    });
}

HRESULT CKeloEnum::get_Count(LONG* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        int32_t count = 0;
        checkKelo(wrapped()->getCount(&count));
        *pval = count;
        return S_OK;
    });
}

// S_FALSE only when the end came before any element; a short batch is S_OK.
// A failing getNext fails the call and hands out nothing of the batch.
HRESULT CKeloEnum::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    // Lives outside the lambda so that the count can still be reported after a failure, when the
    // catch block has set it back to 0.
    ULONG done = 0;
    HRESULT hr = comMethod([&]() -> HRESULT {
        if (count > 0 && !items) return E_POINTER;
        kelo::IEnumItems* enumeration = wrapped();
        bool ended = false;
        try {
            while (done < count) {
                KeloRef<kelo::IObjectUnknown> item;
                // Three outcomes: negative is an error, 0 delivers an item, and a positive value
                // marks the end. With two items left and three asked for, the third getNext ends
                // the loop and the call gives S_OK with 2 fetched; the following call gives
                // S_FALSE with 0.
                int32_t rc = enumeration->getNext(item.out());
                if (rc < 0) KELOCOM_RAISE_KELO_ERROR(rc);
                if (rc != 0) {
                    ended = true;
                    break;
                }
                IKeloTaskOutputHandle* handle = nullptr;
                HRESULT made = wrapKeloObject<CKeloTaskOutputHandle>(item.get(), &handle);
                if (FAILED(made)) KELOCOM_RAISE_COM_ERROR(made, "Failed to create CKeloTaskOutputHandlePtr object");
                // VariantInit overwrites without releasing, so the caller's array must not hold
                // values that still need clearing.
                VariantInit(&items[done]);
                items[done].vt = VT_DISPATCH;
                // The reference gained from wrapping moves into the variant, so there is no AddRef
                // here; clearing the variant releases the handle.
                items[done].pdispVal = handle;
                ++done;
            }
        } catch (...) {
            // If the third getNext fails, the two handles already stored are released here and the
            // caller sees 0 fetched. Elements past done were never touched.
            for (ULONG i = 0; i < done; ++i) VariantClear(&items[i]);
            done = 0;
            throw;
        }
        return ended && done == 0 ? S_FALSE : S_OK;
    });
    if (fetched) *fetched = done;
    return hr;
}

HRESULT CKeloEnum::Skip(ULONG count) {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->skip(static_cast<int32_t>(count)));
        return S_OK;
    });
}

HRESULT CKeloEnum::Reset() {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->reset());
        return S_OK;
    });
}

// Clones the kelobase enumeration and puts a new CKeloEnum over it, then passes on only its
// IEnumVARIANT.
HRESULT CKeloEnum::Clone(IEnumVARIANT** copy) {
    return comMethod([&]() -> HRESULT {
        if (!copy) return E_POINTER;
        *copy = nullptr;
        KeloRef<kelo::IEnumItems> items;
        checkKelo(wrapped()->clone(items.out()));
        IKeloEnum* cloned = nullptr;
        HRESULT hr = wrapKeloObject<CKeloEnum>(items.get(), &cloned);
        if (FAILED(hr)) KELOCOM_RAISE_COM_ERROR(hr, "Failed to create clone of the Enum object");
        IUnknown* enumerator = nullptr;
        hr = cloned->get__NewEnum(&enumerator);
        // The enumerator pointer holds its own reference to the same object, so this release
        // cannot destroy it. After the query below and the last release, the caller's reference is
        // the one that remains.
        cloned->Release();
        if (FAILED(hr)) KELOCOM_RAISE_COM_ERROR(hr, "Failed to retrieve enumerator interface of the cloned Enum object");
        hr = enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
        enumerator->Release();
        return hr;
    });
}

HRESULT CKeloEnum::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    // DISPID_NEWENUM is the id that automation clients call for a For Each loop.
    case DISPID_NEWENUM: return get__NewEnum(args.retvalUnknown());
    case 1: return get_Count(args.retvalLong());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloCOMException::~CKeloCOMException() { SysFreeString(description_); }

HRESULT CKeloCOMException::What(BSTR* reason) {
    return comMethod([&]() -> HRESULT {
        if (!reason) return E_POINTER;
        *reason = readCachedId(lock_, description_,
                               [this](const char** text) { return wrapped()->getDescription(text); });
        return S_OK;
    });
}

// kelobase's codes carry their message id in the low 24 bits; that is the code a client sees.
HRESULT CKeloCOMException::GetErrorCode(LONG* code) {
    return comMethod([&]() -> HRESULT {
        if (!code) return E_POINTER;
        int32_t full = 0;
        checkKelo(wrapped()->getCode(&full));
        *code = static_cast<LONG>(static_cast<uint32_t>(full) & 0xFFFFFFu);
        return S_OK;
    });
}

// Both members return their value through an ordinary out argument at index 0, not through the
// call's return value as the other classes do.
HRESULT CKeloCOMException::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return What(args.outBstr(0));
    case 2: return GetErrorCode(args.outLong(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// Each requested id is set to DISPID_UNKNOWN, as automation expects with this error. A null ids
// array is tolerated.
HRESULT CKeloException::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CKeloException::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    // A call with one argument gets DISP_E_BADPARAMCOUNT; a call with none, or with null params,
    // gets DISP_E_MEMBERNOTFOUND.
    return params && params->cArgs > 0 ? DISP_E_BADPARAMCOUNT : DISP_E_MEMBERNOTFOUND;
}

}  // namespace kelocom
