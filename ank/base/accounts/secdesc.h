#ifndef ANK_BASE_SECDESC_H
#define ANK_BASE_SECDESC_H

// Security descriptors of the base library.
// Linux adaptation: an account id (SID) is {kind, id}: a user's uid, a
// group's gid, or "Everyone"; a descriptor is {owner uid, group gid, DACL};
// a file's DACL is three access-allowed entries (owner, group, Everyone)
// whose masks come from its mode bits (read 0x1, write-data 0x2,
// execute 0x20). Only files (kind 1) have descriptors on Linux.

#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SD_ACCESS_READ 0x1u
#define SD_ACCESS_WRITE 0x2u
#define SD_ACCESS_EXECUTE 0x20u
#define SD_ACE_ALLOWED 0
#define SD_ACE_DENIED 1
#define SD_MAX_ACES 16

#define SD_OBJECT_FILE 1
#define SD_OBJECT_SERVICE 2
#define SD_OBJECT_KERNEL 3
#define SD_OBJECT_USER 4

enum AccountSidKind { SID_USER = 1, SID_GROUP = 2, SID_EVERYONE = 3 };

typedef struct AccountSid {
    int kind;
    uint32_t id;
} AccountSid;

typedef struct SdAce {
    AccountSid sid;
    uint8_t type;
    uint32_t mask;
} SdAce;

typedef struct SdAcl {
    int count;
    SdAce aces[SD_MAX_ACES];
} SdAcl;

typedef struct SecurityDescriptor {
    int hasOwner;
    uid_t owner;
    int hasGroup;
    gid_t group;
    SdAcl* dacl;  // null: no DACL (everyone has access)
} SecurityDescriptor;

typedef struct AceName {
    char name[512];
    uint8_t type;
    uint32_t mask;
} AceName;

typedef struct SecurityDescriptorNames {
    char owner[512];
    char group[512];
    int16_t aceCount;  // -1 without a DACL
    AceName* aces;     // null when aceCount is 0 or -1
} SecurityDescriptorNames;

SecurityDescriptor* initSD(void);
void freeSD_(SecurityDescriptor* descriptor);
// Without grant an empty DACL (no access); with grant one allowed entry of
// mask for sid (null sid: 0). 1 or 0.
int initSdAcl(SecurityDescriptor* descriptor, int grant, const AccountSid* sid, uint32_t mask);
int freeSdAcl(SecurityDescriptor* descriptor);
// object: a path for kind 1. A new descriptor (freeSD_ frees it), or null.
SecurityDescriptor* getObjectSD(const void* object, int kind, uint32_t information);
int setObjectSD_(const void* object, int kind, uint32_t information,
                 const SecurityDescriptor* descriptor);
// The names of an object's descriptor (system: null or this host).
SecurityDescriptorNames* getQSSecurityDescriptor(const char* system, const void* object, int kind);
// The names of a descriptor already at hand.
SecurityDescriptorNames* describeSD_(const SecurityDescriptor* descriptor);
void freeQSSecurityDescriptor_(SecurityDescriptorNames* names);

// "root": the Linux form of the built-in Administrators group. non-zero.
int localAdminGroupName_(char* name);
// "root" for alias 544, else not found (0). size in characters in/out.
int lookupAliasFromRid(const char* system, uint32_t alias, char* name, uint32_t* size);
// Linux has no access tokens: the process's own credentials, 1.
int getMyToken(void** token);

#ifdef __cplusplus
}
#endif

#endif
