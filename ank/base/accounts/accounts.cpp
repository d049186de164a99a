// Accounts, groups and home folders (Linux adaptation, see accounts.h).
#include "ank/base/accounts/accounts.h"

#include "ank/base/accounts/identity.h"
#include "ank/base/accounts/pam_logon.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/accounts/secdesc.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kNotImplemented = static_cast<int>(0x80004001u);
const time_t kHomeCacheFresh = 86400;

GroupRecord g_group = {nullptr, 0, nullptr};

struct HomeDirCacheEntry {
    std::string user;
    std::string home;
    time_t stored;
};
std::vector<HomeDirCacheEntry> g_homeCache;  // sorted by user, case ignored

int (*g_homeLookup)(const char*, char*, size_t) = nullptr;
time_t (*g_clock)(void) = nullptr;

time_t now() { return g_clock ? g_clock() : time(nullptr); }

int homeFromDatabase(const char* name, char* dir, size_t size) {
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name, &entry, work.data(), work.size(), &found) != 0 || !found) return -1;
    std::snprintf(dir, size, "%s", found->pw_dir ? found->pw_dir : "");
    return 0;
}

// The account part of a user name of this computer's domain; false (logged)
// when the name does not split or names another domain.
bool localAccount(const char* fname, const char* user, std::string& account) {
    char name[40], domain[40];
    if (getOSUserName_(user, name, sizeof(name), domain, sizeof(domain)) != 0) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed. %s", fname, "getOSUserName_", user, "no such account");
        return false;
    }
    account = name;
    return std::strcmp(domain, ".") == 0;
}

std::string tempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string text = dir && *dir ? dir : "/tmp";
    return text.substr(0, 1023);
}

std::string passwdFilePath() {
    const char* dir = qrtParams[QRT_CONFDIR_].paramValue;
    return std::string(dir ? dir : ".") + "/passwd";
}

// The record read from the passwd file: its texts live in g_fileLine.
PasswdRecord g_fileRecord;
char g_fileLine[1024];
PasswdRecord g_osRecord;
std::string g_osName, g_osHome;

// Splits one line (without its newline) into the record; missing fields
// are empty texts.
void parsePasswdLine(char* line, PasswdRecord& record) {
    line[std::strcspn(line, "\n")] = '\0';
    char* fields[7];
    char* cursor = line;
    for (int i = 0; i < 7; ++i) {
        fields[i] = cursor;
        char* colon = std::strchr(cursor, ':');
        if (colon) {
            *colon = '\0';
            cursor = colon + 1;
        } else {
            cursor += std::strlen(cursor);
        }
    }
    record.pw_name = fields[0];
    record.pw_passwd = fields[1];
    record.pw_uid = std::atoi(fields[2]);
    record.pw_gid = std::atoi(fields[3]);
    record.pw_gecos = fields[4];
    record.pw_dir = fields[5];
    record.pw_shell = fields[6];
}

int g_passwdFileExists = -1;

}  // namespace

extern "C" void setHomeDirLookup_(int (*lookup)(const char*, char*, size_t)) { g_homeLookup = lookup; }
extern "C" void setAccountsClock_(time_t (*clock)(void)) { g_clock = clock; }

extern "C" GroupRecord* qrt_getgrnam(const char* name) {
    static const char fname[] = "getgrnam";
    if (!name) return nullptr;
    char user[40], domain[40];
    if (!std::strchr(name, '\\')) {
        // A bare name is a group of this computer: the user names' domain
        // search would take it for an account (and find none, or the
        // domain of a user who happens to share the name).
        if (std::strlen(name) >= sizeof(user)) return nullptr;
        std::snprintf(user, sizeof(user), "%s", name);
    } else {
        if (getOSUserName_(name, user, sizeof(user), domain, sizeof(domain)) != 0) {
            if (logclass & LC_AUTH)
                logMessage_(LOG_DEBUG, "%s: %s(%s) failed. %s", fname, "getOSUserName_", name, "no such name");
            return nullptr;
        }
        if (std::strcmp(domain, ".") != 0) return nullptr;  // only this computer has groups
    }
    std::free(g_group.gr_name);
    if (g_group.gr_mem)
        for (char** member = g_group.gr_mem; *member; ++member) std::free(*member);
    std::free(g_group.gr_mem);
    g_group = GroupRecord{nullptr, 0, nullptr};

    std::vector<char> work(65536);
    group entry{};
    group* found = nullptr;
    if (getgrnam_r(user, &entry, work.data(), work.size(), &found) != 0 || !found) {
        logMessage_(LOG_ERR, "%s: ADsGetObject failed to get group %s: 0x%X", fname, user, 0x80005000u);
        return nullptr;
    }
    size_t count = 0;
    while (found->gr_mem && found->gr_mem[count]) ++count;
    g_group.gr_mem = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    g_group.gr_name = strdup(user);
    if (!g_group.gr_mem || !g_group.gr_name) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", fname, "calloc");
        return nullptr;
    }
    g_group.gr_gid = static_cast<int>(found->gr_gid);
    for (size_t i = 0; i < count; ++i) g_group.gr_mem[i] = strdup(found->gr_mem[i]);
    return &g_group;
}

