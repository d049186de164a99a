#include "SDK/COM/ConnectionPoints.h"

#include <new>

namespace kelocom {

ConnectionPoint::ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid)
    : owner_(owner), container_(container), iid_(iid) {}

ConnectionPoint::~ConnectionPoint() {
    for (IUnknown* sink : sinks_)
        if (sink) sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = container_;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    void* asked = nullptr;
    if (!sink || FAILED(sink->QueryInterface(iid_, &asked)) || !asked) return CONNECT_E_CANNOTCONNECT;
    IUnknown* held = static_cast<IUnknown*>(asked);
    AutoLock hold(&lock_);
    try {
        sinks_.push_back(held);
    } catch (const std::bad_alloc&) {
        held->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    IUnknown* sink = nullptr;
    {
        AutoLock hold(&lock_);
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
        sink = sinks_[cookie - 1];
        sinks_[cookie - 1] = nullptr;
    }
    sink->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IUnknown** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

}  // namespace kelocom
