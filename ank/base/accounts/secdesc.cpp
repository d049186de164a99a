// Security descriptors: Linux adaptation over owner, group and mode bits
// (see secdesc.h).
#include "ank/base/accounts/secdesc.h"

#include "ank/base/support/qrt_log.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t maskFromBits(mode_t mode, mode_t read, mode_t write, mode_t execute) {
    return ((mode & read) ? SD_ACCESS_READ : 0) | ((mode & write) ? SD_ACCESS_WRITE : 0) |
           ((mode & execute) ? SD_ACCESS_EXECUTE : 0);
}

mode_t bitsFromMask(uint32_t mask, mode_t read, mode_t write, mode_t execute) {
    return ((mask & SD_ACCESS_READ) ? read : 0) | ((mask & SD_ACCESS_WRITE) ? write : 0) |
           ((mask & SD_ACCESS_EXECUTE) ? execute : 0);
}

void nameOfSid(const AccountSid& sid, char* name, size_t size) {
    std::vector<char> work(16384);
    if (sid.kind == SID_EVERYONE) {
        std::snprintf(name, size, "Everyone");
        return;
    }
    if (sid.kind == SID_USER) {
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(sid.id, &entry, work.data(), work.size(), &found) == 0 && found) {
            std::snprintf(name, size, "%s", found->pw_name);
            return;
        }
    } else if (sid.kind == SID_GROUP) {
        group entry{};
        group* found = nullptr;
        if (getgrgid_r(sid.id, &entry, work.data(), work.size(), &found) == 0 && found) {
            std::snprintf(name, size, "%s", found->gr_name);
            return;
        }
    }
    logMessage_(LOG_ERR, "LookupAccountSid error: %s.", "no such account");
    std::snprintf(name, size, "UNKNOWN!");
}

}  // namespace

extern "C" SecurityDescriptor* initSD(void) {
    auto* descriptor = static_cast<SecurityDescriptor*>(std::calloc(1, sizeof(SecurityDescriptor)));
    if (!descriptor) logMessage_(LOG_ERR, "%s: %s() failed, %m.", "initSD", "malloc");
    return descriptor;
}

extern "C" void freeSD_(SecurityDescriptor* descriptor) { std::free(descriptor); }

extern "C" int initSdAcl(SecurityDescriptor* descriptor, int grant, const AccountSid* sid,
                         uint32_t mask) {
    if (!descriptor || (grant && !sid)) return 0;
    auto* acl = static_cast<SdAcl*>(std::calloc(1, sizeof(SdAcl)));
    if (!acl) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", "initSdAcl", "malloc");
        return 0;
    }
    if (grant) {
        acl->aces[0] = SdAce{*sid, SD_ACE_ALLOWED, mask};
        acl->count = 1;
    }
    std::free(descriptor->dacl);
    descriptor->dacl = acl;
    return 1;
}

extern "C" int freeSdAcl(SecurityDescriptor* descriptor) {
    if (!descriptor) {
        logMessage_(LOG_ERR, "%s: GetSecurityDescriptorDacl failed: %s", "freeSdAcl", "no descriptor");
        return 0;
    }
    std::free(descriptor->dacl);
    descriptor->dacl = nullptr;
    return 1;
}

extern "C" SecurityDescriptor* getObjectSD(const void* object, int kind, uint32_t /*information*/) {
    kind &= 0xff;
    if (kind < SD_OBJECT_FILE || kind > SD_OBJECT_USER) {
        logMessage_(LOG_ERR, "The second argument is incorrect.");
        return nullptr;
    }
    if (kind != SD_OBJECT_FILE) {
        // Services, kernel and user objects have no descriptor on Linux.
        logMessage_(LOG_ERR, "The 1st query for SD failed, error %ld.", 50L);
        return nullptr;
    }
    struct stat info {};
    if (!object || stat(static_cast<const char*>(object), &info) != 0) {
        logMessage_(LOG_ERR, "The 1st query for SD failed, error %ld.", static_cast<long>(errno == ENOENT ? 2 : errno));
        return nullptr;
    }
    SecurityDescriptor* descriptor = initSD();
    if (!descriptor) return nullptr;
    auto* acl = static_cast<SdAcl*>(std::calloc(1, sizeof(SdAcl)));
    if (!acl) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", "getObjectSD", "malloc");
        freeSD_(descriptor);
        return nullptr;
    }
    descriptor->hasOwner = 1;
    descriptor->owner = info.st_uid;
    descriptor->hasGroup = 1;
    descriptor->group = info.st_gid;
    const mode_t mode = info.st_mode;
    acl->aces[0] = SdAce{{SID_USER, info.st_uid}, SD_ACE_ALLOWED, maskFromBits(mode, S_IRUSR, S_IWUSR, S_IXUSR)};
    acl->aces[1] = SdAce{{SID_GROUP, info.st_gid}, SD_ACE_ALLOWED, maskFromBits(mode, S_IRGRP, S_IWGRP, S_IXGRP)};
    acl->aces[2] = SdAce{{SID_EVERYONE, 0}, SD_ACE_ALLOWED, maskFromBits(mode, S_IROTH, S_IWOTH, S_IXOTH)};
    acl->count = 3;
    descriptor->dacl = acl;
    return descriptor;
}

