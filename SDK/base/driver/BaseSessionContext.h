#ifndef SDK_BASE_BASESESSIONCONTEXT_H
#define SDK_BASE_BASESESSIONCONTEXT_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/ISessionContext.h"

#include <cstdint>
#include <string>
#include <vector>

class ACE_Message_Block;

namespace kelo {

// The one session context of a service process, a member of the service
// driver, which fills it on its worker thread between the container's calls.
// Like the service context it holds a reference to itself and is ended only
// by its owner. The object lock guards the common data and the update list.
class BaseSessionContext : public BaseObjectRoot, public ISessionContext2 {
public:
    BaseSessionContext();
    ~BaseSessionContext() override;

    int32_t QueryInterface(const char* iid, void** out) override;
    int32_t getSessionId(const char** sessionId) override;
    int32_t getCommonData(IInputStream** commonData) override;
    int32_t discardCommonData() override;
    int32_t hasUpdate(int32_t updateType, bool* hasIt) override;

    void setSessionId(uint32_t sessionId);
    uint32_t sessionId() const { return m_sessionId; }
    // Takes over the block (null for none) and releases the one held before.
    void setCommonData(ACE_Message_Block* commonData);
    // An update request: the list is emptied; a block (taken over) becomes
    // the common data and the list then holds the common-data update.
    void applyUpdate(ACE_Message_Block* updateData);

protected:
    void destroy() override {}

private:
    uint32_t m_sessionId = 0;
    std::string m_sessionIdText = "0";
    ACE_Message_Block* m_commonData = nullptr;
    std::vector<int32_t> m_updateList;
};

}  // namespace kelo

#endif
