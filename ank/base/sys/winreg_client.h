#ifndef ANK_BASE_WINREG_CLIENT_H
#define ANK_BASE_WINREG_CLIENT_H

// Registry values, network paths, executable paths and pipe requests of the
// base library. Results are Windows error numbers (0 success) or 1/0 as each
// function says.

#include "winreg.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Reads a value of root\subKey into data (*size in/out); a null name only
// tests that the key opens. 234 when the value does not fit (data untouched).
int32_t queryRegKeyValue(HKEY root, const char* subKey, const char* name, uint32_t* type,
                         uint8_t* data, uint32_t* size);
// Creates or opens root\subKey; with set non-zero writes the value, else
// deletes it.
int32_t qrtSetKeyValue(HKEY root, const char* subKey, const char* name, int set, uint32_t type,
                       const uint8_t* data, uint32_t size);
// Makes QRT_CLUSTER_ID and ANK_CLUSTER_ID equal (the mode's own one wins).
void syncClusterIds_(void);
// 1 when the cluster's registry value QRT_USE_LOCAL_NT starts with "y"/"Y".
int useLocalNtAccounts_(void);

// Linux adaptation: no command interpreter network-folder check; nothing to do.
void disableUncCheck_(void);
// Linux adaptation: no redirected drives; the path is left as it is.
char* getUniversalPath_(char* path);
// The current directory (at most 1023 characters) into buffer (1024 bytes).
char* getUniversalCwd_(char* buffer);
// 1 for a null or non-UNC path; Linux adaptation: a UNC path answers 50.
int getNetUseConnection(char* path);
// 1 for a null path, 0 for a path that is not a drive; a drive path 50.
int cancelNetUseConnection(const char* path);

// Linux adaptation: a process handle is its pid. The executable's full path
// (at most 1023 characters; path holds 1024 bytes) or its base name: 1 or 0.
int getBinaryPathByProcHandle(int process, char* path);
int getBinaryPathByPid(int pid, char* path);
int getBinaryNameByProcHandle_(int process, char* name);
int getBinaryNameByPid_(int pid, char* name);

// Sends "<type> <request>" to the service's pipe on host (null, "." or this
// host) and reads its reply into reply (1024 bytes, may be null).
// 0 success; 9 cannot open; 10 exchange failed; 11 malformed reply;
// 12 request too long; another reply status as it came.
int pipeRequest_(const char* host, const char* service, int type, const char* request,
                 char* reply);

#ifdef __cplusplus
}
#endif

#endif
