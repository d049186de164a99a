#ifndef SDK_BASE_KELOENTRYPOINTS_H
#define SDK_BASE_KELOENTRYPOINTS_H

/* The exported entry points of libkelobase.so, callable from C and C++.
 * Every function returns 0 on success and a negative result code on failure;
 * nothing is thrown to the caller. A failing function keeps its error object
 * as the calling thread's last exception (keloGetException), except
 * keloSetException, keloGetException and keloCreateException, which only
 * return their code (an unexpected failure is 0x80000001). Objects handed out
 * carry one reference that the caller releases.
 *
 * The library exports by name. The numbers other platforms import by are
 * kept here for reference:
 *      1 keloInitialize               10 keloAllocateSecurityBuffer
 *      2 keloUninitialize             11 keloFreeSecurityBuffer
 *      3 keloConnect                  12 keloGetServiceDriver
 *      5 keloSetException             13 keloAssert
 *      6 keloGetException             14 keloCreateI18NMessage
 *      7 keloCreateException          15 keloDestroyI18NMessage
 *      8 keloAllocateInputStream      16 keloConnectToCluster
 *      9 keloAllocateOutputStream     17 keloAllocateNamedAttributes
 *   1000-1030 the __uuidof functions, in the order declared below
 *   2500-2512 the __const functions, in the order declared below
 *   20000     TIMEOUT_INFINITE
 *   50002-50022 the uuidof data, in the order declared below */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
