/*
 * Fills a slot record from its allocation data and writes it to the log on request. dump turns the
 * caller's number into a log4cxx level once and uses it for its three lines, so the logger's
 * threshold shows or hides them together. With level 3, for example, they appear at INFO.
 */
#include "resource/XrmResource.h"

#include "resource/ResLog.h"

namespace {
log4cxx::LoggerPtr xrmResourceLogger() {
    // Shared by the slots of this class, so dumping many of them looks the logger up once.
    static log4cxx::LoggerPtr instance = resmngr::logger("XrmResource");
    return instance;
}
}  // namespace

XrmResource::XrmResource(const ACE_CString& name, float cpuFactor, const ACE_CString& osType,
                         const ACE_CString& allocationId, const ACE_CString& consumerId)
    : m_name(name),
      m_osType(osType),
      m_allocationId(allocationId),
      m_consumerId(consumerId),
      m_cpuFactor(cpuFactor),
      m_releaseFlag(0) {}

void XrmResource::dump(int level) {
    const log4cxx::LevelPtr at = resmngr::dumpLevel(level);
    LOG4CXX_LOG(xrmResourceLogger(), at, "Enter XrmResource::dump");
    LOG4CXX_LOG(xrmResourceLogger(), at,
                "XrmResource name = <" << m_name << "> osType = <" << m_osType << "> containerId = <" << m_containerId
                                       << "> consumerId = <" << m_consumerId << "> allocationId = <" << m_allocationId
                                       << "> cpuFactor = <" << m_cpuFactor << "> releaseFlag = <" << m_releaseFlag
                                       << ">");
    LOG4CXX_LOG(xrmResourceLogger(), at, "Exit XrmResource::dump");
}
