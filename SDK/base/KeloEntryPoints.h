#ifndef SDK_BASE_KELOENTRYPOINTS_H
#define SDK_BASE_KELOENTRYPOINTS_H

/* The exported entry points of libkelobase.so, callable from C and C++.
 * Every function returns 0 on success and a negative result code on failure;
 * nothing is thrown to the caller. A failing function keeps its error object
 * as the calling thread's last exception (keloGetException), except
 * keloSetException, keloGetException and keloCreateException, which only
 * return their code (an unexpected failure is 0x80000001). Objects handed out
 * carry one reference that the caller releases. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
namespace kelo {
class IException;
class IObjectUnknown;
class IConnectionSecurityCallback;
}  // namespace kelo
typedef kelo::IException KeloException;
typedef kelo::IObjectUnknown KeloObjectUnknown;
typedef kelo::IConnectionSecurityCallback KeloConnectionSecurityCallback;
extern "C" {
#else
typedef struct KeloException KeloException;
typedef struct KeloObjectUnknown KeloObjectUnknown;
typedef struct KeloConnectionSecurityCallback KeloConnectionSecurityCallback;
#endif

#define KELO_EXPORT __attribute__((visibility("default")))

/* Assertion flags: show the report, raise it, log it at ERROR. */
#define KELO_ASSERT_SHOW 1u
#define KELO_ASSERT_RAISE 2u
#define KELO_ASSERT_LOG 4u

/* Raise and lower the API's initialisation count; when it falls to 0 the
 * components made so far are shut down and uninitialised. Lowering a count
 * of 0 does nothing. */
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
KELO_EXPORT int32_t keloSetException(KeloException* exception);
/* Hands the thread's last exception (null when none) with its reference to
 * the caller and empties the slot. */
KELO_EXPORT int32_t keloGetException(KeloException** exception);
/* A new error object with the code, the description and the source
 * "<file> : <line>". */
KELO_EXPORT int32_t keloCreateException(int32_t code, const char* description, const char* file, int32_t line,
                                        KeloException** exception);
/* 0 when the condition holds; otherwise a report of code 0x86004E99, logged
 * at ERROR on "api.base" with KELO_ASSERT_LOG, written to standard error with
 * KELO_ASSERT_SHOW and returned as a failure with KELO_ASSERT_RAISE (else 0). */
KELO_EXPORT int32_t keloAssert(bool condition, const char* description, const char* file, int32_t line,
                               uint32_t flags);

/* Interface ids: functions and 40-byte data blocks holding the same text. */
KELO_EXPORT const char* __uuidofIObjectUnknown(void);
KELO_EXPORT const char* __uuidofIException(void);
KELO_EXPORT extern const char uuidofIObjectUnknown[40];
KELO_EXPORT extern const char uuidofIException[40];

/* Names of the error object's attributes. */
KELO_EXPORT const char* __constAppErrorCode(void);
KELO_EXPORT const char* __constAppErrorMsg(void);
KELO_EXPORT const char* __constAppErrorType(void);
KELO_EXPORT const char* __constIsAppErrorAttached(void);
KELO_EXPORT const char* __constApplyDebugAction(void);

#ifdef __cplusplus
}
#endif

#endif
