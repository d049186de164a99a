#ifndef COMMON_EVENTNOTIFICATION_H
#define COMMON_EVENTNOTIFICATION_H

#include <ace/Null_Mutex.h>
#include <ace/SString.h>
#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>

namespace vor {

// One event to raise: its code and the five texts that become the arguments
// {0} to {4} of the code's catalogue message (empty where unused).
struct EventInfo {
    explicit EventInfo(int32_t code = 0, const ACE_CString& text1 = "", const ACE_CString& text2 = "",
                       const ACE_CString& text3 = "", const ACE_CString& text4 = "", const ACE_CString& text5 = "")
        : code(code), texts{text1, text2, text3, text4, text5} {}
    int32_t code;
    ACE_CString texts[5];
};

// The process-wide sender of system events. Every accepted event is logged
// on "kelo.common.EventAgent" as "Code[S<code>]: <message>" at its level,
// and, between a successful init and fini, handed to the event library and
// its plug-ins (settings ANK_EVENT_MASK, ANK_LIBDIR, ANK_EVENT_PLUGIN).
// init, fini and raiseEvent never throw: they return 0 or an error code with
// the error kept as the thread's last error. Any thread may raise events.
class EventNotification {
public:
    virtual ~EventNotification() = default;

    // Initialises the event library, sets its threshold from ANK_EVENT_MASK
    // and loads the plug-ins "name[parameter]..." of ANK_EVENT_PLUGIN from
    // ANK_LIBDIR. The argument is not used.
    virtual int32_t init(const ACE_CString& unused);
    // Ends the library's use; later events are only logged.
    virtual int32_t fini();
    // Raises the event with its catalogue message filled from the record.
    virtual int32_t triggerEventInterface(EventInfo event);
    // Raises the event with a ready message; codes the event table does not
    // hold and the reserved 75026 and 75027 are refused.
    virtual int32_t raiseEvent(int32_t code, const ACE_CString& message);

protected:
    friend class ACE_Singleton<EventNotification, ACE_Null_Mutex>;
    EventNotification() = default;

    // The steps below throw; the public operations catch.
    void initEventFramework();
    void loadPlugins();
    void triggerEvent(const char* component, int32_t code, const ACE_CString& message);
    // Level 0 writes nothing, 1 FATAL, 2 ERROR, 3 WARN, 4 INFO; others are refused.
    void logEvent(int32_t level, int32_t code, const ACE_CString& message);

private:
    ACE_Thread_Mutex mutex_;
    bool initialised_ = false;
};

typedef ACE_Singleton<EventNotification, ACE_Null_Mutex> EventNotificationSingleton;

}  // namespace vor

#endif
