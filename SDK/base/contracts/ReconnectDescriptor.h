#ifndef SDK_BASE_RECONNECTDESCRIPTOR_H
#define SDK_BASE_RECONNECTDESCRIPTOR_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/WaitHandle.h"

#include <map>
#include <string>

namespace kelo {

// One reconnection in progress: whom to tell (the sync), the physical
// connection concerned, named text values, the timer of the next attempt
// (-1 when none), the last attempt's error and a completion signal that is
// set once and stays set. It only stores; its users reconnect. Every
// accessor but the two completion operations runs under the object lock.
class ReconnectDescriptor : public BaseObjectRoot, public IReconnectDescriptor {
public:
    // Both are held counted; a null one is reported as an assertion.
    // 0x86004E3E when the completion signal cannot be made.
    ReconnectDescriptor(IReconnectSync* sync, IPhysicalConnection* connection);

    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t getType() override;
    void setType(int32_t type) override;
    void getPhysicalConnection(IPhysicalConnection** out) override;
    void setPhysicalConnection(IPhysicalConnection* connection) override;
    void AddContext(const std::string& name, const std::string& value) override;
    std::string getContext(const std::string& name) override;
    void getSync(IReconnectSync** out) override;
    void setLastException(IException* exception) override;
    void getLastException(IException** out) override;
    int32_t getPeriodicID() override;
    void setPeriodicID(int32_t id) override;
    void waitForComplete() override;
    void signalComplete() override;

protected:
    ~ReconnectDescriptor() override;

private:
    InterfaceSmartPtr<IReconnectSync> sync_;
    InterfaceSmartPtr<IPhysicalConnection> connection_;
    int32_t type_ = 0;
    std::map<std::string, std::string> contexts_;
    InterfaceSmartPtr<IException> lastException_;
    int32_t periodicId_ = -1;
    InterfaceSmartPtr<IWaitHandle> completion_;
};

// The descriptor's last error when it is a peer's refusal of the client's
// credentials (isCredentialRefusal), else null.
InterfaceSmartPtr<IException> credentialRefusalOf(IReconnectDescriptor* descriptor);

}  // namespace kelo

#endif
