#ifndef SDK_BASE_IACTIONSESSION_H
#define SDK_BASE_IACTIONSESSION_H

#include "SDK/base/public/IObjectUnknown.h"
#include "interfaces/client/IVorORK2APISession.h"

#include <cstdint>
#include <string>

class ACE_Message_Block;

namespace tranzo {
class Proxy;
}  // namespace tranzo

namespace kelo {

class IPhysicalConnection;
class ISessionConnection;

// What an action made on a session sends through and is held to, read
// together.
struct ActionSessionParts {
    tranzo::Proxy* proxy = nullptr;
    IPhysicalConnection* physicalConnection = nullptr;
    bool suspended = false;
};

// The session as the actions it runs see it: what they copy into their requests, and the calls
// by which they hand it back what its session manager answered. The session implements it;
// actions sit below sessions and know no more of their owner than this.
class IActionSession : public virtual IObjectUnknown {
public:
    virtual uint32_t getSessionId() = 0;
    virtual std::string getStubName() = 0;
    virtual std::string getSessionName() = 0;
    virtual std::string getSessionType() = 0;
    virtual uint32_t getFlags() const = 0;
    virtual bool getIsSuspended() = 0;
    virtual ACE_Message_Block* getCommonData() = 0;
    virtual ISessionConnection* getConnection() = 0;
    virtual tranzo::Proxy* getProxy() = 0;
    virtual IPhysicalConnection* getPhysicalConnection() = 0;
    // getProxy, getPhysicalConnection and getIsSuspended in one look: an
    // action is made for every task, and each getter takes the session's lock.
    virtual ActionSessionParts getActionParts() = 0;

    // The common data of the update, kept until the update is answered.
    virtual bool findUpdateData(uint32_t updateId, ACE_Message_Block** block) = 0;
    virtual void releaseUpdateData(uint32_t updateId) = 0;
    // A result its session manager sent, to its receiver.
    virtual void deliverResult(corvCDRMarshal::Owned<TaskOutput>& record) = 0;
    // A result taken for delivery that did not reach the user: it may come again.
    virtual void rollbackTaskReceipt(uint32_t taskId) = 0;
    // One more result delivered; the count so far.
    virtual int32_t __counters_incrementTasksDelivered() = 0;

protected:
    ~IActionSession() = default;
};

}  // namespace kelo

#endif
