#ifndef SDK_COM_CONNECTIONPOINTS_H
#define SDK_COM_CONNECTIONPOINTS_H

/* A connection-point container with one point per event interface. Sinks
 * are kept with a reference until Unadvise or the container's end; the
 * server never fires an event on them. */

#include <memory>
#include <vector>

#include "SDK/COM/CriticalSection.h"
#include "platform/com/com.h"

namespace kelocom {

class ConnectionPoint final : public IConnectionPoint {
public:
    // owner counts the point's references; container is what it hands back.
    ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid);
    ~ConnectionPoint();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IUnknown** connections) override;

    const IID& iid() const { return iid_; }

private:
    IUnknown* owner_;
    IConnectionPointContainer* container_;
    IID iid_;
    CriticalSection lock_;
    std::vector<IUnknown*> sinks_;  // cookie = index + 1; a null entry is a freed cookie
};

}  // namespace kelocom

#endif
