// The search path: moving directories to its front, dropping them, and the
// two switch sequences that write it back to the store.
#include "CLI_R/keloswitch/CliKeloSwitchUtil.h"

#include "base/VorStringTokenizer.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <sys/stat.h>

#include <cstdlib>

namespace CliKeloSwitchUtil {

namespace {

VOR_LOGGER(cliKeloSwitchPathLogger, "CLI.keloswitch.CliKeloSwitchUtil")

// The entry is the directory or lies below it. Linux paths are
// case-sensitive, so unlike the case-blind comparison of a Windows path
// the entry must match the directory exactly.
bool isAtOrBelow(const std::string& entry, const std::string& key) {
    if (entry.find(key) == std::string::npos) return false;
    if (entry.size() == key.size()) return true;
    if (!key.empty() && key.back() == '/') return true;
    return entry.size() > key.size() && entry[key.size()] == '/';
}

std::string joinList(const std::vector<std::string>& entries, const std::string& separator) {
    // The separator also follows the last entry: /a and /b give "/a:/b:". envMoveFirst relies on
    // this when it puts two joined lists together without adding a separator between them.
    std::string out;
    for (const std::string& entry : entries) out += entry + separator;
    return out;
}

// Gives the first directory in list order that holds the file, as a path lookup would, or an empty
// string if there is none. The callers test for that empty string.
std::string firstHolding(const std::string& list, const std::string& fileName, const std::string& separator) {
    std::vector<std::string> entries;
    splitList(list, entries, separator);
    for (const std::string& entry : entries) {
        struct stat status {};
        if (::stat(joinPath(entry, fileName).c_str(), &status) == 0) return entry;
    }
    return std::string();
}

std::string processPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

// Changes path in place and puts the directory at its front, adding it if no entry matches. Since
// each call goes in front of the one before, the directory applied last ends up first; read a
// series of calls from bottom to top to see the resulting order.
void apply(std::string& path, const std::string& directory, const char* what, const std::string& separator) {
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), what << directory);
    // An empty directory would match every entry: there is nothing to apply.
    if (directory.empty()) return;
    path = envMoveFirst(path, directory, false, separator);
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "new path: " << path);
}

}  // namespace

// Tests for a forward slash, whatever the name says. Empty text gives false, because back() must
// not be called on an empty string.
bool endsWithBackslash(const std::string& text) { return !text.empty() && text.back() == '/'; }

std::string joinPath(const std::string& head, const std::string& tail) {
    // Both /opt/k and /opt/k/ joined with conf give /opt/k/conf. An empty head gives /conf, so
    // callers have to rule out an empty home first.
    return endsWithBackslash(head) ? head + tail : head + "/" + tail;
}

void splitList(const std::string& text, std::vector<std::string>& out, const std::string& separator) {
    out.clear();
    VorStringTokenizer tokenizer(text, separator);
    for (;;) {
        // An empty token marks the end of the text, so an entry in the result is not empty.
        const std::string token = tokenizer.nextToken();
        if (token.empty()) break;
        out.push_back(token);
    }
}

// Splits the list into matching entries and the rest, then joins the matching ones in front. With
// directory /opt/k/bin, "/usr/bin:/opt/k/bin:/bin" becomes "/opt/k/bin:/usr/bin:/bin:". Both
// groups keep their own order, so the precedence among the other entries does not change.
std::string envMoveFirst(const std::string& list, const std::string& directory, bool onlyExisting,
                         const std::string& separator) {
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "CliKeloSwitchUtil::envMoveFirst Entered. str: " << list << " , prefixStr: " << directory
                                                                            << " , prefix flag: " << (onlyExisting ? 1 : 0));
    std::vector<std::string> entries;
    splitList(list, entries, separator);
    std::vector<std::string> front;
    std::vector<std::string> rest;
    for (const std::string& entry : entries) (isAtOrBelow(entry, directory) ? front : rest).push_back(entry);
    // Without a match the directory is added as a new first entry. With onlyExisting the answer is
    // an empty string instead, which means no match and not an empty path.
    if (front.empty()) {
        if (onlyExisting) return std::string();
        front.push_back(directory);
    }
    return joinList(front, separator) + joinList(rest, separator);
}

