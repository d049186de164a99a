#ifndef SDK_COM_KELOINTERFACES_H
#define SDK_COM_KELOINTERFACES_H

/* The server's dual interfaces as C++ abstract classes: the seven operations
 * of IDispatch, then the members in their type-library order. Property
 * members are get_<Name> and put_<Name>; out-retval parameters come last. */

#include "platform/com/com.h"

namespace kelo {
class IObjectUnknown;
}

namespace kelocom {

class IKeloAPI;
class IKeloConnection;
class IKeloSession;
class IKeloSessionCreationAttributes;
class IKeloSessionOpenAttributes;
class IKeloInputStream;
class IKeloOutputStream;
class IKeloMessage;
class IKeloConnectionSecurityCallback;
class IKeloTaskInputHandle;
class IKeloTaskOutputHandle;
class IKeloEnum;
class IKeloCOMException;

enum SessionFlags { SendSync = 1, ReceiveSync = 4, AliasSync = 5 };

class IKeloAPI : public IDispatch {
public:
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Uninitialize() = 0;
    virtual HRESULT Connect(BSTR applicationName, IKeloConnectionSecurityCallback* callback,
                            IKeloConnection** connection) = 0;
};

class IKeloConnection : public IDispatch {
public:
    virtual HRESULT CreateSession(IKeloSessionCreationAttributes* attributes, IKeloSession** session) = 0;
    virtual HRESULT OpenSession(IKeloSessionOpenAttributes* attributes, IKeloSession** session) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT get_Id(BSTR* pval) = 0;
};

class IKeloSession : public IDispatch {
public:
    virtual HRESULT SendTaskInput(IKeloMessage* message, IKeloTaskInputHandle** inputHandle) = 0;
    virtual HRESULT FetchTaskOutput(LONG countMax, IKeloEnum** tasks) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT get_Id(BSTR* pval) = 0;
    virtual HRESULT FetchTaskOutputWithTimeOut(LONG countMax, LONG maxTimeOut, IKeloEnum** tasks) = 0;
};

class IKeloSessionCreationAttributes : public IDispatch {
public:
    virtual HRESULT put_CommonData(IKeloMessage* message) = 0;
    virtual HRESULT put_SessionTag(BSTR tag) = 0;
    virtual HRESULT put_SessionFlags(LONG flags) = 0;
    virtual HRESULT put_SessionType(BSTR type) = 0;
    virtual HRESULT put_SessionName(BSTR name) = 0;
};

class IKeloSessionOpenAttributes : public IDispatch {
public:
    virtual HRESULT put_SessionId(BSTR id) = 0;
    virtual HRESULT put_SessionFlags(SessionFlags flags) = 0;
};

class IKeloInputStream : public IDispatch {
public:
    virtual HRESULT ReadString(VARIANT* pval) = 0;
    virtual HRESULT ReadInt32(VARIANT* pval) = 0;
    virtual HRESULT ReadUInt32(VARIANT* pval) = 0;
    virtual HRESULT ReadInt64(VARIANT* pval) = 0;
    virtual HRESULT ReadUInt64(VARIANT* pval) = 0;
    virtual HRESULT ReadBoolean(VARIANT* pval) = 0;
    virtual HRESULT ReadInt16(VARIANT* value) = 0;
    virtual HRESULT ReadUInt16(VARIANT* value) = 0;
    virtual HRESULT ReadFloat(VARIANT* value) = 0;
    virtual HRESULT ReadDouble(VARIANT* value) = 0;
    virtual HRESULT ReadByteArray(VARIANT* value) = 0;
};

class IKeloOutputStream : public IDispatch {
public:
    virtual HRESULT WriteString(VARIANT val) = 0;
    virtual HRESULT WriteInt32(VARIANT val) = 0;
    virtual HRESULT WriteUInt32(VARIANT val) = 0;
    virtual HRESULT WriteInt64(VARIANT val) = 0;
    virtual HRESULT WriteUInt64(VARIANT val) = 0;
    virtual HRESULT WriteBoolean(VARIANT val) = 0;
    virtual HRESULT WriteByteArray(VARIANT val, LONG offset, LONG length) = 0;
    virtual HRESULT WriteInt16(VARIANT val) = 0;
    virtual HRESULT WriteUInt16(VARIANT val) = 0;
    virtual HRESULT WriteFloat(VARIANT val) = 0;
    virtual HRESULT WriteDouble(VARIANT val) = 0;
};

// Implemented by clients; no class of the server.
class IKeloMessage : public IDispatch {
public:
    virtual HRESULT OnSerialize(IKeloOutputStream* outputStream) = 0;
    virtual HRESULT OnDeserialize(IKeloInputStream* inputStream) = 0;
};

class IKeloConnectionSecurityCallback : public IDispatch {
public:
    virtual HRESULT OnGetUsername(BSTR* username) = 0;
    virtual HRESULT OnGetPassword(BSTR* password) = 0;
    virtual HRESULT OnGetAuthname(BSTR* authname) = 0;
    virtual HRESULT OnGetTTL(BSTR* ttl) = 0;
};

class IDefaultConnectionSecurityCallback : public IDispatch {
public:
    virtual HRESULT Init(BSTR username, BSTR password) = 0;
};

class IKeloTaskInputHandle : public IDispatch {
public:
    virtual HRESULT get_Id(BSTR* taskId) = 0;
};

class IKeloTaskOutputHandle : public IDispatch {
public:
    // message is in and out: a reference to the caller's message object.
    virtual HRESULT PopulateTaskOutput(IKeloMessage** message) = 0;
    virtual HRESULT get_Id(BSTR* pval) = 0;
    virtual HRESULT get_IsSuccessful(VARIANT_BOOL* pval) = 0;
    virtual HRESULT GetException(IKeloCOMException** pval) = 0;
};

class IKeloEnum : public IDispatch {
public:
    virtual HRESULT get__NewEnum(IUnknown** ppUnk) = 0;
    virtual HRESULT get_Count(LONG* pval) = 0;
};

class IKeloCOMException : public IDispatch {
public:
    virtual HRESULT What(BSTR* reason) = 0;
    virtual HRESULT GetErrorCode(LONG* code) = 0;
};

class IKeloException : public IDispatch {};

class IKeloSessionContext : public IDispatch {
public:
    virtual HRESULT get_SessionId(BSTR* pval) = 0;
    virtual HRESULT PopulateCommonData(IKeloMessage* commonData) = 0;
    virtual HRESULT DiscardCommonData() = 0;
};

class IKeloTaskContext : public IDispatch {
public:
    virtual HRESULT get_SessionId(BSTR* pval) = 0;
    virtual HRESULT get_TaskId(BSTR* pval) = 0;
    virtual HRESULT PopulateTaskInput(IKeloMessage* input) = 0;
    virtual HRESULT DiscardTaskInput() = 0;
    virtual HRESULT SetTaskOutput(IKeloMessage* output) = 0;
};

// The server's own way to hand a wrapper its kelobase object; not in the
// type library and not reachable through QueryInterface.
class IInternalInit {
public:
    virtual HRESULT Attach(kelo::IObjectUnknown* object) = 0;

protected:
    ~IInternalInit() = default;
};

}  // namespace kelocom

#endif
