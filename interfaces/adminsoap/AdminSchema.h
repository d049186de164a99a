// The director's administration interface, version 3: its record types, the
// security header and the request and response element of each operation.
// The build runs soapcpp2 on this file; the generated serializers (defaults,
// mark, write and read of every type) go into the adminsoap library. Child
// elements are unqualified; texts are absent when the pointer is null.

//gsoap kelo schema form: unqualified
//gsoap wsse schema form: unqualified

typedef char *xsd__string;
typedef int xsd__int;
typedef LONG64 xsd__long;
typedef bool xsd__boolean;
typedef unsigned int kelo__SessionID;
typedef unsigned int kelo__TaskID;

// A byte block. Vectors and byte blocks inside records and answers are held
// by pointer: a null pointer (no storage) is not written at all, while a
// block or vector with storage is written even when empty.
struct xsd__base64Binary {
    unsigned char *__ptr;
    int __size;
};

struct kelo__AppAttrDetail {
    kelo__SessionID openSession 1;
    kelo__SessionID suspendSession 1;
    kelo__SessionID abortSession 1;
    xsd__int lastSessionAbortTime 1;
    kelo__SessionID closeSession 1;
    kelo__TaskID totalRunningTask 1;
    kelo__TaskID totalPendingTask 1;
    kelo__TaskID totalDoneTask 1;
    kelo__TaskID totalErrorTask 1;
    xsd__int lastTaskErrorTime 1;
    xsd__string hostPidPairs 0;
    // What the last task error said, when known; after the older elements so
    // that a reader that does not know it stops before it.
    xsd__string lastTaskError 0;
};

struct kelo__AppAttribute {
    xsd__string appName 0;
    xsd__string state 0;
    xsd__string orkHost 0;
    xsd__int orkPid 1;
    xsd__int orkStartTime 1;
    xsd__string consumer 0;
    xsd__string orkVersion 0;
    xsd__int protocolVersion 1;
    struct kelo__AppAttrDetail detail 1;
    struct xsd__base64Binary *profileData 0;
    // The state of the director's handle of its session manager ("Resource
    // Requested" while it waits for a slot), absent when it has none; last,
    // so that a reader that does not know it stops before it.
    xsd__string orkState 0;
};

struct kelo__SessionAttribute {
    kelo__SessionID sessionId 1;
    xsd__string state 0;
    xsd__int priority 1;
    kelo__TaskID pendTasks 1;
    kelo__TaskID runTasks 1;
    kelo__TaskID doneTasks 1;
    kelo__TaskID errTasks 1;
    kelo__TaskID cancelTasks 1;
    xsd__int createTime 1;
    xsd__int numInstances 1;
    xsd__string sessionName 0;
    xsd__string appName 0;
    xsd__string consumer 0;
    xsd__string fromHost 0;
    xsd__string userName 0;
    xsd__string service 0;
    xsd__int endTime 1;
    xsd__string comment 0;
    xsd__int retryLimit 1;
    xsd__boolean failIfTaskFail 1;
    xsd__boolean recoverable 1;
    xsd__string persistSessionHistory 0;
    xsd__string persistTaskHistory 0;
    xsd__string sessionType 0;
    xsd__int lastTaskErrorTime 1;
    xsd__string sessionTag 0;
    xsd__int sessionRetryLimit 1;
    xsd__long totNumRerunTask 1;
    xsd__long totTaskRerunTime 1;
    xsd__long totRunTime 1;
    xsd__long totInputMsgSize 1;
    xsd__long totOutputMsgSize 1;
    xsd__long commonDataSize 1;
    xsd__long totTaskWaitTime 1;
    xsd__string hostPidPairs 0;
    xsd__string orkVersion 0;
    xsd__int protocolVersion 1;
    // The instances the session holds by host, "<host>|<busy>|<idle>;" for
    // each; last, so that a reader that does not know it stops before it.
    xsd__string instanceHosts 0;
};

struct kelo__TaskAttribute {
    kelo__TaskID taskId 1;
    xsd__string state 0;
    xsd__int submitTime 1;
    xsd__int startTime 1;
    xsd__int endTime 1;
    xsd__int runTime 1;
    xsd__string runHost 0;
    xsd__int submitTimeUsec 1;
    xsd__int startTimeUsec 1;
    xsd__int endTimeUsec 1;
    xsd__int siPid 1;
    xsd__int inputMsgSize 1;
    xsd__int outputMsgSize 1;
    xsd__int rerunCount 1;
    xsd__string taskTag 0;
    xsd__string orkVersion 0;
    xsd__int protocolVersion 1;
    xsd__string lastFailureReason 0;
    xsd__string comment 0;
};

struct kelo__TaskIDs {
    kelo__TaskID taskId 1;
};

struct kelo__TaskTerminateResults {
    xsd__string taskTerminateResult 0;
};

struct kelo__AppNames {
    std::string *appName 0;
};

