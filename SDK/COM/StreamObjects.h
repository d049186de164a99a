/*
 * Declares four COM objects that each put a dispatch interface in front of one native kelo
 * interface. Attach passes the native object to the inherited attachKelo and returns its HRESULT
 * unchanged. A call can arrive through the typed interface methods or through callMember, which
 * gets the table entry of the member together with the dispatch arguments. The two contexts also
 * hold ids as BSTR members, while the streams declare no data of their own.
 */
#ifndef SDK_COM_STREAMOBJECTS_H
#define SDK_COM_STREAMOBJECTS_H

/* The input and output streams and the service-side session and task
 * contexts. The streams convert VARIANT values to kelobase stream items
 * and back; the contexts give a COM-implemented service its ids and messages. */

#include <string>

#include "SDK/COM/DispatchObject.h"
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/ISessionContext.h"
#include "SDK/base/public/ITaskContext.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/KeloInterfaces.h"
#include "SDK/COM/KeloWrapper.h"

namespace kelocom {

class CKeloInputStream final : public DispatchObject<CKeloInputStream, IKeloInputStream>,
                               public IInternalInit,
                               public KeloWrapper<kelo::IInputStream, __uuidofIInputStream> {
public:
    static constexpr const char* kCoclassName = "CKeloInputStream";
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT ReadString(VARIANT* pval) override;
    HRESULT ReadInt32(VARIANT* pval) override;
    HRESULT ReadUInt32(VARIANT* pval) override;
    HRESULT ReadInt64(VARIANT* pval) override;
    HRESULT ReadUInt64(VARIANT* pval) override;
    HRESULT ReadBoolean(VARIANT* pval) override;
    HRESULT ReadInt16(VARIANT* value) override;
    HRESULT ReadUInt16(VARIANT* value) override;
    HRESULT ReadFloat(VARIANT* value) override;
    HRESULT ReadDouble(VARIANT* value) override;
    HRESULT ReadByteArray(VARIANT* value) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    // T appears only in the return type, so a call has to name it, as in readItem<int32_t>(type).
    // Nothing ties T to the type code at compile time, so the two must be chosen together.
    template <class T>
    T readItem(int32_t type);
    // T has to be named by the caller, while Store is deduced from the last argument. T, type and
    // vt describe one value as C++ type, stream item type and VARIANT type, so a change to one
    // needs a look at the other two.
    template <class T, class Store>
    HRESULT readScalar(VARIANT* out, int32_t type, VARTYPE vt, Store store);
};

class CKeloOutputStream final : public DispatchObject<CKeloOutputStream, IKeloOutputStream>,
                                public IInternalInit,
                                public KeloWrapper<kelo::IOutputStream, __uuidofIOutputStream> {
public:
    static constexpr const char* kCoclassName = "CKeloOutputStream";
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT WriteString(VARIANT val) override;
    HRESULT WriteInt32(VARIANT val) override;
    HRESULT WriteUInt32(VARIANT val) override;
    HRESULT WriteInt64(VARIANT val) override;
    HRESULT WriteUInt64(VARIANT val) override;
    HRESULT WriteBoolean(VARIANT val) override;
    HRESULT WriteByteArray(VARIANT val, LONG offset, LONG length) override;
    HRESULT WriteInt16(VARIANT val) override;
    HRESULT WriteUInt16(VARIANT val) override;
    HRESULT WriteFloat(VARIANT val) override;
    HRESULT WriteDouble(VARIANT val) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    // T is deduced from value, so the exact C++ type of the argument picks the instantiation: a
    // short gives a 16-bit T, an int a 32-bit one. The caller evaluates value before the body can
    // compare val with accepted, so producing it must be valid whatever val holds.
    template <class T>
    HRESULT writeScalar(const VARIANT& val, VARTYPE accepted, const std::string& refusalText, int32_t type, T value);
};

// Its Attach is an operation of its own, not of IInternalInit.
class CKeloSessionContext final : public DispatchObject<CKeloSessionContext, IKeloSessionContext>,
                                  public KeloWrapper<kelo::ISessionContext, __uuidofISessionContext> {
public:
    static constexpr const char* kCoclassName = "CKeloSessionContext";
    ~CKeloSessionContext() override;
    HRESULT get_SessionId(BSTR* pval) override;
    HRESULT PopulateCommonData(IKeloMessage* commonData) override;
    HRESULT DiscardCommonData() override;
    HRESULT Attach(kelo::IObjectUnknown* object) { return attachKelo(object); }
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    // A BSTR is a plain pointer that does not free itself. The null start means that a context
    // with no id yet holds nothing to free.
    BSTR sessionId_ = nullptr;
};

class CKeloTaskContext final : public DispatchObject<CKeloTaskContext, IKeloTaskContext>,
                               public IInternalInit,
                               public KeloWrapper<kelo::ITaskContext, __uuidofITaskContext> {
public:
    static constexpr const char* kCoclassName = "CKeloTaskContext";
    ~CKeloTaskContext() override;
    HRESULT Attach(kelo::IObjectUnknown* object) override { return attachKelo(object); }
    HRESULT get_SessionId(BSTR* pval) override;
    HRESULT get_TaskId(BSTR* pval) override;
    HRESULT PopulateTaskInput(IKeloMessage* input) override;
    HRESULT DiscardTaskInput() override;
    HRESULT SetTaskOutput(IKeloMessage* output) override;
    HRESULT callMember(const MemberDesc& member, DispArgs& args);

private:
    BSTR sessionId_ = nullptr;
    BSTR taskId_ = nullptr;
};

}  // namespace kelocom

#endif
