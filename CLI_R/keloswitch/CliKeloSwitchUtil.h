#ifndef CLI_R_KELOSWITCH_CLIKELOSWITCHUTIL_H
#define CLI_R_KELOSWITCH_CLIKELOSWITCHUTIL_H

#include <string>
#include <vector>

// The machine-wide environment of the host and the clusters registered on
// it. On Linux the store is a folder (KELO_SYSCONF, default /etc/kelo):
//   environment.sh      Path, KELO_HOME and ANK_CONFDIR as shell
//                       assignments with quoted values (a host profile
//                       script may source it);
//   clusters/<name>     one cluster's ANK_CONFDIR, ANK_LIBDIR, KELO_HOME.
// A "key" is a file of the store named relative to its folder. Nothing can
// tell programs already running: programs started after the store is read
// again see the change.
struct AnkClusterInfo {
    std::string name;
    std::string confDir;
    std::string libDir;
    std::string keloHome;
};

namespace CliKeloSwitchUtil {

extern const char ENVIRONMENT_KEY[];  // "environment.sh"
extern const char CLUSTERS_KEY[];     // "clusters"
// The separator of the search path on this platform.
extern const char PATH_SEPARATOR[];   // ":"

// Results of the store access.
enum : int {
    STORE_OK = 0,
    STORE_NOT_FOUND = -1,  // the key or the value does not exist, or a write failed
    STORE_UNREADABLE = -2  // the key exists but could not be read
};

std::string storeFolder();

// The value is read whole; out is unchanged on failure.
int readRegistryValue(const std::string& key, const std::string& name, std::string& out);
// Rewrites the key's file: temporary file, fsync, rename, fsync of the folder.
int writeRegistryValue(const std::string& key, const std::string& name, const std::string& value);
int deleteRegistryValue(const std::string& key, const std::string& name);

// Reads the stored search path; STORE_OK also when none is stored yet (an
// empty path). Any other result means the stored path could not be read
// and must not be rewritten.
int getSystemPath(std::string& out);
int setSystemPath(const std::string& path);
void getSystemKeloHome(std::string& out);
int setSystemKeloHome(const std::string& home);
void getSystemAnkConfDir(std::string& out);
int setSystemAnkConfDir(const std::string& dir);
int rmAnkConfEnv();
// No running program can be told on Linux; answers 0.
int broadcastEnvironmentChange();

// Write access to the store (or uid 0).
bool isAdministrator();

// True when the text ends with "/".
bool endsWithBackslash(const std::string& text);
// H, "/" unless H ends with one, X.
std::string joinPath(const std::string& head, const std::string& tail);
void splitList(const std::string& text, std::vector<std::string>& out, const std::string& separator);
std::string envMoveFirst(const std::string& list, const std::string& directory, bool onlyExisting,
                         const std::string& separator);
int rmAnkLibEnv(const std::string& directory, const std::string& separator);
int switchAnkEnv(const std::string& home, const std::string& ankLibDir, const std::string& keloBinDir,
                 const std::string& keloEtcDir, const std::string& keloLibDir, const std::string& perfBinDir,
                 const std::string& ankBinDir, bool ankHomeGiven);
int switchSdkEnv(const std::string& home, const std::string& libDir, const std::string& etcDir,
                 const std::string& binDir);

int getClusterInfo(const std::string& name, AnkClusterInfo& info);
int listSubKeys(const std::string& key, std::vector<std::string>& names);
void collectClusters(std::vector<AnkClusterInfo>& clusters);

std::string findOnSearchPath(const std::string& fileName, const std::string& separator);
std::string findOnProcessPath(const std::string& fileName, const std::string& separator);

}  // namespace CliKeloSwitchUtil

#endif
