// The machine-wide environment store: files of shell assignments in one folder.
#include "CLI_R/keloswitch/CliKeloSwitchUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace CliKeloSwitchUtil {

// Keys are paths relative to the store folder: this one names a file, while clusters names a
// folder with one file for each cluster.
const char ENVIRONMENT_KEY[] = "environment.sh";
const char CLUSTERS_KEY[] = "clusters";
const char PATH_SEPARATOR[] = ":";

namespace {

const mode_t NEW_FILE_MODE = 0644;  // read by every user's profile

VOR_LOGGER(cliKeloSwitchStoreLogger, "CLI.keloswitch.CliKeloSwitchUtil")

std::string keyPath(const std::string& key) { return storeFolder() + "/" + key; }

// 'text' with every ' written as '\''.
std::string quote(const std::string& value) {
    // A single-quoted shell word cannot contain a quote, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. No other character is special
    // there, and unquote turns the result back into the same text.
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The value of a shell word: single quotes, double quotes (with \ escapes)
// and backslashes as the shell reads them; unquoted blanks end it.
std::string unquote(const std::string& word) {
    // Adjoining pieces form one value: 'it'\''s' is read as it, then an escaped quote, then s.
    // Variables are not expanded, so $HOME/x comes back as written.
    std::string out;
    size_t i = 0;
    while (i < word.size()) {
        const char c = word[i];
        if (c == '\'') {
            const size_t end = word.find('\'', i + 1);
            // Without a closing quote the rest of the word is taken, and i then moves past the end
            // and stops the loop.
            const size_t stop = end == std::string::npos ? word.size() : end;
            out.append(word, i + 1, stop - i - 1);
            i = stop + 1;
        } else if (c == '"') {
            ++i;
            while (i < word.size() && word[i] != '"') {
                // Within double quotes a backslash escapes just these four characters. Before any
                // other it is kept, so "a\nb" still contains the backslash.
                if (word[i] == '\\' && i + 1 < word.size() && std::string("\"\\$`").find(word[i + 1]) != std::string::npos)
                    ++i;
                out += word[i++];
            }
            ++i;
        } else if (c == '\\' && i + 1 < word.size()) {
            out += word[i + 1];
            i += 2;
        } else if (c == ' ' || c == '\t' || c == ';') {
            break;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The line assigns the name: "NAME=" or "export NAME=".
bool assigns(const std::string& line, const std::string& name, size_t& valueStart) {
    // Returns true with valueStart just past the equals sign, and leaves valueStart alone
    // otherwise. For export Path='/a' the name starts at 7 and the value at 12. The equals sign
    // must follow the name directly, so PathX= does not match Path, and neither does a line
    // starting with #. Case counts as well.
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    if (line.compare(start, 7, "export ") == 0) start = line.find_first_not_of(" \t", start + 7);
    if (start == std::string::npos) return false;
    if (line.compare(start, name.size(), name) != 0 || line.size() <= start + name.size() ||
        line[start + name.size()] != '=')
        return false;
    valueStart = start + name.size() + 1;
    return true;
}

// STORE_OK with the lines, STORE_NOT_FOUND when there is no file, else STORE_UNREADABLE.
int readLines(const std::string& path, std::vector<std::string>& lines) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // No file yet is an ordinary state that writers may start from. Any other error must stay
    // distinct, or a writer would take an unreadable file for an empty one.
    if (fd < 0) return errno == ENOENT ? STORE_NOT_FOUND : STORE_UNREADABLE;
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before any data arrives; that is no error and the
            // read is repeated.
            if (errno == EINTR) continue;
            ::close(fd);
            return STORE_UNREADABLE;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    std::istringstream in(content);
    // getline drops the line ends and yields no extra line after a final one, so writing each line
    // back with its end does not make the file grow.
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return STORE_OK;
}

// write may take fewer bytes than asked, so the loop goes on from the count already done until
// everything is out.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file whole, so a reader never sees half a file and a failure
// leaves the old one.
int replaceFile(const std::string& path, const std::vector<std::string>& lines) {
    // An existing file keeps its permission bits, so one with 0640 stays 0640. The mask drops the
    // file type bits that stat also returns.
    mode_t mode = NEW_FILE_MODE;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) mode = status.st_mode & 07777;
    // The temporary file lies in the same folder, because rename replaces a file in one step only
    // within one file system.
    const std::string temporary = path + ".tmp";
    // Leftovers of an interrupted run are truncated. The file stays private to its owner until it
    // is complete; fchmod then sets the mode regardless of the umask.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return STORE_NOT_FOUND;
    std::string data;
    for (const std::string& line : lines) data += line + "\n";
    // The data must reach the disk before the rename. Otherwise a crash could leave the new name
    // pointing at an incomplete file.
    const bool written = writeAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write and the descriptor does not
    // leak. The rename is reached only if all before it succeeded.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return STORE_NOT_FOUND;
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    // Syncing the folder makes the rename itself last through a crash. The new file is already in
    // place by then, so a failure here is not reported.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return STORE_OK;
}

}  // namespace

std::string storeFolder() {
    // Looked up on each call. An empty KELO_SYSCONF counts as unset.
    const char* folder = std::getenv("KELO_SYSCONF");
    return folder && *folder ? folder : "/etc/kelo";
}

// out is changed only together with STORE_OK, so callers that want an empty value on failure clear
// it themselves beforehand.
int readRegistryValue(const std::string& key, const std::string& name, std::string& out) {
    std::vector<std::string> lines;
    const int result = readLines(keyPath(key), lines);
    if (result != STORE_OK) return result;
    // The last assignment wins, as when the file is sourced.
    bool found = false;
    std::string value;
    // The loop runs on after a match: with Path=/a followed by Path=/b the value is /b.
    for (const std::string& line : lines) {
        size_t start = 0;
        if (!assigns(line, name, start)) continue;
        value = unquote(line.substr(start));
        found = true;
    }
    if (!found) return STORE_NOT_FOUND;
    out = value;
    return STORE_OK;
}

int writeRegistryValue(const std::string& key, const std::string& name, const std::string& value) {
    std::vector<std::string> lines;
    const int result = readLines(keyPath(key), lines);
    // Writing now would replace the whole file and lose the lines that could not be read. A
    // missing file is fine: the list is empty and a new file is made.
    if (result == STORE_UNREADABLE) return STORE_NOT_FOUND;
    const std::string assignment = name + "=" + quote(value);
    bool replaced = false;
    std::vector<std::string> kept;
    // The first assignment is replaced where it stands, later ones are dropped and other lines are
    // kept. Setting Path to /c in the lines X=1, Path=/a, Y=2, Path=/b leaves X=1, Path='/c', Y=2.
    for (const std::string& line : lines) {
        size_t start = 0;
        if (!assigns(line, name, start)) {
            kept.push_back(line);
        } else if (!replaced) {
            kept.push_back(assignment);
            replaced = true;
        }
    }
    if (!replaced) kept.push_back(assignment);
    return replaceFile(keyPath(key), kept);
}

int deleteRegistryValue(const std::string& key, const std::string& name) {
    std::vector<std::string> lines;
    if (readLines(keyPath(key), lines) != STORE_OK) return STORE_NOT_FOUND;
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        size_t start = 0;
        if (!assigns(line, name, start)) kept.push_back(line);
    }
    // Equal counts mean that no line was dropped, so the file is left untouched and the name
    // reported as not found.
    if (kept.size() == lines.size()) return STORE_NOT_FOUND;
    return replaceFile(keyPath(key), kept);
}

int getSystemPath(std::string& out) {
    out.clear();
    const int result = readRegistryValue(ENVIRONMENT_KEY, "Path", out);
    // Nothing stored yet is an empty path; a store that cannot be read is a failure.
    return result == STORE_UNREADABLE ? result : STORE_OK;
}

// The name is Path here and in getSystemPath. Names are compared with case, so both have to keep
// the same spelling.
int setSystemPath(const std::string& path) { return writeRegistryValue(ENVIRONMENT_KEY, "Path", path); }

// A failed read is just logged, and the caller sees an empty string for a missing value as well as
// for an unreadable store.
void getSystemKeloHome(std::string& out) {
    out.clear();
    const int result = readRegistryValue(ENVIRONMENT_KEY, "KELO_HOME", out);
    if (result != STORE_OK) LOG4CXX_DEBUG(cliKeloSwitchStoreLogger(), "get kelo home failed: " << result);
}

int setSystemKeloHome(const std::string& home) { return writeRegistryValue(ENVIRONMENT_KEY, "KELO_HOME", home); }

void getSystemAnkConfDir(std::string& out) {
    out.clear();
    const int result = readRegistryValue(ENVIRONMENT_KEY, "ANK_CONFDIR", out);
    if (result != STORE_OK) LOG4CXX_DEBUG(cliKeloSwitchStoreLogger(), "get ANK conf failed: " << result);
}

int setSystemAnkConfDir(const std::string& dir) {
    const int result = writeRegistryValue(ENVIRONMENT_KEY, "ANK_CONFDIR", dir);
    // Called whether or not the write succeeded; the caller gets the result of the write.
    broadcastEnvironmentChange();
    return result;
}

// Not found is the normal result where no ANK_CONFDIR is stored, and the file is then not
// rewritten.
int rmAnkConfEnv() {
    LOG4CXX_DEBUG(cliKeloSwitchStoreLogger(), "CliKeloSwitchUtil::rmAnkConfEnv Entered.");
    const int result = deleteRegistryValue(ENVIRONMENT_KEY, "ANK_CONFDIR");
    broadcastEnvironmentChange();
    if (result != STORE_OK) LOG4CXX_DEBUG(cliKeloSwitchStoreLogger(), "remove ANK conf failed: " << result);
    return result;
}

// Has no effect here. The calls mark the points at which the stored settings have changed.
int broadcastEnvironmentChange() { return 0; }

// Whoever can write the store folder counts as administrator, not just root. Both getuid and
// access go by the real user, not the effective one.
bool isAdministrator() { return ::getuid() == 0 || ::access(storeFolder().c_str(), W_OK) == 0; }

// Fills info only when everything required was read, so a failed lookup leaves the caller's
// structure as it was.
int getClusterInfo(const std::string& name, AnkClusterInfo& info) {
    // The name becomes a file name of the store: no way out of the clusters folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return STORE_NOT_FOUND;
    const std::string key = std::string(CLUSTERS_KEY) + "/" + name;
    std::string home;
    std::string confDir;
    std::string libDir;
    // The result is not checked, so a cluster without KELO_HOME is still returned with an empty
    // home, which executeSubCmd tests for. The two values below are required.
    readRegistryValue(key, "KELO_HOME", home);
    int result = readRegistryValue(key, "ANK_CONFDIR", confDir);
    if (result == STORE_OK) result = readRegistryValue(key, "ANK_LIBDIR", libDir);
    if (result != STORE_OK) return result;
    info.name = name;
    info.confDir = confDir;
    info.libDir = libDir;
    info.keloHome = home;
    return STORE_OK;
}

int listSubKeys(const std::string& key, std::vector<std::string>& names) {
    const std::string path = keyPath(key);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        std::cout << "key not found: " << path << ", errCode: " << errno;
        return -1;
    }
    std::vector<std::string> found;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Names such as c1.tmp are skipped, because replaceFile uses that ending for files not yet
        // in place. A cluster therefore cannot have a name with this ending and be listed.
        if (name == "." || name == ".." || (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)) continue;
        struct stat status {};
        // stat follows links, so a link to a regular file is listed, while subfolders are not.
        if (::stat((path + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) found.push_back(name);
    }
    ::closedir(dir);
    // An empty folder gives -1 like a missing one, and names is left unchanged in both cases.
    if (found.empty()) {
        std::cout << "no sub key found." << std::endl;
        return -1;
    }
    // Listed in name order: the folder's own order is arbitrary.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return 0;
}

// Appends one record for each cluster file. Failures are not passed on: a missing folder adds
// nothing, and the callers then print their own message for an empty list.
void collectClusters(std::vector<AnkClusterInfo>& clusters) {
    std::vector<std::string> names;
    listSubKeys(CLUSTERS_KEY, names);
    for (const std::string& name : names) {
        const std::string key = std::string(CLUSTERS_KEY) + "/" + name;
        AnkClusterInfo info;
        info.name = name;
        // Unlike in getClusterInfo no value is required here, so an incomplete cluster is still
        // listed, with empty fields.
        readRegistryValue(key, "ANK_CONFDIR", info.confDir);
        readRegistryValue(key, "ANK_LIBDIR", info.libDir);
        readRegistryValue(key, "KELO_HOME", info.keloHome);
        clusters.push_back(info);
    }
}

}  // namespace CliKeloSwitchUtil