// Rewrites the stored path without the entries that match the directory. A path that cannot be
// read is not written back. The path is written even if nothing was dropped, and the change is
// announced in either case.
int rmAnkLibEnv(const std::string& directory, const std::string& separator) {
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "CliKeloSwitchUtil::rmAnkLibEnv Entered.");
    std::string path;
    int result = getSystemPath(path);
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "got path from sys env: " << path);
    if (result == STORE_OK) {
        std::vector<std::string> entries;
        splitList(path, entries, separator);
        std::vector<std::string> kept;
        for (const std::string& entry : entries) {
            if (isAtOrBelow(entry, directory))
                LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "remove ank lib from path: " << entry);
            else
                kept.push_back(entry);
        }
        const std::string newPath = joinList(kept, separator);
        LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "new path: " << newPath);
        result = setSystemPath(newPath);
        if (result != STORE_OK) LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "set sys path failed:" << result);
    }
    broadcastEnvironmentChange();
    return result;
}

// Builds the new path in memory and stores it once, then stores the home. Callers may leave
// directories empty if their kind of installation lacks them, as apply skips those.
int switchAnkEnv(const std::string& home, const std::string& ankLibDir, const std::string& keloBinDir,
                 const std::string& keloEtcDir, const std::string& keloLibDir, const std::string& perfBinDir,
                 const std::string& ankBinDir, bool ankHomeGiven) {
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "CliKeloSwitchUtil::switchAnkEnv Entered.");
    std::string path;
    // A path that could not be read is never replaced by one built without its entries.
    int result = getSystemPath(path);
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "got path from sys env: " << path);
    if (result != STORE_OK) return result;
    const std::string& sep = PATH_SEPARATOR;
    // Applied first, the library directory ends up behind the others: kelo bin, kelo lib, perf
    // bin, ank bin, ank lib, then the old entries.
    if (ankHomeGiven) apply(path, ankLibDir, "Applying ank lib path: ", sep);
    apply(path, ankBinDir, "Applying ank bin path: ", sep);
    apply(path, perfBinDir, "Applying perf bin path: ", sep);
    apply(path, keloLibDir, "Applying kelo lib path: ", sep);
    apply(path, keloEtcDir, "Applying kelo etc path: ", sep);
    apply(path, keloBinDir, "Applying kelo bin path: ", sep);
    // Applied last, the library directory comes out in front. In a Solo installation both ank_lib
    // and the kelo lib directory are checked for the same library file, and a path search takes
    // the first one it meets, so ank_lib has to precede lib here.
    if (!ankHomeGiven) apply(path, ankLibDir, "Applying ank lib path: ", sep);
    result = setSystemPath(path);
    if (result != STORE_OK) {
        LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "set sys path failed: " << result);
        return result;
    }
    // Path and home are two separate writes. The home is stored only after the path was accepted,
    // and a failure at this point returns with the new path already in the store.
    result = setSystemKeloHome(home);
    if (result != STORE_OK) {
        LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "set kelo home env failed: " << result);
        return result;
    }
    broadcastEnvironmentChange();
    return 0;
}

// The Solo counterpart of switchAnkEnv, with the same sequence of read, apply, store and announce.
// The path comes out as bin, etc, lib and then the old entries.
int switchSdkEnv(const std::string& home, const std::string& libDir, const std::string& etcDir,
                 const std::string& binDir) {
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "CliKeloSwitchUtil::switchSdkEnv Entered.");
    std::string path;
    int result = getSystemPath(path);
    LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "get path from system environemt: " << path);
    if (result != STORE_OK) return result;
    const std::string& sep = PATH_SEPARATOR;
    apply(path, libDir, "Applying lib path: ", sep);
    apply(path, etcDir, "Applying etc path: ", sep);
    apply(path, binDir, "Applying bin path: ", sep);
    result = setSystemPath(path);
    // The home is left alone if the path was not stored, and result then still holds the path
    // error for the test below.
    if (result == STORE_OK) result = setSystemKeloHome(home);
    if (result != STORE_OK) {
        LOG4CXX_DEBUG(cliKeloSwitchPathLogger(), "set new path failed: " << result);
        return result;
    }
    broadcastEnvironmentChange();
    return 0;
}

std::string findOnSearchPath(const std::string& fileName, const std::string& separator) {
    std::string list;
    // An administrator gets the stored path, other users the PATH of their process. If the store
    // cannot be read, getSystemPath leaves the list empty and the file counts as not found.
    if (isAdministrator())
        getSystemPath(list);
    else
        list = processPath();
    return firstHolding(list, fileName, separator);
}

// Uses the process PATH for every user, so info can set it against the result of findOnSearchPath.
std::string findOnProcessPath(const std::string& fileName, const std::string& separator) {
    return firstHolding(processPath(), fileName, separator);
}

}  // namespace CliKeloSwitchUtil
