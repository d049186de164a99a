#ifndef ANK_BASE_ACCOUNTS_H
#define ANK_BASE_ACCOUNTS_H

// Accounts, groups and home folders of the base library.
// Linux adaptation: the system's account database (getpwnam_r, getgrnam_r,
// getgrouplist) stands for the directory service; user names are split by
// getOSUserName_ and "." (this computer) is the only domain with accounts.

#include <stddef.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GroupRecord {
    char* gr_name;
    int gr_gid;
    char** gr_mem;  // NULL-terminated
} GroupRecord;

typedef struct PasswdRecord {
    char* pw_name;
    char* pw_passwd;
    int pw_uid;
    int pw_gid;
    int pw_unset;
    char* pw_gecos;
    char* pw_dir;
    char* pw_shell;
} PasswdRecord;

// The group of that name (a glibc-named getgrnam would replace the C
// library's for the whole process). One process-wide record, overwritten
// and its texts freed by the next call; NULL when not found.
GroupRecord* qrt_getgrnam(const char* name);

// 0 and the account's home folder (at most size - 1 characters), or -1.
// getUserHomeDir keeps answers for a day.
int getUserProfilePath(const char* user, char* out, size_t size);
int getUserHomeDir(const char* user, char* out, size_t size);

// Records from "<QRT_CONFDIR>/passwd" (when it exists and lists the user),
// else built from the account. Each kind is one process-wide record.
PasswdRecord* getPasswdByName_(const char* user);
PasswdRecord* getPasswdWithHome_(const char* user);
// The first passwd-file line with that name, or with that uid when name is NULL.
PasswdRecord* search_for(int uid, const char* name);
int passwdFileExists(void);
// getPasswdByName_ and getPasswdWithHome_ with qserrno 29 for a missing record.
PasswdRecord* getPasswdChecked_(const char* user);
PasswdRecord* getPasswdHomeChecked_(const char* user);
PasswdRecord* passwdFromOsUser_(const char* user);
int getQrtUid_(void);
// This host's name in lower case; out holds at least 256 bytes.
char* getCurrentComputer_(char* out);

// 1 administrator ("LocalSystem", uid 0, or a member of the group
// localAdminGroupName_ names), 0 not, -1 cannot be tested (another host).
int isAdminOfHost(const char* host, const char* user);

// Account administration is left to the system's own tools (useradd,
// passwd): a middleware process that creates accounts or sets passwords
// would need root for a job the host's administrator owns. These give the
// not-implemented result (E_NOTIMPL's value, negative as an int).
int createLocalAcct(const char* user, const char* password, const char* host);
int removeLocalAcct(const char* user, const char* host);
int chgUserPasswd(const char* user, const char* oldPassword, const char* newPassword, const char* domain);
// A password log-on through PAM (see pam_logon.h): 0 valid; 87 for a NULL
// password or a user that cannot be resolved; else the log-on error (1326
// wrong password). Checking another user's password needs root (the shadow
// file); PAM's helper lets any user check only their own.
int isPasswdValid(const char* user, const char* password);
// 0: no domain enumeration on Linux.
int domainHostEnum(const char* domain, int* count, void** list);

// Test hooks: the home-folder look-up (NULL: the account database) and the
// clock of the home cache (NULL: time()).
void setHomeDirLookup_(int (*lookup)(const char* name, char* dir, size_t size));
void setAccountsClock_(time_t (*now)(void));

#ifdef __cplusplus
}
#endif

#endif
