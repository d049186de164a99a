// The identity functions: dispatch through the identity library or the
// built-in defaults. Linux adaptation throughout (see identity.h).
#include "ank/base/accounts/identity.h"

#include "ank/base/util/mbtext.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/accounts/secdesc.h"

#include <dlfcn.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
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

IdFunctions g_idTable = {};
int g_keepDomain4BaseCmd = 0;

const char* userDomainList() { return qrtParams[QRT_USER_DOMAIN_].paramValue; }

std::vector<std::string> listedDomains() {
    std::vector<std::string> domains;
    const char* list = userDomainList();
    if (!list) return domains;
    std::string text(list);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(": ", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) domains.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return domains;
}

std::string thisHost() {
    char host[256] = "";
    gethostname(host, sizeof(host) - 1);
    return host;
}

// The account name of uid, or "" when it has none.
std::string accountOfUid(uid_t uid) {
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, work.data(), work.size(), &found) != 0 || !found) return "";
    return found->pw_name;
}

bool uidOfAccount(const char* name, int* uid) {
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name, &entry, work.data(), work.size(), &found) != 0 || !found) return false;
    *uid = static_cast<int>(found->pw_uid);
    return true;
}

int copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size < 1 || text.size() >= static_cast<size_t>(size)) return 3;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

bool tracing() { return (logclass & LC_TRACE) != 0; }

int dispatch(int result) {
    if (result == 0) return 0;
    qserrno = result;
    return -1;
}

void (*g_passPause)(int) = nullptr;

}  // namespace

// ---- Dispatch -------------------------------------------------------------

extern "C" void idLibDefaults_(IdFunctions* table) {
    table->getQrtUser = defGetQrtUser;
    table->getQrtUserByName = defGetQrtUserByName_;
    table->getQrtUserByUid = defGetQrtUserByUid_;
    table->getOSUserName = defGetOSUserName;
    table->getOSUid = defGetOSUid_;
}

extern "C" void* loadLib_(const char* path) { return path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr; }

// Looked up on the library's own handle, so the base library's functions
// of the same names never stand in for missing exports.
extern "C" void* getExport_(void* library, const char* name) {
    return library && name ? dlsym(library, name) : nullptr;
}

extern "C" void freeLib_(void* library) {
    if (library) dlclose(library);
}

extern "C" int idLibTrusted_(const char* path, const char* adminName) {
    static const char fname[] = "initIdLib";
    SecurityDescriptorNames* names = getQSSecurityDescriptor(nullptr, path, SD_OBJECT_FILE);
    if (!names) {
        logMessage_(LOG_ERR, "getQSSecurityDescriptor failed.");
        return 0;
    }
    int trusted = 1;
    if (strcasecmp(names->owner, adminName) != 0) {
        logMessage_(LOG_WARNING, "%s: Library %s is owned by %s, it must be owned by admin.", fname, path,
                    names->owner);
        trusted = 0;
    } else if (names->aceCount < 0) {
        logMessage_(LOG_WARNING, "%s: WARNING: Library %s allow all access.", fname, path);
        trusted = 0;
    } else {
        // Entries 1 and 2 are the group and Everyone (see secdesc.h): write
        // for everyone is the open-to-all case, for the group "others".
        for (int i = 1; i < names->aceCount && trusted; ++i) {
            if (!(names->aces[i].mask & SD_ACCESS_WRITE)) continue;
            if (std::strcmp(names->aces[i].name, "Everyone") == 0)
                logMessage_(LOG_WARNING, "%s: WARNING: Library %s allow all access.", fname, path);
            else
                logMessage_(LOG_WARNING, "%s: WARNING: others has write permission to Library %s.", fname, path);
            trusted = 0;
        }
    }
    freeQSSecurityDescriptor_(names);
    return trusted;
}