static int homeOrProfile(const char* fname, const char* user, char* out, size_t size, bool cached) {
    if (!user || !out || size == 0) {
        if (logclass & LC_TRACE) logMessage_(LOG_DEBUG2, "%s: failed, user=NULL", fname);
        return -1;
    }
    auto byUser = [](const HomeDirCacheEntry& entry, const char* name) {
        return strcasecmp(entry.user.c_str(), name) < 0;
    };
    auto at = std::lower_bound(g_homeCache.begin(), g_homeCache.end(), user, byUser);
    const bool inCache = at != g_homeCache.end() && strcasecmp(at->user.c_str(), user) == 0;
    if (cached && inCache && now() - at->stored < kHomeCacheFresh) {
        std::snprintf(out, size, "%s", at->home.c_str());
        return 0;
    }
    std::string account;
    if (!localAccount(fname, user, account)) return -1;
    char home[1024];
    if ((g_homeLookup ? g_homeLookup : homeFromDatabase)(account.c_str(), home, sizeof(home)) != 0) {
        logMessage_(LOG_ERR, "%s: get user(%s) home directory failed.", fname, user);
        return -1;
    }
    std::snprintf(out, size, "%s", home);
    if (cached) {
        if (inCache) *at = HomeDirCacheEntry{user, home, now()};
        else g_homeCache.insert(at, HomeDirCacheEntry{user, home, now()});
    }
    return 0;
}

extern "C" int getUserProfilePath(const char* user, char* out, size_t size) {
    // Linux adaptation: the profile is the home folder.
    return homeOrProfile("getUserProfilePath", user, out, size, false);
}

extern "C" int getUserHomeDir(const char* user, char* out, size_t size) {
    return homeOrProfile("getUserHomeDir", user, out, size, true);
}

extern "C" int passwdFileExists(void) {
    if (g_passwdFileExists >= 0) {
        initenv_(nullptr, nullptr);
        return g_passwdFileExists;
    }
    const std::string path = passwdFilePath();
    FILE* file = std::fopen(path.c_str(), "rb");
    g_passwdFileExists = file ? 1 : 0;
    if (file) std::fclose(file);
    else if (logclass & LC_TRACE)
        logMessage_(LOG_DEBUG, "passwdFileExists: No passwd file %s: %m", path.c_str());
    return g_passwdFileExists;
}

extern "C" PasswdRecord* search_for(int uid, const char* name) {
    const std::string path = passwdFilePath();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        logMessage_(LOG_DEBUG, "search_for: unable to open passwd file %s: %m", path.c_str());
        return nullptr;
    }
    PasswdRecord* result = nullptr;
    // Pieces of at most 1023 characters: the rest of a longer line is a
    // line of its own.
    while (!result && std::fgets(g_fileLine, sizeof(g_fileLine), file)) {
        PasswdRecord record{};
        parsePasswdLine(g_fileLine, record);
        if (name ? std::strcmp(record.pw_name, name) == 0 : record.pw_uid == uid) {
            g_fileRecord = record;
            result = &g_fileRecord;
        }
    }
    std::fclose(file);
    return result;
}

extern "C" PasswdRecord* passwdFromOsUser_(const char* user) {
    char name[40], domain[40];
    int uid = -1;
    if (!user || getOSUserName_(user, name, sizeof(name), domain, sizeof(domain)) != 0 ||
        getOSUid_(user, &uid) != 0)
        return nullptr;
    g_osName = name;
    g_osHome = tempDirectory();
    g_osRecord = PasswdRecord{};
    g_osRecord.pw_name = &g_osName[0];
    g_osRecord.pw_uid = uid;
    g_osRecord.pw_gid = 0;
    g_osRecord.pw_dir = &g_osHome[0];
    return &g_osRecord;
}

extern "C" PasswdRecord* getPasswdByName_(const char* user) {
    if (!user) return nullptr;
    if (passwdFileExists()) {
        if (PasswdRecord* record = search_for(0, user)) return record;
    }
    return passwdFromOsUser_(user);
}

extern "C" PasswdRecord* getPasswdWithHome_(const char* user) {
    PasswdRecord* record = getPasswdByName_(user);
    if (!record) return nullptr;
    static char home[512];
    if (getUserHomeDir(user, home, sizeof(home)) != 0 || home[0] == '\0')
        std::snprintf(home, sizeof(home), "%s", tempDirectory().c_str());
    record->pw_dir = home;
    return record;
}

