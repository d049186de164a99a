/* The deployment library (libkelodeploy.so): sessions with the repository
 * service, package upload, lists, links, removal and local verification,
 * as twelve plain C functions.
 *
 * Order of calls: deploy_init; deploy_open; operations on the session;
 * deploy_close; deploy_fini. deploy_init and deploy_fini nest. Every call
 * blocks on the caller's thread until the repository service answered or
 * the time-out passed. Time-outs are seconds: 0 is the client's request
 * time-out (300, or BAX_REQUEST_TIMEOUT when set), a negative one no limit;
 * BAX_CONNECTION_TIMEOUT sets the connection time-out. Calls on one session
 * must not overlap. Every block handed out is freed with its deploy_free
 * function. */
#ifndef KELODEPLOY_H
#define KELODEPLOY_H

#ifdef __cplusplus
extern "C" {
#endif

/* An error: code in the system's layout, message the catalogue's text. */
typedef struct DeployErrorInfo {
    int code;
    char* message;
} DeployErrorInfo;

/* One package of a list; a list is a null-terminated array of pointers. */
typedef struct DeployPackageInfo {
    char** applications; /* null-terminated names of the linked applications */
    char* packageName;
    char* moduleName;
    char* consumerId;
    unsigned int moduleSize;
    int createTime; /* seconds since 1970 */
} DeployPackageInfo;

/* 0, or the negative status of a failure. */
int deploy_init(void);
void deploy_fini(void);

/* Locates the repository service ("BAX_DEPLOY"), connects (connectTimeout
 * seconds, 15 when below 1) and logs on. The session id (1, 2, ...) with
 * *responseToken and *userName set; 0 with *error set on failure. */
int deploy_open(const char* token, const char* consumerId, int connectTimeout, char** responseToken, char** userName,
                DeployErrorInfo** error);
/* Ends the session; an unknown or closed id is ignored. */
void deploy_close(int session);

/* Stores the file (an archive, or an executable sent gzip-compressed as
 * "<name>.gz") under the package name. Null on success. */
DeployErrorInfo* deploy_addPackage(int session, const char* packageName, const char* packagePath, int timeout);
DeployErrorInfo* deploy_getPackageList(int session, const char** consumerIds, int timeout, DeployPackageInfo*** list);
DeployErrorInfo* deploy_removePackage(int session, const char* packageName, int timeout);
DeployErrorInfo* deploy_linkPackageApplication(int session, const char* applicationName, const char* packageName,
                                               int link, int timeout);
DeployErrorInfo* deploy_verifyPackage(int session, const char* packagePath);

/* Each accepts null. */
void deploy_freeChar(char* text);
void deploy_freeErrorInfo(DeployErrorInfo* error);
void deploy_freePackageInfo(DeployPackageInfo** list);

#ifdef __cplusplus
}
#endif

#endif