extern "C" int initIdLib(IdFunctions* table) {
    static const char fname[] = "initIdLib";
    table->attempted = 1;
    const char* directory = qrtParams[QRT_SERVERDIR_].paramValue;
    if (!directory) {
        if (tracing()) logMessage_(LOG_DEBUG, "%s: No id library found, using defaults", fname);
        idLibDefaults_(table);
        return 0;
    }
    const std::string path = std::string(directory) + "/ankid.so";
    struct stat info {};
    bool refused = false;
    if (stat(path.c_str(), &info) == 0) {
        char admin[40];
        if (!localAdminGroupName_(admin) || !idLibTrusted_(path.c_str(), admin)) refused = true;
    } else {
        if (logclass & (LC_EXEC | LC_TRACE)) logMessage_(LOG_DEBUG, "%s: %s() failed, %m.", fname, "stat");
    }
    if (!refused) {
        if (tracing()) logMessage_(LOG_DEBUG, "%s: Loading library from path %s", fname, path.c_str());
        table->library = loadLib_(path.c_str());
        if (!table->library) {
            const char* why = dlerror();
            if (tracing())
                logMessage_(LOG_DEBUG, "%s: No id library loaded (%s), using defaults", fname, why ? why : "");
            idLibDefaults_(table);
            return 0;
        }
        static const char* const exports[] = {"getQrtUser_", "getQrtUserByName_", "getQrtUserByUid_",
                                              "getOSUserName_", "getOSUid_"};
        void* found[5];
        for (int i = 0; i < 5 && !refused; ++i) {
            found[i] = getExport_(table->library, exports[i]);
            if (!found[i]) {
                const char* why = dlerror();
                logMessage_(LOG_ERR, "%s: Error loading symbol %s from library %s: %s", fname, exports[i],
                            path.c_str(), why ? why : "");
                refused = true;
            }
        }
        if (!refused) {
            table->getQrtUser = reinterpret_cast<GetQrtUserFn>(found[0]);
            table->getQrtUserByName = reinterpret_cast<GetQrtUserByNameFn>(found[1]);
            table->getQrtUserByUid = reinterpret_cast<GetQrtUserByUidFn>(found[2]);
            table->getOSUserName = reinterpret_cast<GetOSUserNameFn>(found[3]);
            table->getOSUid = reinterpret_cast<GetOSUidFn>(found[4]);
            return 0;
        }
    }
    table->failed = 1;
    table->getQrtUser = nullptr;
    table->getQrtUserByName = nullptr;
    table->getQrtUserByUid = nullptr;
    table->getOSUserName = nullptr;
    table->getOSUid = nullptr;
    return -1;
}

extern "C" int idLibReady_(IdFunctions* table) {
    if (!table->attempted) initIdLib(table);
    if (table->failed) {
        qserrno = 83;
        return 0;
    }
    return 1;
}

extern "C" int qrtUser_(char* buffer, int size) {
    if (!idLibReady_(&g_idTable)) return -1;
    return dispatch(g_idTable.getQrtUser(buffer, size));
}

extern "C" int qrtUserByName_(const char* name, const char* domain, char* buffer, int size) {
    if (!idLibReady_(&g_idTable)) return -1;
    return dispatch(g_idTable.getQrtUserByName(name, domain, buffer, size));
}

extern "C" int qrtUserByUid_(int uid, char* buffer, int size) {
    if (!idLibReady_(&g_idTable)) return -1;
    return dispatch(g_idTable.getQrtUserByUid(uid, buffer, size));
}

extern "C" int osUserName_(const char* qrtName, char* name, int nameSize, char* domain, int domainSize) {
    if (!idLibReady_(&g_idTable)) return -1;
    return dispatch(g_idTable.getOSUserName(qrtName, name, nameSize, domain, domainSize));
}

extern "C" int osUid_(const char* qrtName, int* uid) {
    if (!idLibReady_(&g_idTable)) return -1;
    return dispatch(g_idTable.getOSUid(qrtName, uid));
}

