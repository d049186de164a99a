#include "ApiObjects.h"

namespace kelocom {

HRESULT CKeloAPI::Initialize() { return notImplemented(); }
HRESULT CKeloAPI::Uninitialize() { return notImplemented(); }
HRESULT CKeloAPI::Connect(BSTR, IKeloConnectionSecurityCallback*, IKeloConnection**) { return notImplemented(); }

HRESULT CKeloAPI::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return Initialize();
    case 2: return Uninitialize();
    case 4: return Connect(args.bstr(0), args.object<IKeloConnectionSecurityCallback>(1),
                           args.retvalObject<IKeloConnection>());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloConnection::~CKeloConnection() { SysFreeString(id_); }

HRESULT CKeloConnection::CreateSession(IKeloSessionCreationAttributes*, IKeloSession**) { return notImplemented(); }
HRESULT CKeloConnection::OpenSession(IKeloSessionOpenAttributes*, IKeloSession**) { return notImplemented(); }
HRESULT CKeloConnection::Close() { return notImplemented(); }
HRESULT CKeloConnection::get_Id(BSTR*) { return notImplemented(); }

HRESULT CKeloConnection::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return CreateSession(args.object<IKeloSessionCreationAttributes>(0), args.retvalObject<IKeloSession>());
    case 2: return OpenSession(args.object<IKeloSessionOpenAttributes>(0), args.retvalObject<IKeloSession>());
    case 3: return Close();
    case 4: return get_Id(args.retvalBstr());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloSessionCreationAttributes::put_CommonData(IKeloMessage*) { return notImplemented(); }
HRESULT CKeloSessionCreationAttributes::put_SessionTag(BSTR) { return notImplemented(); }
HRESULT CKeloSessionCreationAttributes::put_SessionFlags(LONG) { return notImplemented(); }
HRESULT CKeloSessionCreationAttributes::put_SessionType(BSTR) { return notImplemented(); }
HRESULT CKeloSessionCreationAttributes::put_SessionName(BSTR) { return notImplemented(); }

HRESULT CKeloSessionCreationAttributes::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return put_CommonData(args.object<IKeloMessage>(0));
    case 2: return put_SessionTag(args.bstr(0));
    case 3: return put_SessionFlags(args.lng(0));
    case 4: return put_SessionType(args.bstr(0));
    case 5: return put_SessionName(args.bstr(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKeloSessionOpenAttributes::put_SessionId(BSTR) { return notImplemented(); }
HRESULT CKeloSessionOpenAttributes::put_SessionFlags(SessionFlags) { return notImplemented(); }

HRESULT CKeloSessionOpenAttributes::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return put_SessionId(args.bstr(0));
    case 2: return put_SessionFlags(static_cast<SessionFlags>(args.lng(0)));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CDefaultConnectionSecurityCallback::Init(BSTR, BSTR) { return notImplemented(); }
HRESULT CDefaultConnectionSecurityCallback::OnGetUsername(BSTR*) { return notImplemented(); }
HRESULT CDefaultConnectionSecurityCallback::OnGetPassword(BSTR*) { return notImplemented(); }
HRESULT CDefaultConnectionSecurityCallback::OnGetAuthname(BSTR*) { return notImplemented(); }
HRESULT CDefaultConnectionSecurityCallback::OnGetTTL(BSTR*) { return notImplemented(); }

HRESULT CDefaultConnectionSecurityCallback::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return Init(args.bstr(0), args.bstr(1));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

void* CDefaultConnectionSecurityCallback::extraInterface(REFIID riid) {
    const InterfaceDesc* callback = findInterface("IKeloConnectionSecurityCallback");
    return riid == callback->iid ? static_cast<IKeloConnectionSecurityCallback*>(this) : nullptr;
}

}  // namespace kelocom
