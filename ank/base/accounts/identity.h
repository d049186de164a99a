#ifndef ANK_BASE_IDENTITY_H
#define ANK_BASE_IDENTITY_H

// User names of the base library: the identity functions, their optional
// library and the built-in defaults, the user-domain list and the password
// file.
//
// Linux adaptation: Linux accounts have no domains or SIDs. "." stands for
// this computer and is the only domain an account can be found in; a user
// id is the account's uid. The identity library is "<QRT_SERVERDIR>/ankid.so",
// trusted only when owned by root and not writable by group or others.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*GetQrtUserFn)(char* buffer, int size);
typedef int (*GetQrtUserByNameFn)(const char* name, const char* domain, char* buffer, int size);
typedef int (*GetQrtUserByUidFn)(int uid, char* buffer, int size);
typedef int (*GetOSUserNameFn)(const char* qrtName, char* name, int nameSize, char* domain,
                               int domainSize);
typedef int (*GetOSUidFn)(const char* qrtName, int* uid);

typedef struct IdFunctions {
    int attempted;
    int failed;
    void* library;
    GetQrtUserFn getQrtUser;
    GetQrtUserByNameFn getQrtUserByName;
    GetQrtUserByUidFn getQrtUserByUid;
    GetOSUserNameFn getOSUserName;
    GetOSUidFn getOSUid;
} IdFunctions;

// Dispatchers: 0, or -1 with the function's error in qserrno (83 when the
// identity library was refused).
int qrtUser_(char* buffer, int size);
int qrtUserByName_(const char* name, const char* domain, char* buffer, int size);
int qrtUserByUid_(int uid, char* buffer, int size);
int osUserName_(const char* qrtName, char* name, int nameSize, char* domain, int domainSize);
int osUid_(const char* qrtName, int* uid);

// The earlier names, kept for their callers: 0, or the error number (also
// in qserrno).
int getQrtUser_(char* buffer, int size);
int getQrtUserByUid_(int uid, char* buffer, int size);
int getOSUserName_(const char* qrtName, char* name, int nameSize, char* domain, int domainSize);
int getOSUid_(const char* qrtName, int* uid);

int idLibReady_(IdFunctions* table);
int initIdLib(IdFunctions* table);
void idLibDefaults_(IdFunctions* table);
// 1 when the library at path may be loaded: owned by adminName (case
// ignored), not writable by group or others; else logs why and 0.
int idLibTrusted_(const char* path, const char* adminName);
void* loadLib_(const char* path);
void* getExport_(void* library, const char* name);
void freeLib_(void* library);

int defGetQrtUser(char* buffer, int size);
int defGetQrtUserByName_(const char* name, const char* domain, char* buffer, int size);
int defGetQrtUserByUid_(int uid, char* buffer, int size);
int defGetOSUserName(const char* qrtName, char* name, int nameSize, char* domain, int domainSize);
int defGetOSUid_(const char* qrtName, int* uid);

// The previous value, or 3 for a value other than 0 and 1.
int setKeepDomain4BaseCmd_(int value);
int isUserDomain_(const char* domain);
// A copy (free it) of the first listed domain that has the account, or null.
char* findUserDomain_(const char* name);
int hasUserDomain_(const char* name);
// The part after "\" when the domain before it is listed in QRT_USER_DOMAIN
// (":" or blank separated, "." the local host), else the name itself.
const char* stripUserDomain_(const char* name);

// The user's 64-byte password field from "passwd.qrtuser" (free it), zeroed
// when the user has no record; null when the file cannot be read or is not
// safe (owned by root or this process's account, no group/other access).
char* getQrtUserPass_(const char* user);
// Test hook: the pause between attempts to open the password file.
void setQrtUserPassPause_(void (*pause)(int milliseconds));

#ifdef __cplusplus
}
#endif

#endif