// Vectors: one "item" element per entry; on input entries of any name, and
// SOAP-ENC:arrayType sizes with positions.
struct kelo__AppAttributeVector {
    struct kelo__AppAttribute *__ptr;
    int __size;
};
struct kelo__SessionAttributeVector {
    struct kelo__SessionAttribute *__ptr;
    int __size;
};
struct kelo__TaskAttributeVector {
    struct kelo__TaskAttribute *__ptr;
    int __size;
};
struct kelo__TaskIDVector {
    struct kelo__TaskIDs *__ptr;
    int __size;
};
struct kelo__TaskTerminateResultVector {
    struct kelo__TaskTerminateResults *__ptr;
    int __size;
};
struct kelo__AppNameVector {
    struct kelo__AppNames *__ptr;
    int __size;
};

// The caller's security data; a missing child reads as an empty text.
struct wsse__security {
    std::string userNameToken 1;
    std::string credential 1;
};

struct SOAP_ENV__Header {
    struct wsse__security *wsse__Security 0;
};

// The operations, each a request element (its parameters) and a response
// element (the last parameter).
struct kelo__lumAuthenticateResponse {
};
int kelo__lumAuthenticate(struct kelo__lumAuthenticateResponse *response);

struct kelo__lumRegisterAppResponse {
    struct kelo__AppAttributeVector *appAttrVector 0;
};
int kelo__lumRegisterApp(xsd__boolean force, struct xsd__base64Binary *appProfile,
                         struct kelo__lumRegisterAppResponse *response);

struct kelo__lumUnregisterAppResponse {
};
int kelo__lumUnregisterApp(xsd__string appName, xsd__boolean saveHist, struct kelo__lumUnregisterAppResponse *response);

struct kelo__lumEnableAppResponse {
};
int kelo__lumEnableApp(xsd__string appName, struct kelo__lumEnableAppResponse *response);

struct kelo__lumDisableAppResponse {
};
int kelo__lumDisableApp(xsd__string appName, xsd__boolean saveWorkload, struct kelo__lumDisableAppResponse *response);

struct kelo__lumViewAppResponse {
    struct kelo__AppAttributeVector *appAttrVector 0;
};
int kelo__lumViewApp(xsd__string appName, xsd__string consumerId, xsd__string filter, xsd__boolean detail,
                     struct kelo__lumViewAppResponse *response);

struct kelo__lumViewSessionResponse {
    struct kelo__SessionAttributeVector *sessionAttrVector 0;
};
int kelo__lumViewSession(xsd__string appName, kelo__SessionID sessionId, xsd__string filter, xsd__int maxCap,
                         struct kelo__lumViewSessionResponse *response);

struct kelo__lumModSessionResponse {
};
int kelo__lumModSession(xsd__string appName, kelo__SessionID sessionId, xsd__string filter, xsd__string modStr,
                        struct kelo__lumModSessionResponse *response);

struct kelo__lumTerminateSessionResponse {
};
int kelo__lumTerminateSession(xsd__string appName, kelo__SessionID sessionId, xsd__string comment, xsd__string filter,
                              struct kelo__lumTerminateSessionResponse *response);

struct kelo__lumStopSessionResponse {
};
int kelo__lumStopSession(xsd__string appName, kelo__SessionID sessionId, xsd__string comment, xsd__string filter,
                         struct kelo__lumStopSessionResponse *response);

struct kelo__lumResumeSessionResponse {
};
int kelo__lumResumeSession(xsd__string appName, kelo__SessionID sessionId, xsd__string comment, xsd__string filter,
                           struct kelo__lumResumeSessionResponse *response);

struct kelo__lumViewTaskResponse {
    struct kelo__TaskAttributeVector *taskAttrVector 0;
};
int kelo__lumViewTask(xsd__string appName, kelo__SessionID sessionId, kelo__TaskID taskId, xsd__string filter,
                      xsd__int maxCap, struct kelo__lumViewTaskResponse *response);

struct kelo__lumTerminateTaskResponse {
    struct kelo__TaskTerminateResultVector *taskTerminateResultVector 0;
};
int kelo__lumTerminateTask(xsd__string appName, kelo__SessionID sessionId, struct kelo__TaskIDVector *taskIdList,
                           xsd__string comment, xsd__string filter, struct kelo__lumTerminateTaskResponse *response);

struct kelo__lumShutDownResponse {
    struct kelo__AppAttributeVector *appAttrVector 0;
};
int kelo__lumShutDown(xsd__boolean force, xsd__string consumer, xsd__string filter,
                      struct kelo__lumShutDownResponse *response);

struct kelo__lumSetLogLevelResponse {
};
int kelo__lumSetLogLevel(xsd__string appName, xsd__string loggerName, xsd__int logLevel,
                         struct kelo__lumSetLogLevelResponse *response);

struct kelo__lumQueryAppResponse {
    struct xsd__base64Binary *queryResult 0;
};
int kelo__lumQueryApp(struct xsd__base64Binary *appProfile, xsd__string xmlQuery,
                      struct kelo__lumQueryAppResponse *response);

struct kelo__lumUpdateAppResponse {
    struct xsd__base64Binary *queryResult 0;
};
int kelo__lumUpdateApp(struct xsd__base64Binary *appProfile, xsd__string xmlQuery, xsd__string newValue,
                       struct kelo__lumUpdateAppResponse *response);

struct kelo__lumReregisterAppResponse {
};
int kelo__lumReregisterApp(struct kelo__AppNameVector *appNameList, struct kelo__lumReregisterAppResponse *response);
