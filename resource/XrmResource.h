/*
 * Keeps one slot's data in memory behind the IXrmRes interface. Name, type, factor, allocation and
 * consumer are fixed at construction; the container id and the release flag are the two values
 * that change later, through their setters.
 */
#ifndef RESOURCE_XRMRESOURCE_H
#define RESOURCE_XRMRESOURCE_H

#include "resource/IXrmRes.h"

#include <cstdint>

// The leased slot as this subsystem makes it: no container and release flag
// 0 when made. It has no lock of its own.
class XrmResource : public IXrmRes {
public:
    XrmResource(const ACE_CString& name, float cpuFactor, const ACE_CString& osType, const ACE_CString& allocationId,
                const ACE_CString& consumerId);

    // Returns a reference into the slot, valid while the slot lives; the other text getters return
    // copies.
    const ACE_CString& getName() override { return m_name; }
    float getCpuFactor() override { return m_cpuFactor; }
    ACE_CString getOsType() override { return m_osType; }
    ACE_CString getContainerId() override { return m_containerId; }
    void setContainerId(const ACE_CString& containerId) override { m_containerId = containerId; }
    ACE_CString getAllocationId() override { return m_allocationId; }
    ACE_CString getConsumerId() override { return m_consumerId; }
    void dump(int level) override;
    virtual int32_t getReleaseFlag() { return m_releaseFlag; }
    virtual void setReleaseFlag(int32_t flag) { m_releaseFlag = flag; }

private:
    ACE_CString m_name;
    ACE_CString m_osType;
    ACE_CString m_containerId;
    ACE_CString m_allocationId;
    ACE_CString m_consumerId;
    float m_cpuFactor;
    // Stored and logged here; no method of this class acts on it.
    int32_t m_releaseFlag;
};

#endif
