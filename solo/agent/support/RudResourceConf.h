#ifndef SOLO_AGENT_RUDRESOURCECONF_H
#define SOLO_AGENT_RUDRESOURCECONF_H

#include "solo/agent/support/RudHostInfo.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>

// The agent's reader of rud_resource.conf, one per process. Lines are
// "type:port:host..." fields separated by runs of ':' (a field in double
// quotes may hold ':'); a line with '#' anywhere, or without ':', is skipped;
// the first line for a host or a service type wins. Each call holds the
// reader's lock: in the library build the host's threads read the file while
// the agent runs on another thread.
class RudResourceConf {
public:
    typedef std::map<ACE_CString, RudHostInfo> HostTable;  // byte-wise name order

    enum Result { READ = 0, NOT_OPENED = 1, REJECTED = 3 };

    static RudResourceConf* instance();

    // Reads the file when its modification time differs from the last
    // successful read. A file with a rejected line is read again next time.
    int32_t init(const ACE_CString& path);
    // The port of the first host line naming that host, or -1.
    int32_t getPortByHostName(const ACE_CString& hostName);
    // 0 and a copy of the service entry; -1 (logged) when there is none.
    int32_t getServiceByName(const ACE_CString& type, RudHostInfo& info);
    bool IsSoloGUIConfExist(const ACE_CString& type);
    // A copy: the table may be read again meanwhile.
    HostTable getHostTable() const;
    ACE_CString getErrorText() const;

    // One line; a rejected line's reason (with its line number when given) is
    // logged and appended to the error text. A field the line lacks is
    // reported as missing; ports are 1 to 65535, slot counts not negative.
    bool parseHostInfo(const ACE_CString& line, RudHostInfo& info, int32_t lineNumber = 0);
    bool addHost(const RudHostInfo& info);

    // For tests: forget the tables and the recorded time.
    void reset();

private:
    RudResourceConf() = default;
    void reject(const ACE_CString& text, int32_t lineNumber);

    mutable std::recursive_mutex lock_;
    HostTable hosts_;
    std::map<ACE_CString, RudHostInfo> services_;
    bool haveReadTime_ = false;
    timespec readTime_{};
    ACE_CString errorText_;
};

#endif