extern "C" int getQrtUser_(char* buffer, int size) { return qrtUser_(buffer, size) == 0 ? 0 : qserrno; }

extern "C" int getQrtUserByUid_(int uid, char* buffer, int size) {
    return qrtUserByUid_(uid, buffer, size) == 0 ? 0 : qserrno;
}

extern "C" int getOSUserName_(const char* qrtName, char* name, int nameSize, char* domain, int domainSize) {
    return osUserName_(qrtName, name, nameSize, domain, domainSize) == 0 ? 0 : qserrno;
}

extern "C" int getOSUid_(const char* qrtName, int* uid) { return osUid_(qrtName, uid) == 0 ? 0 : qserrno; }

// ---- Defaults ---------------------------------------------------------------

extern "C" int setKeepDomain4BaseCmd_(int value) {
    if (value != 0 && value != 1) return 3;
    const int previous = g_keepDomain4BaseCmd;
    g_keepDomain4BaseCmd = value;
    return previous;
}

extern "C" int isUserDomain_(const char* domain) {
    if (!domain) return 0;
    for (const std::string& listed : listedDomains()) {
        if (strcasecmp(listed.c_str(), domain) == 0) return 1;
        // "." names this computer, however it is written.
        if (listed == "." && strcasecmp(thisHost().c_str(), domain) == 0) return 1;
    }
    return 0;
}

extern "C" char* findUserDomain_(const char* name) {
    if (!name) return nullptr;
    for (const std::string& listed : listedDomains()) {
        if (listed.size() + 1 + std::strlen(name) > 80) return nullptr;
        int uid;
        // Linux adaptation: only this computer has accounts.
        if (listed == "." && uidOfAccount(name, &uid)) return strdup(listed.c_str());
    }
    return nullptr;
}

extern "C" int hasUserDomain_(const char* name) {
    if (!name) return 0;
    const char* slash = std::strchr(name, '\\');
    if (!slash) return 0;
    std::string domain(name, std::min<size_t>(slash - name, 79));
    return isUserDomain_(domain.c_str());
}

extern "C" const char* stripUserDomain_(const char* name) {
    if (!name) return name;
    const char* slash = std::strchr(name, '\\');
    return slash && hasUserDomain_(name) ? slash + 1 : name;
}

extern "C" int defGetQrtUserByName_(const char* name, const char* domain, char* buffer, int size) {
    if (!name || !domain) return 3;
    if (g_keepDomain4BaseCmd || !isUserDomain_(domain))
        return copyOut(std::string(domain) + "\\" + name, buffer, size);
    return copyOut(name, buffer, size);
}

extern "C" int defGetQrtUser(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    std::string name = accountOfUid(geteuid());
    if (name.empty()) return 86;
    setenv("QRT_EXECUTE_DOMAIN", ".", 1);
    const char* map = std::getenv("QRT_ACCOUNT_MAP");
    if (map && strncasecmp(map, "lower", 5) == 0)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int result = defGetQrtUserByName_(name.c_str(), ".", buffer, size);
    if (tracing()) {
        logMessage_(LOG_DEBUG, "keepDomain4BaseCmd=%d", g_keepDomain4BaseCmd);
        logMessage_(LOG_DEBUG, "%s QRT_EXECUTE_DOMAIN=%s", "defGetQrtUser", ".");
        logMessage_(LOG_DEBUG, "%s(win) qrtUserName is %s ", "defGetQrtUser", result == 0 ? buffer : "");
    }
    return result;
}

extern "C" int defGetQrtUserByUid_(int uid, char* buffer, int size) {
    if (!isUserDomain_(".")) return 3;
    const std::string name = accountOfUid(static_cast<uid_t>(uid));
    if (name.empty()) return 3;
    return defGetQrtUserByName_(name.c_str(), ".", buffer, size);
}

