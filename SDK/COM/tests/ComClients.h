#ifndef SDK_COM_TESTS_COMCLIENTS_H
#define SDK_COM_TESTS_COMCLIENTS_H

/* Objects a COM client implements: a message, a security callback and
 * event sinks, each counting the calls it gets. */

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "SDK/COM/KeloInterfaces.h"
#include "SDK/COM/TypeLibrary.h"

namespace kelocom_test {

// IUnknown and the IDispatch operations of a client object: Invoke is
// counted and refused, so a test sees the server never goes through it.
template <class Interface>
class ClientObject : public Interface {
public:
    ClientObject(const IID& own) : own_(own) {}
    std::atomic<int> invokes{0};

    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != own_) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        ++invokes;
        return E_NOTIMPL;
    }
    ULONG refs() const { return refs_; }

protected:
    virtual ~ClientObject() = default;

private:
    const IID own_;
    std::atomic<ULONG> refs_{1};
};

inline const IID& iidOf(const char* name) { return kelocom::findInterface(name)->iid; }

class TestMessage final : public ClientObject<kelocom::IKeloMessage> {
public:
    TestMessage() : ClientObject(iidOf("IKeloMessage")) {}
    std::function<HRESULT(kelocom::IKeloOutputStream*)> write = [](kelocom::IKeloOutputStream*) { return S_OK; };
    std::function<HRESULT(kelocom::IKeloInputStream*)> read = [](kelocom::IKeloInputStream*) { return S_OK; };
    std::atomic<int> serializations{0};
    std::atomic<int> deserializations{0};

    HRESULT OnSerialize(kelocom::IKeloOutputStream* stream) override {
        ++serializations;
        return write(stream);
    }
    HRESULT OnDeserialize(kelocom::IKeloInputStream* stream) override {
        ++deserializations;
        return read(stream);
    }
};

// Answers each member with its text (UTF-8) and HRESULT; counts the calls.
class TestSecurityCallback final : public ClientObject<kelocom::IKeloConnectionSecurityCallback> {
public:
    TestSecurityCallback() : ClientObject(iidOf("IKeloConnectionSecurityCallback")) {}
    std::map<std::string, std::pair<HRESULT, std::string>> answers;
    std::atomic<int> calls{0};

    HRESULT OnGetUsername(BSTR* out) override { return answer("OnGetUsername", out); }
    HRESULT OnGetPassword(BSTR* out) override { return answer("OnGetPassword", out); }
    HRESULT OnGetAuthname(BSTR* out) override { return answer("OnGetAuthname", out); }
    HRESULT OnGetTTL(BSTR* out) override { return answer("OnGetTTL", out); }

private:
    HRESULT answer(const std::string& member, BSTR* out) {
        ++calls;
        auto found = answers.find(member);
        if (found == answers.end()) return E_NOTIMPL;
        *out = Utf8ToBstr(found->second.second);
        return found->second.first;
    }
};

// A sink of property changes; any call is counted.
class TestPropertySink final : public IPropertyNotifySink {
public:
    std::atomic<int> calls{0};
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IPropertyNotifySink) return E_NOINTERFACE;
        *object = static_cast<IPropertyNotifySink*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // lives on the test's stack
    HRESULT OnChanged(DISPID) override { return ++calls, S_OK; }
    HRESULT OnRequestEdit(DISPID) override { return ++calls, S_OK; }
    std::atomic<ULONG> refs{1};
};

// A sink of the session's events: a dispatch object answering their id.
class TestEventSink final : public ClientObject<IDispatch> {
public:
    TestEventSink() : ClientObject(iidOf("_IKeloSessionEvents")) {}
};

}  // namespace kelocom_test

#endif
