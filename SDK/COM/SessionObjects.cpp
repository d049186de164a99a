#include "SessionObjects.h"

namespace kelocom {

CKeloSession::~CKeloSession() { SysFreeString(id_); }

HRESULT CKeloSession::SendTaskInput(IKeloMessage*, IKeloTaskInputHandle**) { return notImplemented(); }
HRESULT CKeloSession::FetchTaskOutput(LONG, IKeloEnum**) { return notImplemented(); }
HRESULT CKeloSession::Close() { return notImplemented(); }
HRESULT CKeloSession::get_Id(BSTR*) { return notImplemented(); }
HRESULT CKeloSession::FetchTaskOutputWithTimeOut(LONG, LONG, IKeloEnum**) { return notImplemented(); }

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

HRESULT CKeloTaskInputHandle::get_Id(BSTR*) { return notImplemented(); }

HRESULT CKeloTaskInputHandle::callMember(const MemberDesc& member, DispArgs& args) {
    return member.dispid == 1 ? get_Id(args.retvalBstr()) : DISP_E_MEMBERNOTFOUND;
}

CKeloTaskOutputHandle::~CKeloTaskOutputHandle() { SysFreeString(id_); }

HRESULT CKeloTaskOutputHandle::PopulateTaskOutput(IKeloMessage**) { return notImplemented(); }
HRESULT CKeloTaskOutputHandle::get_Id(BSTR*) { return notImplemented(); }
HRESULT CKeloTaskOutputHandle::get_IsSuccessful(VARIANT_BOOL*) { return notImplemented(); }
HRESULT CKeloTaskOutputHandle::GetException(IKeloCOMException**) { return notImplemented(); }

HRESULT CKeloTaskOutputHandle::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return PopulateTaskOutput(args.objectRef<IKeloMessage>(0));
    case 2: return get_Id(args.retvalBstr());
    case 3: return get_IsSuccessful(args.retvalBool());
    case 4: return GetException(args.retvalObject<IKeloCOMException>());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloEnum::get__NewEnum(IUnknown**) { return notImplemented(); }
HRESULT CKeloEnum::get_Count(LONG*) { return notImplemented(); }

HRESULT CKeloEnum::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case DISPID_NEWENUM: return get__NewEnum(args.retvalUnknown());
    case 1: return get_Count(args.retvalLong());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloCOMException::What(BSTR*) { return notImplemented(); }
HRESULT CKeloCOMException::GetErrorCode(LONG*) { return notImplemented(); }

HRESULT CKeloCOMException::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return What(args.outBstr(0));
    case 2: return GetErrorCode(args.outLong(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloException::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CKeloException::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    return params && params->cArgs > 0 ? DISP_E_BADPARAMCOUNT : DISP_E_MEMBERNOTFOUND;
}

}  // namespace kelocom
