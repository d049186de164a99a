/*
 * Declares COM classes that mostly pair two bases: DispatchObject, which supplies the COM side,
 * and KeloWrapper, which holds the kelobase object. Attach ties the two together and has to come
 * before the members that use the wrapped object. Ids and descriptions are cached as BSTRs that
 * the owning class frees in its destructor. CKeloException is the exception, with no kelobase
 * object behind it.
 */
#ifndef SDK_COM_SESSIONOBJECTS_H
#define SDK_COM_SESSIONOBJECTS_H

/* The session, the task handles, the enumerator of task outputs and the
 * exception objects over their kelobase objects. */

#include "SDK/COM/ConnectionPoints.h"
#include "SDK/COM/DispatchObject.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/KeloInterfaces.h"
#include "SDK/COM/KeloWrapper.h"

namespace kelocom {

// Its connection points take sinks and never call them: a session of this
// server has no callback, so there is nothing to fire.
class CKeloSession final : public DispatchObject<CKeloSession, IKeloSession>,
                           public IConnectionPointContainer,
                           public IInternalInit,
                           public KeloWrapper<kelo::ISession2, __uuidofISession2> {
    using Base = DispatchObject<CKeloSession, IKeloSession>;

public:
    static constexpr const char* kCoclassName = "CKeloSession";
    CKeloSession();
    ~CKeloSession() override;
    // IConnectionPointContainer brings in a second set of IUnknown methods. These three overrides
    // send both sets to DispatchObject, so there is one reference count and one answer to
    // QueryInterface whichever interface the client holds.
    HRESULT QueryInterface(REFIID riid, void** object) override { return Base::QueryInterface(riid, object); }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }
    HRESULT EnumConnectionPoints(IUnknown** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
    // Names the interface that this class offers beyond its default one, or gives null for an id
    // it does not know.
    void* extraInterface(REFIID riid);
    // Stores the kelobase object through KeloWrapper, for the interface named in the base class
    // list.
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT SendTaskInput(IKeloMessage* message, IKeloTaskInputHandle** inputHandle) override;
    HRESULT FetchTaskOutput(LONG countMax, IKeloEnum** tasks) override;
    HRESULT Close() override;
    HRESULT get_Id(BSTR* pval) override;
    HRESULT FetchTaskOutputWithTimeOut(LONG countMax, LONG maxTimeOut, IKeloEnum** tasks) override;
    // Late-bound entry: picks the method by the member's dispatch id and unpacks its arguments
    // from args.
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    // Null until get_Id has filled it under lock_; freed by the destructor.
    BSTR id_ = nullptr;
    // Held by value inside the session, so a pointer to either point is good only while the
    // session exists.
    ConnectionPoint events_;
    ConnectionPoint propertyNotify_;
};

// Stands for a task that was sent; the id is all it offers.
class CKeloTaskInputHandle final : public DispatchObject<CKeloTaskInputHandle, IKeloTaskInputHandle>,
                                   public IInternalInit,
                                   public KeloWrapper<kelo::ITaskInputHandle, __uuidofITaskInputHandle> {
public:
    static constexpr const char* kCoclassName = "CKeloTaskInputHandle";
    ~CKeloTaskInputHandle() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT get_Id(BSTR* taskId) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    BSTR id_ = nullptr;
};

// Stands for one fetched task output. PopulateTaskOutput feeds the result to a message object of
// the client's, while get_IsSuccessful and GetException tell how the task ended.
class CKeloTaskOutputHandle final : public DispatchObject<CKeloTaskOutputHandle, IKeloTaskOutputHandle>,
                                    public IInternalInit,
                                    public KeloWrapper<kelo::ITaskOutputHandle, __uuidofITaskOutputHandle> {
public:
    static constexpr const char* kCoclassName = "CKeloTaskOutputHandle";
    ~CKeloTaskOutputHandle() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT PopulateTaskOutput(IKeloMessage** message) override;
    HRESULT get_Id(BSTR* pval) override;
    HRESULT get_IsSuccessful(VARIANT_BOOL* pval) override;
    HRESULT GetException(IKeloCOMException** pval) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    BSTR id_ = nullptr;
};

// The one class that may be aggregated; it is its own IEnumVARIANT, whose
// elements are task output handles.
class CKeloEnum final : public DispatchObject<CKeloEnum, IKeloEnum>,
                        public IEnumVARIANT,
                        public IInternalInit,
                        public KeloWrapper<kelo::IEnumItems, __uuidofIEnumItems> {
    using Base = DispatchObject<CKeloEnum, IKeloEnum>;

public:
    static constexpr const char* kCoclassName = "CKeloEnum";
    // IEnumVARIANT has its own IUnknown methods too, so they are forwarded to the same count and
    // the same QueryInterface as those of IKeloEnum.
    HRESULT QueryInterface(REFIID riid, void** object) override { return Base::QueryInterface(riid, object); }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT get__NewEnum(IUnknown** ppUnk) override;
    HRESULT get_Count(LONG* pval) override;
    // The position is kept by the kelobase enumeration, not in this class, which has no fields of
    // its own. Next, Skip and Reset all act on that one position.
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
    void* extraInterface(REFIID riid);
};

// Presents a kelobase exception to the client: its text, and its code cut down to the message id.
class CKeloCOMException final : public DispatchObject<CKeloCOMException, IKeloCOMException>,
                                public IInternalInit,
                                public KeloWrapper<kelo::IException, __uuidofIException> {
public:
    static constexpr const char* kCoclassName = "CKeloCOMException";
    ~CKeloCOMException() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT What(BSTR* reason) override;
    HRESULT GetErrorCode(LONG* code) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    // Filled by What through the same caching helper that the ids use, and freed by the
    // destructor.
    BSTR description_ = nullptr;
};

// No members, no ISupportErrorInfo; every late-bound name and call is refused.
class CKeloException final : public DispatchObject<CKeloException, IKeloException> {
public:
    static constexpr const char* kCoclassName = "CKeloException";
    static constexpr bool kSupportsErrorInfo = false;
    // Overridden together with Invoke so that name lookup and calls are both answered here,
    // without going through callMember.
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    HRESULT callMember(const MemberDesc&, DispArgs&) { return DISP_E_MEMBERNOTFOUND; }
};

}  // namespace kelocom

#endif