extern "C" int setObjectSD_(const void* object, int kind, uint32_t /*information*/,
                            const SecurityDescriptor* descriptor) {
    kind &= 0xff;
    if (kind < SD_OBJECT_FILE || kind > SD_OBJECT_USER) {
        logMessage_(LOG_ERR, "The type argument is incorrect.");
        return 0;
    }
    if (kind != SD_OBJECT_FILE || !object || !descriptor) {
        logMessage_(LOG_ERR, "Can not set security descriptor, error %ld.", 50L);
        return 0;
    }
    const char* path = static_cast<const char*>(object);
    if (descriptor->hasOwner || descriptor->hasGroup) {
        if (chown(path, descriptor->hasOwner ? descriptor->owner : static_cast<uid_t>(-1),
                  descriptor->hasGroup ? descriptor->group : static_cast<gid_t>(-1)) != 0) {
            logMessage_(LOG_ERR, "Can not set security descriptor, error %ld.", static_cast<long>(errno));
            return 0;
        }
    }
    if (descriptor->dacl) {
        // Allowed entries of the owner, the group and Everyone become the
        // mode; other accounts cannot be expressed in mode bits.
        mode_t mode = 0;
        for (int i = 0; i < descriptor->dacl->count; ++i) {
            const SdAce& ace = descriptor->dacl->aces[i];
            if (ace.type != SD_ACE_ALLOWED) continue;
            if (ace.sid.kind == SID_USER) mode |= bitsFromMask(ace.mask, S_IRUSR, S_IWUSR, S_IXUSR);
            else if (ace.sid.kind == SID_GROUP) mode |= bitsFromMask(ace.mask, S_IRGRP, S_IWGRP, S_IXGRP);
            else if (ace.sid.kind == SID_EVERYONE) mode |= bitsFromMask(ace.mask, S_IROTH, S_IWOTH, S_IXOTH);
        }
        if (chmod(path, mode) != 0) {
            logMessage_(LOG_ERR, "Can not set security descriptor, error %ld.", static_cast<long>(errno));
            return 0;
        }
    }
    return 1;
}

extern "C" SecurityDescriptorNames* describeSD_(const SecurityDescriptor* descriptor) {
    if (!descriptor) return nullptr;
    auto* names = static_cast<SecurityDescriptorNames*>(std::calloc(1, sizeof(SecurityDescriptorNames)));
    if (!names) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", "getQSSecurityDescriptor", "malloc");
        return nullptr;
    }
    if (descriptor->hasOwner) nameOfSid(AccountSid{SID_USER, descriptor->owner}, names->owner, sizeof(names->owner));
    if (descriptor->hasGroup) nameOfSid(AccountSid{SID_GROUP, descriptor->group}, names->group, sizeof(names->group));
    if (!descriptor->dacl) {
        names->aceCount = -1;
        return names;
    }
    names->aceCount = static_cast<int16_t>(descriptor->dacl->count);
    if (names->aceCount == 0) return names;
    names->aces = static_cast<AceName*>(std::calloc(names->aceCount, sizeof(AceName)));
    if (!names->aces) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", "getQSSecurityDescriptor", "malloc");
        std::free(names);
        return nullptr;
    }
    for (int i = 0; i < names->aceCount; ++i) {
        const SdAce& ace = descriptor->dacl->aces[i];
        nameOfSid(ace.sid, names->aces[i].name, sizeof(names->aces[i].name));
        names->aces[i].type = ace.type;
        names->aces[i].mask = ace.mask;
    }
    return names;
}

extern "C" SecurityDescriptorNames* getQSSecurityDescriptor(const char* /*system*/, const void* object,
                                                            int kind) {
    SecurityDescriptor* descriptor = getObjectSD(object, kind, 0);
    if (!descriptor) {
        logMessage_(LOG_ERR, "getObjectSD failed: %s.", "no descriptor");
        return nullptr;
    }
    SecurityDescriptorNames* names = describeSD_(descriptor);
    freeSdAcl(descriptor);
    freeSD_(descriptor);
    return names;
}

extern "C" void freeQSSecurityDescriptor_(SecurityDescriptorNames* names) {
    if (!names) return;
    std::free(names->aces);
    std::free(names);
}

extern "C" int localAdminGroupName_(char* name) {
    if (!name) return 0;
    std::snprintf(name, 40, "root");
    return 1;
}

extern "C" int lookupAliasFromRid(const char* /*system*/, uint32_t alias, char* name, uint32_t* size) {
    if (alias != 544 || !name || !size || *size < 5) return 0;
    std::strcpy(name, "root");
    *size = 4;
    return 1;
}

extern "C" int getMyToken(void** token) {
    if (token) *token = nullptr;
    return 1;
}