extern "C" int defGetOSUserName(const char* qrtName, char* name, int nameSize, char* domain, int domainSize) {
    if (name && nameSize > 0) name[0] = '\0';
    if (domain && domainSize > 0) domain[0] = '\0';
    if (!qrtName) return 3;
    std::string account, where;
    if (const char* slash = mbStrChr_(qrtName, '\\')) {
        where.assign(qrtName, slash);
        account = slash + 1;
    } else {
        if (!userDomainList()) return 29;
        account = qrtName;
        const char* executeDomain = std::getenv("QRT_EXECUTE_DOMAIN");
        if (executeDomain && isUserDomain_(executeDomain)) {
            where = executeDomain;
        } else {
            char* found = findUserDomain_(qrtName);
            if (!found) return 29;
            where = found;
            std::free(found);
        }
    }
    if (copyOut(account, name, nameSize) != 0 || copyOut(where, domain, domainSize) != 0) return 3;
    if (tracing())
        logMessage_(LOG_DEBUG, "%s osUserName is %s and domainName is %s  ", "defGetOSUserName", name, domain);
    return 0;
}

extern "C" int defGetOSUid_(const char* qrtName, int* uid) {
    if (!uid) return 3;
    *uid = -1;
    char name[40], domain[40];
    const int result = defGetOSUserName(qrtName, name, sizeof(name), domain, sizeof(domain));
    if (result != 0) return result;
    // Linux adaptation: the account's uid stands for the relative id; only
    // this computer's accounts exist.
    if (std::strcmp(domain, ".") != 0 && strcasecmp(domain, thisHost().c_str()) != 0) return 29;
    return uidOfAccount(name, uid) ? 0 : 29;
}

// ---- Password file ----------------------------------------------------------

extern "C" void setQrtUserPassPause_(void (*pause)(int milliseconds)) { g_passPause = pause; }

extern "C" char* getQrtUserPass_(const char* user) {
    static const char fname[] = "getQrtUserPass_";
    if (!user) return nullptr;
    const char* directory = qrtParams[ANK_QRT_CONFDIR_].paramValue;
    if (!directory) directory = qrtParams[QRT_CONFDIR_].paramValue;
    if (!directory) directory = ".";
    const std::string path = std::string(directory) + "/passwd.qrtuser";
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 11; ++attempt) {
        file = std::fopen(path.c_str(), "r");
        if (file) break;
        if (attempt < 10) {
            if (g_passPause) g_passPause(1000);
            else usleep(1000 * 1000);
        }
    }
    if (!file) {
        if (errno == ENOENT)
            logMessage_(LOG_ERR, "%s: Password file <%s> doesn't exist", fname, path.c_str());
        else
            logMessage_(LOG_ERR, "%s: Failed to open password file <%s>: %m", fname, path.c_str());
        return nullptr;
    }
    // The file holds every user's password: it is read only when nobody but
    // root or this process's account can reach it.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || (info.st_uid != 0 && info.st_uid != geteuid()) ||
        (info.st_mode & 077) != 0) {
        logMessage_(LOG_ERR, "%s: Password file <%s> has unsafe owner or mode", fname, path.c_str());
        std::fclose(file);
        return nullptr;
    }
    char* result = static_cast<char*>(std::calloc(1, 64));
    if (!result) {
        logMessage_(LOG_ERR, "%s: malloc failed", fname);
        std::fclose(file);
        return nullptr;
    }
    char record[128];
    for (;;) {
        const size_t got = std::fread(record, 1, sizeof(record), file);
        if (got < sizeof(record)) {
            if (std::ferror(file)) {
                logMessage_(LOG_ERR, "%s: password file <%s> corrupted: %m", fname, path.c_str());
                std::free(result);
                result = nullptr;
            }
            break;
        }
        record[63] = '\0';
        if (strcasecmp(record, user) == 0) {
            std::memcpy(result, record + 64, 64);
            break;
        }
    }
    std::fclose(file);
    return result;
}
