#ifndef SOLO_AGENT_RUDHOSTINFO_H
#define SOLO_AGENT_RUDHOSTINFO_H

#include <ace/SString.h>

#include <cstdint>

// One accepted line of rud_resource.conf: a host's agent ("AGENT") or a
// service entry ("BAX", "LUM_ADMIN", "LUM_SDK", "WEBGUI").
class RudHostInfo {
public:
    const ACE_CString& getType() const { return type_; }
    void setType(const ACE_CString& type) { type_ = type; }
    const ACE_CString& getCmd() const { return cmd_; }
    void setCmd(const ACE_CString& cmd) { cmd_ = cmd; }
    int32_t getPort() const { return port_; }
    void setPort(int32_t port) { port_ = port; }
    const ACE_CString& getHost() const { return host_; }
    void setHost(const ACE_CString& host) { host_ = host; }
    // The line named "localhost" (the host is then this host's name).
    bool namedLocalhost() const { return namedLocalhost_; }
    void setNamedLocalhost(bool named) { namedLocalhost_ = named; }
    int32_t getOrkSlot() const { return orkSlot_; }
    void setOrkSlot(int32_t slots) { orkSlot_ = slots; }
    int32_t getTepSlot() const { return tepSlot_; }
    void setTepSlot(int32_t slots) { tepSlot_ = slots; }
    const ACE_CString& getOsType() const { return osType_; }
    void setOsType(const ACE_CString& osType) { osType_ = osType; }
    float getCpuRatio() const { return cpuRatio_; }
    void setCpuRatio(float ratio) { cpuRatio_ = ratio; }

    // A host line: the type begins with "AGENT".
    bool isAgent() const;

private:
    ACE_CString type_;
    ACE_CString cmd_;
    int32_t port_ = -1;
    ACE_CString host_;
    bool namedLocalhost_ = false;
    int32_t orkSlot_ = 0;
    int32_t tepSlot_ = 0;
    ACE_CString osType_;
    float cpuRatio_ = 0;
};

#endif
