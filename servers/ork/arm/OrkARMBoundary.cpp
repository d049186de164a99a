// The resource manager's share of the boundary events: a level per watched
// element, and the larger of the two handed to every session when it changes.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"

using namespace armsupport;

namespace {

const char* const ORK_ARM_BOUNDARY_MEMORY = "AvailableMemory";
const char* const ORK_ARM_BOUNDARY_ADDRESS_SPACE = "AvailableVirtualAddressSpace";

// The session level of an event type: normal 0, proactive 1, severe and
// critical 2; halt and unknown types leave the level as it is.
void applyEvent(int32_t event, uint32_t& level) {
    switch (event) {
        case 1: level = 0; break;
        case 2: level = 1; break;
        case 3:
        case 4: level = 2; break;
        default: break;
    }
}

}  // namespace

int32_t ARM::onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) {
    const ACE_CString appName = getApplicationName();
    LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Entered: App Name: <" << appName.c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Entered: App Name: <" << appName.c_str() << ">");
        ACE_CString name;
        if (element) element->getName(name);
        if (name != ORK_ARM_BOUNDARY_MEMORY && name != ORK_ARM_BOUNDARY_ADDRESS_SPACE) {
            LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Boundry Element: <" << name.c_str()
                                                               << "> not implemened");
            return 0;
        }
        uint32_t oldLevel = 0;
        uint32_t newLevel = 0;
        {
            StateWriteHold state(m_stateLock);
            checkAvailable();
            oldLevel = getBoundaryLevel();
            applyEvent(event, name == ORK_ARM_BOUNDARY_MEMORY ? m_memoryLevel : m_addressSpaceLevel);
            newLevel = getBoundaryLevel();
        }
        if (oldLevel == newLevel) {
            LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << "no action: Old State: <" << oldLevel
                                                               << "> new State: <" << newLevel << ">");
            return 0;
        }
        std::vector<Ref<ISSN>> sessions;
        {
            StateReadHold state(m_stateLock);
            checkAvailable();
            sessions = m_sessionTable.present();
        }
        // Told outside every lock: a session adapting its paging may call back.
        for (const Ref<ISSN>& session : sessions) session->changePagingMode(static_cast<int32_t>(newLevel));
        LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Finished: App Name: <" << appName.c_str() << ">");
        return 0;
    });
    LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Finished:  app name: <" << appName.c_str() << "> hr: <"
                                                       << result << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                                       << (result & 0xFFFFFF) << ">");
    return result;
}
