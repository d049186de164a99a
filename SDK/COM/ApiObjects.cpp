#include "SDK/COM/ApiObjects.h"

#include "SDK/COM/KeloRef.h"
#include "SDK/COM/MessageProxy.h"
#include "SDK/COM/PrivateIds.h"
#include "SDK/COM/SessionObjects.h"
#include "SDK/COM/WrapObject.h"

namespace kelocom {

namespace {

// One COM reference, released at the end of the scope.
template <class T>
class Held {
public:
    explicit Held(T* p) : p_(p) {}
    ~Held() {
        if (p_) p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

// A copy of the BSTR (null stays null); E_OUTOFMEMORY is raised.
BSTR copyOf(BSTR text) {
    if (!text) return nullptr;
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (!copy) KELOCOM_RAISE_COM_ERROR(E_OUTOFMEMORY, "out of memory");
    return copy;
}

void replace(BSTR& field, BSTR value) {
    SysFreeString(field);
    field = value;
}

}  // namespace

HRESULT CKeloAPI::Initialize() {
    return comMethod([&]() -> HRESULT {
        checkKelo(keloInitialize());
        return S_OK;
    });
}

HRESULT CKeloAPI::Uninitialize() {
    return comMethod([&]() -> HRESULT {
        checkKelo(keloUninitialize());
        return S_OK;
    });
}

HRESULT CKeloAPI::Connect(BSTR applicationName, IKeloConnectionSecurityCallback* callback,
                          IKeloConnection** connection) {
    return comMethod([&]() -> HRESULT {
        if (!connection) return E_POINTER;
        *connection = nullptr;
        const std::string name = BstrToUtf8(applicationName);
        std::unique_ptr<CKeloConnectionSecurityCallbackProxy> proxy;
        if (callback) proxy = std::make_unique<CKeloConnectionSecurityCallbackProxy>(callback);
        KeloRef<kelo::IObjectUnknown> made;
        checkKelo(keloConnect(applicationName ? name.c_str() : nullptr, nullptr, proxy.get(), nullptr, made.out()));
        KeloRef<kelo::IConnection3> connection3;
        made.queryInto(__uuidofIConnection3(), connection3);
        made.reset();
        HRESULT hr = wrapKeloObject<CKeloConnection>(connection3.get(), connection);
        if (FAILED(hr)) {
            SetErrorInfo(0, nullptr);  // the activation's HRESULT alone
            return hr;
        }
        // The wrapper now holds the connection; the proxy lives as long as that reference.
        connection3.reset();
        static_cast<CKeloConnection*>(*connection)->keepSecurityCallback(std::move(proxy));
        return S_OK;
    });
}

HRESULT CKeloAPI::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return Initialize();
    case 2: return Uninitialize();
    case 4: return Connect(args.bstr(0), args.object<IKeloConnectionSecurityCallback>(1),
                           args.retvalObject<IKeloConnection>());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloConnection::~CKeloConnection() {
    // The kelobase connection goes before the security callback it may still call.
    releaseKelo();
    // A closed connection asks for no credential again. One never closed may
    // live on in kelobase (its sessions, a reconnect) and still call the
    // callback, so that one is kept rather than freed under it.
    if (closed_)
        securityCallback_.reset();
    else
        securityCallback_.release();
    SysFreeString(id_);
}

HRESULT CKeloConnection::wrapSession(kelo::IObjectUnknown* made, IKeloSession** out) {
    KeloRef<kelo::IObjectUnknown> session;
    *session.out() = made;
    KeloRef<kelo::ISession2> session2;
    session.queryInto(__uuidofISession2(), session2);
    HRESULT hr = wrapKeloObject<CKeloSession>(session2.get(), out);
    if (FAILED(hr)) SetErrorInfo(0, nullptr);  // the activation's HRESULT alone
    return hr;
}

// Only this server's own attributes objects are read; anything else is refused.
HRESULT CKeloConnection::CreateSession(IKeloSessionCreationAttributes* attributes, IKeloSession** session) {
    return comMethod([&]() -> HRESULT {
        if (!session) return E_POINTER;
        *session = nullptr;
        void* own = nullptr;
        if (!attributes || FAILED(attributes->QueryInterface(IID_OwnCreationAttributes, &own)) || !own)
            return E_INVALIDARG;
        // Only CKeloSessionCreationAttributes answers that id, with its default interface.
        Held<IKeloSessionCreationAttributes> held(static_cast<IKeloSessionCreationAttributes*>(own));
        auto* fields = static_cast<CKeloSessionCreationAttributes*>(held.get());
        kelo::IConnection3* connection = wrapped();
        const std::string name = fields->sessionName();
        const std::string type = fields->sessionType();
        Held<IKeloMessage> commonData(fields->commonData());
        const LONG flags = fields->sessionFlags();
        KeloRef<kelo::INamedAttributes> named;
        *named.out() = fields->namedAttributes();
        named->AddRef();
        KeloRef<kelo::IObjectUnknown> namedObject;
        named.queryInto(__uuidofIObjectUnknown(), namedObject);
        KeloRef<kelo::IObjectUnknown> stream;
        checkKelo(keloAllocateOutputStream(stream.out()));
        // No common data leaves the stream empty.
        checkKelo(CKeloMessageProxy(commonData.get()).serialize(stream.get()));
        kelo::IObjectUnknown* made = nullptr;
        checkKelo(connection->createSession(name.c_str(), type.c_str(), static_cast<uint32_t>(flags), nullptr,
                                            stream.get(), namedObject.get(), &made));
        return wrapSession(made, session);
    });
}

// Attaches the session the attributes name, as createSession's result is wrapped.
HRESULT CKeloConnection::OpenSession(IKeloSessionOpenAttributes* attributes, IKeloSession** session) {
    return comMethod([&]() -> HRESULT {
        if (!session) return E_POINTER;
        *session = nullptr;
        void* own = nullptr;
        if (!attributes || FAILED(attributes->QueryInterface(IID_OwnOpenAttributes, &own)) || !own)
            return E_INVALIDARG;
        Held<IKeloSessionOpenAttributes> held(static_cast<IKeloSessionOpenAttributes*>(own));
        auto* fields = static_cast<CKeloSessionOpenAttributes*>(held.get());
        kelo::IConnection3* connection = wrapped();
        const std::string id = fields->sessionId();
        const LONG flags = fields->sessionFlags();
        kelo::IObjectUnknown* made = nullptr;
        checkKelo(connection->openSession(id.c_str(), -1, static_cast<uint32_t>(flags), nullptr, &made));
        return wrapSession(made, session);
    });
}

HRESULT CKeloConnection::Close() {
    return comMethod([&]() -> HRESULT {
        checkKelo(wrapped()->close(-1, -1));
        closed_ = true;
        return S_OK;
    });
}

HRESULT CKeloConnection::get_Id(BSTR* pval) {
    return comMethod([&]() -> HRESULT {
        if (!pval) return E_POINTER;
        *pval = readCachedId(lock_, id_, [this](const char** id) { return wrapped()->getId(id); });
        return S_OK;
    });
}

HRESULT CKeloConnection::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return CreateSession(args.object<IKeloSessionCreationAttributes>(0), args.retvalObject<IKeloSession>());
    case 2: return OpenSession(args.object<IKeloSessionOpenAttributes>(0), args.retvalObject<IKeloSession>());
    case 3: return Close();
    case 4: return get_Id(args.retvalBstr());
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CKeloSessionCreationAttributes::~CKeloSessionCreationAttributes() {
    SysFreeString(name_);
    SysFreeString(type_);
    if (commonData_) commonData_->Release();
    if (attributes_) attributes_->Release();
}

HRESULT CKeloSessionCreationAttributes::finalConstruct() {
    return comMethod([&]() -> HRESULT {
        name_ = SysAllocString(u"");
        type_ = SysAllocString(u"");
        if (!name_ || !type_) return E_OUTOFMEMORY;
        KeloRef<kelo::IObjectUnknown> made;
        checkKelo(keloAllocateNamedAttributes(made.out()));
        KeloRef<kelo::INamedAttributes> named;
        made.queryInto(__uuidofINamedAttributes(), named);
        attributes_ = named.get();
        attributes_->AddRef();
        return S_OK;
    });
}

void* CKeloSessionCreationAttributes::extraInterface(REFIID riid) {
    return riid == IID_OwnCreationAttributes ? static_cast<IKeloSessionCreationAttributes*>(this) : nullptr;
}

std::string CKeloSessionCreationAttributes::sessionName() {
    AutoLock hold(&lock_);
    return BstrToUtf8(name_);
}

std::string CKeloSessionCreationAttributes::sessionType() {
    AutoLock hold(&lock_);
    return BstrToUtf8(type_);
}

LONG CKeloSessionCreationAttributes::sessionFlags() {
    AutoLock hold(&lock_);
    return flags_;
}

IKeloMessage* CKeloSessionCreationAttributes::commonData() {
    AutoLock hold(&lock_);
    if (commonData_) commonData_->AddRef();
    return commonData_;
}

HRESULT CKeloSessionCreationAttributes::put_CommonData(IKeloMessage* message) {
    return comMethod([&]() -> HRESULT {
        if (message) message->AddRef();
        IKeloMessage* old = nullptr;
        {
            AutoLock hold(&lock_);
            old = commonData_;
            commonData_ = message;
        }
        if (old) old->Release();
        return S_OK;
    });
}

HRESULT CKeloSessionCreationAttributes::put_SessionTag(BSTR tag) {
    return comMethod([&]() -> HRESULT {
        const std::string text = BstrToUtf8(tag);
        AutoLock hold(&lock_);
        checkKelo(attributes_->setStringAttribute(__constSessionMetadataAttr(), text.c_str()));
        return S_OK;
    });
}

HRESULT CKeloSessionCreationAttributes::put_SessionFlags(LONG flags) {
    return comMethod([&]() -> HRESULT {
        AutoLock hold(&lock_);
        flags_ = flags;  // kelobase checks the flags when the session is created
        return S_OK;
    });
}

HRESULT CKeloSessionCreationAttributes::put_SessionType(BSTR type) {
    return comMethod([&]() -> HRESULT {
        BSTR copy = copyOf(type);
        AutoLock hold(&lock_);
        replace(type_, copy);
        return S_OK;
    });
}

HRESULT CKeloSessionCreationAttributes::put_SessionName(BSTR name) {
    return comMethod([&]() -> HRESULT {
        BSTR copy = copyOf(name);
        AutoLock hold(&lock_);
        replace(name_, copy);
        return S_OK;
    });
}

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

CKeloSessionOpenAttributes::~CKeloSessionOpenAttributes() { SysFreeString(id_); }

void* CKeloSessionOpenAttributes::extraInterface(REFIID riid) {
    return riid == IID_OwnOpenAttributes ? static_cast<IKeloSessionOpenAttributes*>(this) : nullptr;
}

std::string CKeloSessionOpenAttributes::sessionId() {
    AutoLock hold(&lock_);
    return BstrToUtf8(id_);
}

LONG CKeloSessionOpenAttributes::sessionFlags() {
    AutoLock hold(&lock_);
    return flags_;
}

HRESULT CKeloSessionOpenAttributes::put_SessionId(BSTR id) {
    return comMethod([&]() -> HRESULT {
        BSTR copy = copyOf(id);
        AutoLock hold(&lock_);
        replace(id_, copy);
        return S_OK;
    });
}

HRESULT CKeloSessionOpenAttributes::put_SessionFlags(SessionFlags flags) {
    return comMethod([&]() -> HRESULT {
        AutoLock hold(&lock_);
        flags_ = flags;
        return S_OK;
    });
}

HRESULT CKeloSessionOpenAttributes::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return put_SessionId(args.bstr(0));
    case 2: return put_SessionFlags(static_cast<SessionFlags>(args.lng(0)));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

CDefaultConnectionSecurityCallback::~CDefaultConnectionSecurityCallback() {
    SysFreeString(username_);
    SysFreeString(password_);
}

HRESULT CDefaultConnectionSecurityCallback::Init(BSTR username, BSTR password) {
    return comMethod([&]() -> HRESULT {
        BSTR user = copyOf(username);
        BSTR pass = nullptr;
        try {
            pass = copyOf(password);
        } catch (...) {
            SysFreeString(user);
            throw;
        }
        AutoLock hold(&lock_);
        replace(username_, user);
        replace(password_, pass);
        return S_OK;
    });
}

// Null before Init, as stored.
HRESULT CDefaultConnectionSecurityCallback::OnGetUsername(BSTR* username) {
    return comMethod([&]() -> HRESULT {
        if (!username) return E_POINTER;
        AutoLock hold(&lock_);
        *username = copyOf(username_);
        return S_OK;
    });
}

HRESULT CDefaultConnectionSecurityCallback::OnGetPassword(BSTR* password) {
    return comMethod([&]() -> HRESULT {
        if (!password) return E_POINTER;
        AutoLock hold(&lock_);
        *password = copyOf(password_);
        return S_OK;
    });
}

HRESULT CDefaultConnectionSecurityCallback::OnGetAuthname(BSTR* authname) {
    return comMethod([&]() -> HRESULT {
        if (!authname) return E_POINTER;
        *authname = SysAllocString(u"");
        return *authname ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CDefaultConnectionSecurityCallback::OnGetTTL(BSTR* ttl) {
    return comMethod([&]() -> HRESULT {
        if (!ttl) return E_POINTER;
        *ttl = SysAllocString(u"");
        return *ttl ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CDefaultConnectionSecurityCallback::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return Init(args.bstr(0), args.bstr(1));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CDefaultConnectionSecurityCallback::callSecondMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 1: return OnGetUsername(args.outBstr(0));
    case 2: return OnGetPassword(args.outBstr(0));
    case 3: return OnGetAuthname(args.outBstr(0));
    case 4: return OnGetTTL(args.outBstr(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

void* CDefaultConnectionSecurityCallback::extraInterface(REFIID riid) {
    const InterfaceDesc* callback = findInterface("IKeloConnectionSecurityCallback");
    return riid == callback->iid ? static_cast<IKeloConnectionSecurityCallback*>(this) : nullptr;
}

}  // namespace kelocom