namespace kelo {
class IException;
class IObjectUnknown;
class IConnectionSecurityCallback;
}  // namespace kelo
// No global KeloException in C++: it would clash with the C++ API's
// kelo::KeloException in code that says "using namespace kelo".
#define KELO_ENTRY_EXCEPTION kelo::IException
typedef kelo::IObjectUnknown KeloObjectUnknown;
typedef kelo::IConnectionSecurityCallback KeloConnectionSecurityCallback;
extern "C" {
#else
typedef struct KeloException KeloException;
#define KELO_ENTRY_EXCEPTION KeloException
typedef struct KeloObjectUnknown KeloObjectUnknown;
typedef struct KeloConnectionSecurityCallback KeloConnectionSecurityCallback;
#endif

#define KELO_EXPORT __attribute__((visibility("default")))

/* Assertion flags: show the report, raise it, log it at ERROR. */
#define KELO_ASSERT_SHOW 1u
#define KELO_ASSERT_RAISE 2u
#define KELO_ASSERT_LOG 4u

/* ---------------------------------------------------------------- functions */

/* Raise and lower the API's initialisation count. When it falls to 0 every
 * connection and session is told, the components stop, the messaging layer
 * and ACE are finalised; a later keloInitialize brings them back on demand.
 * Lowering a count of 0 does nothing. Called from a callback (on the
 * operation thread), the call that would bring the count to 0 fails with
 * 0x86004E4C and changes nothing. */
KELO_EXPORT int32_t keloInitialize(void);
KELO_EXPORT int32_t keloUninitialize(void);

/* Opens a connection to the application: the director of the cluster URL
 * ("" for the orchestration layer's default configuration, a "file://" or a
 * "master_list://" URL) names the application's session manager, and the
 * connection is registered there. The reserved arguments are not read
 * (pass null). On success *connection holds the connection with one
 * reference; on failure it is null. A null cluster URL fails with 0x86004E35
 * "CURL", a null out pointer with 0x86004E35 "connection", before
 * keloInitialize with 0x86004E88. */
KELO_EXPORT int32_t keloConnectToCluster(const char* clusterUrl, const char* applicationName, void* reserved,
                                         KeloConnectionSecurityCallback* securityCallback, void* reserved2,
                                         KeloObjectUnknown** connection);
/* keloConnectToCluster with the empty cluster URL. */
KELO_EXPORT int32_t keloConnect(const char* applicationName, void* reserved,
                                KeloConnectionSecurityCallback* securityCallback, void* reserved2,
                                KeloObjectUnknown** connection);

/* Stores the exception as the thread's last one, taking over the caller's
 * reference, and releases the one stored before (null empties the slot). */
KELO_EXPORT int32_t keloSetException(KELO_ENTRY_EXCEPTION* exception);
/* Hands the thread's last exception (null when none) with its reference to
 * the caller and empties the slot. */
KELO_EXPORT int32_t keloGetException(KELO_ENTRY_EXCEPTION** exception);
/* A new error object with the code, the description and the source
 * "<file> : <line>" (at most 511 characters). */
KELO_EXPORT int32_t keloCreateException(int32_t code, const char* description, const char* file, int32_t line,
                                        KELO_ENTRY_EXCEPTION** exception);
/* 0 when the condition holds; otherwise a report of code 0x86004E99, written
 * to standard error with KELO_ASSERT_SHOW (one line, "Kelo Assetion Failed: "
 * and the text), logged at ERROR on "api.base" with KELO_ASSERT_LOG and
 * returned as a failure with KELO_ASSERT_RAISE (else 0). */
KELO_EXPORT int32_t keloAssert(bool condition, const char* description, const char* file, int32_t line,
                               uint32_t flags);

/* A new, empty input stream, output stream or named-attribute set as
 * IObjectUnknown, with one reference for the caller. */
KELO_EXPORT int32_t keloAllocateInputStream(KeloObjectUnknown** stream);
KELO_EXPORT int32_t keloAllocateOutputStream(KeloObjectUnknown** stream);
KELO_EXPORT int32_t keloAllocateNamedAttributes(KeloObjectUnknown** attributes);

/* The process's service driver as IObjectUnknown, with one reference for the caller. */
KELO_EXPORT int32_t keloGetServiceDriver(KeloObjectUnknown** serviceDriver);

/* A buffer of the security library for credentials (0x86004E8C when it has
 * none); given back with keloFreeSecurityBuffer or consumed by the library. */
KELO_EXPORT int32_t keloAllocateSecurityBuffer(uint32_t size, void** buffer);
KELO_EXPORT int32_t keloFreeSecurityBuffer(void* buffer);

/* A new copy of the catalogue text of the message id filled with the
 * arguments up to the first null one, or of the default text when the
 * catalogue has none; freed (and set to null) by keloDestroyI18NMessage. */
KELO_EXPORT int32_t keloCreateI18NMessage(int32_t messageId, const char* defaultText, const char* argument1,
                                          const char* argument2, const char* argument3, const char* argument4,
                                          const char* argument5, const char* argument6, const char* argument7,
                                          const char* argument8, const char* argument9, const char* argument10,
                                          const char* argument11, char** message);
KELO_EXPORT int32_t keloDestroyI18NMessage(char** message);

/* -------------------------------------------------------- interface ids */

/* Functions and 40-octet data blocks holding the same id texts. */
KELO_EXPORT const char* __uuidofIObjectUnknown(void);
KELO_EXPORT const char* __uuidofIConnection(void);
KELO_EXPORT const char* __uuidofIConnectionSecurityCallback(void);
KELO_EXPORT const char* __uuidofISession(void);
KELO_EXPORT const char* __uuidofISessionCallback(void);
KELO_EXPORT const char* __uuidofISerializeable(void);
KELO_EXPORT const char* __uuidofIDataStream(void);
KELO_EXPORT const char* __uuidofIInputStream(void);
KELO_EXPORT const char* __uuidofIOutputStream(void);
KELO_EXPORT const char* __uuidofITaskInputHandle(void);
KELO_EXPORT const char* __uuidofITaskOutputHandle(void);
KELO_EXPORT const char* __uuidofIEnumItems(void);
KELO_EXPORT const char* __uuidofIMessage(void);
KELO_EXPORT const char* __uuidofIServiceContext(void);
KELO_EXPORT const char* __uuidofISessionContext(void);
KELO_EXPORT const char* __uuidofIServiceContainer(void);
KELO_EXPORT const char* __uuidofIServiceDriver(void);
KELO_EXPORT const char* __uuidofITaskContext(void);
KELO_EXPORT const char* __uuidofIException(void);
KELO_EXPORT const char* __uuidofIConnection2(void);
KELO_EXPORT const char* __uuidofISession2(void);
KELO_EXPORT const char* __uuidofIConnection3(void);
KELO_EXPORT const char* __uuidofINamedAttributes(void);
KELO_EXPORT const char* __uuidofITaskInputHandle2(void);
KELO_EXPORT const char* __uuidofISession3(void);
KELO_EXPORT const char* __uuidofIVersionedServiceContainer(void);
KELO_EXPORT const char* __uuidofIServiceDriver2(void);
KELO_EXPORT const char* __uuidofIUserObjectUnknown(void);
KELO_EXPORT const char* __uuidofISessionContext2(void);
KELO_EXPORT const char* __uuidofIVersionedServiceContainer2(void);
KELO_EXPORT const char* __uuidofIServiceContext2(void);

KELO_EXPORT extern const char uuidofIObjectUnknown[40];
KELO_EXPORT extern const char uuidofIConnection[40];
KELO_EXPORT extern const char uuidofIConnectionSecurityCallback[40];
KELO_EXPORT extern const char uuidofISession[40];
KELO_EXPORT extern const char uuidofISessionCallback[40];
KELO_EXPORT extern const char uuidofISerializeable[40];
KELO_EXPORT extern const char uuidofIDataStream[40];
KELO_EXPORT extern const char uuidofIInputStream[40];
KELO_EXPORT extern const char uuidofIOutputStream[40];
KELO_EXPORT extern const char uuidofITaskInputHandle[40];
KELO_EXPORT extern const char uuidofITaskOutputHandle[40];
KELO_EXPORT extern const char uuidofIEnumItems[40];
KELO_EXPORT extern const char uuidofIMessage[40];
KELO_EXPORT extern const char uuidofIServiceContext[40];
KELO_EXPORT extern const char uuidofISessionContext[40];
KELO_EXPORT extern const char uuidofIServiceContainer[40];
KELO_EXPORT extern const char uuidofIServiceDriver[40];
KELO_EXPORT extern const char uuidofITaskContext[40];
KELO_EXPORT extern const char uuidofIException[40];
KELO_EXPORT extern const char uuidofIConnection2[40];
KELO_EXPORT extern const char uuidofISession2[40];

/* ------------------------------------------------------------ constants */

KELO_EXPORT int32_t __constTimeoutInfinite(void);           /* -1: wait without limit */
KELO_EXPORT int32_t __constTimeoutMax(void);                /* 31556926 seconds */
KELO_EXPORT int32_t __constTimeoutMin(void);                /* 0 */
KELO_EXPORT const char* __constSessionMetadataAttr(void);   /* "sessionTag" */
KELO_EXPORT const char* __constAppErrorCode(void);          /* "appErrorCode" */
KELO_EXPORT const char* __constAppErrorMsg(void);           /* "appErrorMsg" */
KELO_EXPORT const char* __constAppErrorType(void);          /* "appErrorType" */
KELO_EXPORT const char* __constIsAppErrorAttached(void);    /* "isAppErrorAttached" */
KELO_EXPORT int32_t __constNullLength(void);                /* -1 */
KELO_EXPORT const char* __constTaskTagAttr(void);           /* "taskTag" */
KELO_EXPORT const char* __constSessionPriorityAttr(void);   /* "sessionPriority" */
KELO_EXPORT const char* __constSessionServiceNameAttr(void); /* "serviceName" */
KELO_EXPORT const char* __constApplyDebugAction(void);      /* "ApplyDebugAction" */

/* -1, as __constTimeoutInfinite gives it. */
KELO_EXPORT extern const int32_t TIMEOUT_INFINITE;

#ifdef __cplusplus
}
#endif

#endif
