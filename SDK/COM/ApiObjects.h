#ifndef SDK_COM_APIOBJECTS_H
#define SDK_COM_APIOBJECTS_H

/* The API factory, the connection, the session attribute objects and the
 * default security callback. */

#include <atomic>
#include <memory>

#include "SDK/COM/DispatchObject.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/KeloInterfaces.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/COM/KeloWrapper.h"
#include "SDK/COM/SecurityCallbackProxy.h"

namespace kelocom {

class CKeloAPI final : public DispatchObject<CKeloAPI, IKeloAPI> {
public:
    static constexpr const char* kCoclassName = "CKeloAPI";
    HRESULT Initialize() override;
    HRESULT Uninitialize() override;
    HRESULT Connect(BSTR applicationName, IKeloConnectionSecurityCallback* callback,
                    IKeloConnection** connection) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
};

class CKeloConnection final : public DispatchObject<CKeloConnection, IKeloConnection>,
                              public IInternalInit,
                              public KeloWrapper<kelo::IConnection3, __uuidofIConnection3> {
public:
    static constexpr const char* kCoclassName = "CKeloConnection";
    ~CKeloConnection() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT CreateSession(IKeloSessionCreationAttributes* attributes, IKeloSession** session) override;
    HRESULT OpenSession(IKeloSessionOpenAttributes* attributes, IKeloSession** session) override;
    HRESULT Close() override;
    HRESULT get_Id(BSTR* pval) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
    // The security callback kelobase was given for this connection; it is
    // freed after the kelobase connection is released, once the client closed it.
    void keepSecurityCallback(std::unique_ptr<CKeloConnectionSecurityCallbackProxy> callback) {
        securityCallback_ = std::move(callback);
    }

private:
    HRESULT wrapSession(kelo::IObjectUnknown* session, IKeloSession** out);

    BSTR id_ = nullptr;
    std::atomic<bool> closed_{false};
    std::unique_ptr<CKeloConnectionSecurityCallbackProxy> securityCallback_;
};

// Each field is read and written under the lock on its own.
class CKeloSessionCreationAttributes final
    : public DispatchObject<CKeloSessionCreationAttributes, IKeloSessionCreationAttributes> {
public:
    static constexpr const char* kCoclassName = "CKeloSessionCreationAttributes";
    ~CKeloSessionCreationAttributes() override;
    HRESULT finalConstruct() override;
    HRESULT put_CommonData(IKeloMessage* message) override;
    HRESULT put_SessionTag(BSTR tag) override;
    HRESULT put_SessionFlags(LONG flags) override;
    HRESULT put_SessionType(BSTR type) override;
    HRESULT put_SessionName(BSTR name) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
    void* extraInterface(REFIID riid);

    std::string sessionName();
    std::string sessionType();
    LONG sessionFlags();
    IKeloMessage* commonData();  // with a reference for the caller, or null
    kelo::INamedAttributes* namedAttributes() { return attributes_; }

private:
    CriticalSection lock_;
    BSTR name_ = nullptr;
    BSTR type_ = nullptr;
    LONG flags_ = AliasSync;
    IKeloMessage* commonData_ = nullptr;
    kelo::INamedAttributes* attributes_ = nullptr;
};

class CKeloSessionOpenAttributes final
    : public DispatchObject<CKeloSessionOpenAttributes, IKeloSessionOpenAttributes> {
public:
    static constexpr const char* kCoclassName = "CKeloSessionOpenAttributes";
    ~CKeloSessionOpenAttributes() override;
    HRESULT put_SessionId(BSTR id) override;
    HRESULT put_SessionFlags(SessionFlags flags) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
    void* extraInterface(REFIID riid);

    std::string sessionId();
    LONG sessionFlags();

private:
    CriticalSection lock_;
    BSTR id_ = nullptr;
    LONG flags_ = AliasSync;
};

// Answers IKeloConnectionSecurityCallback too, whose late binding reaches
// its own members (through SecondDispatch), not Init of the default one.
class CDefaultConnectionSecurityCallback final
    : public DispatchObject<CDefaultConnectionSecurityCallback, IDefaultConnectionSecurityCallback>,
      public SecondDispatch<CDefaultConnectionSecurityCallback, IKeloConnectionSecurityCallback> {
    using Base = DispatchObject<CDefaultConnectionSecurityCallback, IDefaultConnectionSecurityCallback>;

public:
    static constexpr const char* kCoclassName = "CDefaultConnectionSecurityCallback";
    static constexpr const char* kSecondInterfaceName = "IKeloConnectionSecurityCallback";
    // One identity for both interfaces; each keeps its own IDispatch.
    HRESULT QueryInterface(REFIID riid, void** object) override { return Base::QueryInterface(riid, object); }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }

    HRESULT Init(BSTR username, BSTR password) override;
    HRESULT OnGetUsername(BSTR* username) override;
    HRESULT OnGetPassword(BSTR* password) override;
    HRESULT OnGetAuthname(BSTR* authname) override;
    HRESULT OnGetTTL(BSTR* ttl) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);
    HRESULT callSecondMember(const MemberDesc& member, DispArgs& args);
    void* extraInterface(REFIID riid);
    ~CDefaultConnectionSecurityCallback() override;

private:
    CriticalSection lock_;
    BSTR username_ = nullptr;
    BSTR password_ = nullptr;
};

}  // namespace kelocom

#endif
