#ifndef SERVERS_TEP_DAEMON_SERLMANAGER_H
#define SERVERS_TEP_DAEMON_SERLMANAGER_H

#include "ActionsPair.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <map>

class ACE_Message_Block;
class ISerlWriter;
class SerlServiceEvent;

namespace si {
class CdrHeader;
class ICdrAble;
}  // namespace si

namespace tep {

class ServiceProperty;

// The replay recorder of one service instance, driven by the instance's
// debug setting: "none" records nothing; "full" appends every sent request
// to one replay log opened at the first; "customized" keeps, per op code,
// the requests a fresh service process needs to reach the instance's state
// and writes them as a new replay log when a failure event asks for it.
// Neither entry point throws: 0 or a negative code (logged at WARN, the
// error kept as the thread's last error).
class SerlManager {
public:
    SerlManager();
    // Closes the log and drops every kept request.
    virtual ~SerlManager();
    SerlManager(const SerlManager&) = delete;
    SerlManager& operator=(const SerlManager&) = delete;

    int32_t setNextEvent(const ACE_Message_Block* sent, const si::ICdrAble& request, const si::CdrHeader& header,
                         ServiceProperty& property);
    int32_t notifyServiceEvent(const ACE_CString& reason, ServiceMethod method, ServiceProperty& property,
                               DebugAction debugAction, bool perform);

    // Creates <KELO_HOME or .>/work/serl/<application>/<service>/ (mode 0775)
    // and returns it, with its trailing "/", and the base name
    // <application>.<service>.<host>.<service pid>.<local time stamp>, with
    // ".<n>" after it when a log of that name is there already.
    // Throws a VorException (0x8900ea62) when a directory cannot be made, and
    // also for a name that would leave that folder or break the base name.
    static void makeReplayLogPath(const ServiceProperty& property, ACE_CString& directory, ACE_CString& baseName);

private:
    void setEvent(SerlServiceEvent* event);
    void clearServiceEvent(int32_t opCode);
    void interruptService(SerlServiceEvent* event);
    void writeEvent(int32_t opCode);
    void writeAllEvents();
    void clearAllEvents();
    void openReplayLog(const ServiceProperty& property);
    void closeReplayLog();
    // Applies the op code's rule to a request kept in memory (taken over).
    void keepEvent(SerlServiceEvent* event);

    std::map<int32_t, SerlServiceEvent*> events_;
    int32_t lastOpCode_ = -1;
    ISerlWriter* writer_ = nullptr;
    mutable ACE_Recursive_Thread_Mutex lock_;
    ACE_CString replayLogPath_;
};

}  // namespace tep

#endif