extern "C" PasswdRecord* getPasswdChecked_(const char* user) {
    PasswdRecord* record = getPasswdByName_(user);
    if (!record) qserrno = 29;
    return record;
}

extern "C" PasswdRecord* getPasswdHomeChecked_(const char* user) {
    PasswdRecord* record = getPasswdWithHome_(user);
    if (!record) qserrno = 29;
    return record;
}

extern "C" int getQrtUid_(void) {
    char user[256];
    int uid = -1;
    if (getQrtUser_(user, sizeof(user)) != 0 || getOSUid_(user, &uid) != 0) return -1;
    return uid;
}

extern "C" char* getCurrentComputer_(char* out) {
    if (!out) return out;
    char host[256] = "";
    gethostname(host, sizeof(host) - 1);
    for (char* c = host; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    std::snprintf(out, 256, "%s", host);
    logMessage_(LOG_DEBUG, "Current computer: %s", out);
    return out;
}

extern "C" int isAdminOfHost(const char* host, const char* user) {
    static const char fname[] = "isAdminOfHost";
    if (host && *host && std::strcmp(host, ".") != 0) {
        char mine[256];
        getCurrentComputer_(mine);
        const size_t shortLen = std::strcspn(mine, ".");
        if (strcasecmp(host, mine) != 0 && !(std::strlen(host) == shortLen && strncasecmp(host, mine, shortLen) == 0))
            return -1;  // Linux adaptation: another host's groups cannot be read
    }
    if (!user) return -1;
    char name[512], domain[512];
    if (getOSUserName_(user, name, sizeof(name), domain, sizeof(domain)) != 0) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed. %s", fname, "GetOSUserName", user, "no such account");
        return -1;
    }
    if (std::strcmp(name, "LocalSystem") == 0) return 1;
    if (std::strcmp(domain, ".") != 0) return 0;
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name, &entry, work.data(), work.size(), &found) != 0 || !found) return 0;
    if (found->pw_uid == 0) return 1;
    char adminName[40];
    if (!localAdminGroupName_(adminName)) {
        logMessage_(LOG_ERR, "%s: %s() failed, %s.", fname, "lookupAliasFromRid", "no name");
        return -1;
    }
    std::vector<char> groupWork(65536);
    group admin{};
    group* adminGroup = nullptr;
    if (getgrnam_r(adminName, &admin, groupWork.data(), groupWork.size(), &adminGroup) != 0 || !adminGroup) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed. %s", fname, "ADsGetObject", adminName, "no such group");
        return -1;
    }
    int count = 64;
    std::vector<gid_t> groups(count);
    while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) groups.resize(count);
    for (int i = 0; i < count; ++i)
        if (groups[i] == adminGroup->gr_gid) return 1;
    return 0;
}

extern "C" int createLocalAcct(const char*, const char*, const char*) {
    logMessage_(LOG_ERR, "%s: not supported on this platform", "createLocalAcct");
    return kNotImplemented;
}

extern "C" int removeLocalAcct(const char*, const char*) {
    logMessage_(LOG_ERR, "%s: not supported on this platform", "removeLocalAcct");
    return kNotImplemented;
}

extern "C" int chgUserPasswd(const char*, const char*, const char*, const char*) {
    logMessage_(LOG_ERR, "%s: not supported on this platform", "chgUserPasswd");
    return kNotImplemented;
}

extern "C" int isPasswdValid(const char* user, const char* password) {
    static const char fname[] = "isPasswdValid";
    if (!user || !password) {
        logMessage_(LOG_ERR, "%s: NULL parameters: user:<%p> domain<%p> passwd<%p>.", fname,
                    static_cast<const void*>(user), static_cast<const void*>(nullptr),
                    static_cast<const void*>(password));
        return 87;
    }
    char name[512], domain[512];
    int uid = -1;
    if (getOSUserName_(user, name, sizeof(name), domain, sizeof(domain)) != 0 || getOSUid_(user, &uid) != 0) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed. %s", fname, "getOSUserName_", user, "no such account");
        return 87;
    }
    std::string reason;
    int result = pamPasswordLogon(name, password, reason);
    if (result != 0) logMessage_(LOG_WARNING, "%s: Failed to logon user %s. %s", fname, user, reason.c_str());
    return result;
}

extern "C" int domainHostEnum(const char*, int* count, void** list) {
    if (count) *count = 0;
    if (list) *list = nullptr;
    logMessage_(LOG_ERR, "%s: not supported on this platform", "domainHostEnum");
    return 0;
}
