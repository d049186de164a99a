#ifndef SDK_COM_SESSIONOBJECTS_H
#define SDK_COM_SESSIONOBJECTS_H

/* The session, the task handles, the enumerator of task outputs and the
 * exception objects. Their members answer E_NOTIMPL for now. */

#include "DispatchObject.h"
#include "IEnumItems.h"
#include "IException.h"
#include "ISession.h"
#include "ITaskHandles.h"
#include "KeloEntryPoints.h"
#include "KeloInterfaces.h"
#include "KeloWrapper.h"

namespace kelocom {

class CKeloSession final : public DispatchObject<CKeloSession, IKeloSession>,
                           public IInternalInit,
                           public KeloWrapper<kelo::ISession2, __uuidofISession2> {
public:
    static constexpr const char* kCoclassName = "CKeloSession";
    ~CKeloSession() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT SendTaskInput(IKeloMessage* message, IKeloTaskInputHandle** inputHandle) override;
    HRESULT FetchTaskOutput(LONG countMax, IKeloEnum** tasks) override;
    HRESULT Close() override;
    HRESULT get_Id(BSTR* pval) override;
    HRESULT FetchTaskOutputWithTimeOut(LONG countMax, LONG maxTimeOut, IKeloEnum** tasks) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    BSTR id_ = nullptr;
};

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

// The one class that may be aggregated.
class CKeloEnum final : public DispatchObject<CKeloEnum, IKeloEnum>,
                        public IInternalInit,
                        public KeloWrapper<kelo::IEnumItems, __uuidofIEnumItems> {
public:
    static constexpr const char* kCoclassName = "CKeloEnum";
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT get__NewEnum(IUnknown** ppUnk) override;
    HRESULT get_Count(LONG* pval) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
};

class CKeloCOMException final : public DispatchObject<CKeloCOMException, IKeloCOMException>,
                                public IInternalInit,
                                public KeloWrapper<kelo::IException, __uuidofIException> {
public:
    static constexpr const char* kCoclassName = "CKeloCOMException";
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT What(BSTR* reason) override;
    HRESULT GetErrorCode(LONG* code) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
};

// No members, no ISupportErrorInfo; every late-bound name and call is refused.
class CKeloException final : public DispatchObject<CKeloException, IKeloException> {
public:
    static constexpr const char* kCoclassName = "CKeloException";
    static constexpr bool kSupportsErrorInfo = false;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    HRESULT callMember(const MemberDesc&, DispArgs&) { return DISP_E_MEMBERNOTFOUND; }
};

}  // namespace kelocom

#endif
