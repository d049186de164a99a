/*
 * Keeps a tree of keys and typed values in the file system: a key is a folder, a value a file in
 * it whose first line names its type. A handle is resolved to a folder, to which the encoded parts
 * of a sub-key are added, and system errors are turned into result codes. A value is written to a
 * temporary file that is renamed over the old one, at once or, while a batch is open, together
 * with others. That batch is shared by the whole process under one lock, so each RegBeginWrites
 * needs its RegCommitWrites.
 */
#include "platform/winreg/winreg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/winreg/RegistryNames.h"

namespace fs = std::filesystem;

// An open key: its folder and whether it lives under the user's root, which
// decides the modes of what is written below it.
struct WinRegKey {
    // Carries no trailing slash, as names are appended with "/". No descriptor is held, so the
    // folder can vanish while the handle lives.
    std::string folder;
    // Passed on from a key to those opened through it, and so from the root down.
    bool user = false;
};

namespace {

// Keeps the file of value "ProgID" ("=ProgID") apart from the folder of sub-key "ProgID". This
// relies on encodeKeyName escaping a leading "=".
const char* const kValuePrefix = "=";

bool isRootKey(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Read on each call, so a change of the environment moves the root at once; an empty variable
// counts as unset.
std::string machineFolder() {
    const char* sysconf = std::getenv("KELO_SYSCONF");
    if (sysconf && *sysconf) return std::string(sysconf) + "/registry";
    return "/etc/kelo/registry";
}

std::string userFolder() {
    const char* home = std::getenv("HOME");
    std::string base;
    // The password database is asked just when HOME is unset or empty.
    if (home && *home) {
        base = home;
    } else if (const passwd* pw = getpwuid(getuid())) {
        base = pw->pw_dir ? pw->pw_dir : "";
    }
    return base + "/.config/kelo/registry";
}

// Resolves a handle to its folder and tree; false for a handle that is not a key.
bool resolve(HKEY key, WinRegKey& out) {
    if (key == HKEY_LOCAL_MACHINE) {
        out = {machineFolder(), false};
    } else if (key == HKEY_CLASSES_ROOT) {
        out = {machineFolder() + "/SOFTWARE/Classes", false};
    } else if (key == HKEY_CURRENT_USER) {
        out = {userFolder(), true};
    } else if (key) {
        // Copied, so the caller works on its own record. The handle is dereferenced and must still
        // be open.
        out = *key;
    } else {
        return false;
    }
    return true;
}

// What lies under the user's root is for its owner alone; the machine's tree can be read by
// everyone and written by its owner.
mode_t fileMode(const WinRegKey& key) { return key.user ? 0600 : 0644; }
mode_t folderMode(const WinRegKey& key) { return key.user ? 0700 : 0755; }

// A path that is missing or runs through a plain file is "not found"; lacking permission and a
// read-only file system are "access denied". The rest, a full disk for example, is a general
// failure.
int32_t fromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The "/"-separated folder path of a "\"-separated key path (empty parts skipped).
std::vector<std::string> keyFolders(const char* subKey) {
    std::vector<std::string> parts;
    // Null and the empty string both give no parts, which stands for the key itself.
    if (!subKey) return parts;
    std::string part;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            // Encoded after the split, so that each part stays one folder: "a/b" becomes "a%2Fb",
            // and ".." becomes "%2E." instead of leading to the parent.
            if (!part.empty()) parts.push_back(winreg::encodeKeyName(part));
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

std::string joinFolder(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    for (const std::string& part : parts) path += "/" + part;
    return path;
}

int32_t folderState(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return fromErrno(errno);
    // A plain file in this place is no key, hence "not found".
    return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// A null name and an empty one both mean the default value, kept in the file "="; "x/y" is kept in
// "=x%2Fy".
std::string valuePath(const WinRegKey& key, const char* name) {
    return key.folder + "/" + kValuePrefix + winreg::encodeValueName(name ? name : "");
}

// Sets result just on failure, and content is complete only when true is returned. A read
// interrupted by a signal is repeated.
bool readWhole(const std::string& path, std::string& content, int32_t& result) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result = fromErrno(errno);
        return false;
    }
    content.clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = fromErrno(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// A value as stored: its type and its data as the caller reads it.
struct StoredValue {
    uint32_t type = REG_NONE;
    std::string data;
};

int32_t readValue(const std::string& path, StoredValue& value) {
    std::string content;
    int32_t result = ERROR_SUCCESS;
    if (!readWhole(path, content, result)) return result;
    // The first line feed ends the type; everything after it is data, so a text may itself begin
    // with or contain line feeds.
    size_t eol = content.find('\n');
    if (eol == std::string::npos) return ERROR_GEN_FAILURE;
    std::string type = content.substr(0, eol);
    std::string text = content.substr(eol + 1);
    if (type == "sz") {
        value.type = REG_SZ;
        value.data = text;
        // The file holds no terminator. It is added here and counted in the size callers see:
        // "0123456789" takes 11 bytes.
        value.data.push_back('\0');
        return ERROR_SUCCESS;
    }
    if (type == "dword") {
        // Digits alone are accepted, since strtoul would also take signs and blanks. The largest
        // value, 4294967295, has ten digits; a larger number of ten digits is left to the range
        // check below.
        if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return ERROR_GEN_FAILURE;
        unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
        if (number > 0xFFFFFFFFul) return ERROR_GEN_FAILURE;
        uint32_t dword = static_cast<uint32_t>(number);
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const char*>(&dword), sizeof dword);
        return ERROR_SUCCESS;
    }
    return ERROR_GEN_FAILURE;
}

// A write may take fewer bytes than it was given, so each round goes on where the last one ended.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes renames and removals in the folder last through a crash; fsync on a file does not cover
// its entry in the folder.
int32_t syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    int rc = fsync(fd);
    // Saved first, because close may change errno.
    int error = errno;
    close(fd);
    return rc == 0 ? ERROR_SUCCESS : fromErrno(error);
}

// The value files a write batch has written to their temporary files, in
// the order written, each with its file still open.
struct PendingValue {
    // Becomes -1 once closed, so that dropPending does not close it a second time.
    int fd;
    std::string temporary;
    std::string target;
    std::string folder;
};

// Past this many values a batch is made durable on its own, so that it never
// holds too many files open.
const size_t kMostPendingValues = 128;

// While the batch is open, a write from any thread joins it. The lock guards both fields, and
// commitPending runs with it held.
struct WriteBatch {
    std::mutex lock;
    // Begins not yet matched by a commit; at zero, writes go into place directly.
    int depth = 0;
    std::vector<PendingValue> pending;
};

WriteBatch& writeBatch() {
    static WriteBatch batch;
    return batch;
}

// Gives up the values from the index on and removes their temporary files. Those before it are in
// place already, so the whole list is emptied.
void dropPending(std::vector<PendingValue>& pending, size_t from) {
    for (size_t i = from; i < pending.size(); ++i) {
        if (pending[i].fd >= 0) close(pending[i].fd);
        unlink(pending[i].temporary.c_str());
    }
    pending.clear();
}

// Puts the pending values in place as one durable step: every temporary
// file's data is on the disk before any of them replaces its value, so a
// crash at any moment leaves each value old or new and whole; then each
// folder that got a value is synchronised once. Writing all the files out
// first lets the disk take them together rather than one flush each.
int32_t commitPending(std::vector<PendingValue>& pending) {
    // Starts writing out each whole file (offset and length 0 reach to its end) without waiting.
    // The result can be ignored, as fsync below waits and reports errors.
    for (const PendingValue& value : pending) sync_file_range(value.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (size_t i = 0; i < pending.size(); ++i) {
        int rc = fsync(pending[i].fd);
        int error = errno;
        // A failed close counts just when fsync succeeded, so the first error is the one reported.
        if (close(pending[i].fd) != 0 && rc == 0) {
            rc = -1;
            error = errno;
        }
        pending[i].fd = -1;
        if (rc != 0) {
            // Nothing has been renamed yet, so every old value is still in place.
            dropPending(pending, 0);
            return fromErrno(error);
        }
    }
    // A set, so ten values in one folder cost one synchronisation.
    std::set<std::string> folders;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (rename(pending[i].temporary.c_str(), pending[i].target.c_str()) != 0) {
            int32_t result = fromErrno(errno);
            // The values before this one are already new and stay so; this one and the later ones
            // keep their old content.
            dropPending(pending, i);
            return result;
        }
        folders.insert(pending[i].folder);
    }
    pending.clear();
    for (const std::string& folder : folders) {
        int32_t result = syncFolder(folder);
        if (result != ERROR_SUCCESS) return result;
    }
    return ERROR_SUCCESS;
}

// Before a call that reads or removes values: what the batch wrote is put in
// place first, so the call sees it as it would outside a batch.
int32_t commitPendingWrites() {
    // The depth is left alone, so an open batch goes on collecting afterwards. Holding the lock
    // makes writers in other threads wait until the values are in place.
    WriteBatch& batch = writeBatch();
    std::lock_guard<std::mutex> guard(batch.lock);
    return batch.pending.empty() ? ERROR_SUCCESS : commitPending(batch.pending);
}

// A batch's values in the folder or below it, which a removal of the folder
// removes with it; their temporary files go with the folder.
void forgetPendingUnder(const std::string& folder) {
    WriteBatch& batch = writeBatch();
    std::lock_guard<std::mutex> guard(batch.lock);
    std::vector<PendingValue> kept;
    for (PendingValue& value : batch.pending) {
        // The added "/" keeps siblings out: "Top/a" matches "Top/a/b" but not "Top/ab".
        if (value.folder == folder || value.folder.compare(0, folder.size() + 1, folder + "/") == 0) {
            close(value.fd);
            unlink(value.temporary.c_str());
        } else {
            kept.push_back(value);
        }
    }
    batch.pending.swap(kept);
}

// Replaces the file whole, so a reader sees the old value or the new one.
int32_t replaceFile(const WinRegKey& key, const std::string& target, const std::string& content) {
    // Together with the process id it keeps the names of threads and processes apart. If a
    // leftover file has the name, O_EXCL makes open fail and the next number is tried.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // In the target's own folder, so that the rename stays within one file system and replaces
        // the value in one step. The leading "." hides the file from listEntries.
        temporary = key.folder + "/.tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode(key));
        if (fd < 0 && errno != EEXIST) return fromErrno(errno);
    }
    if (fd < 0) return ERROR_GEN_FAILURE;
    int32_t result = ERROR_SUCCESS;
    // The umask may have cut the mode given to open, so it is set again.
    if (fchmod(fd, fileMode(key)) != 0 || !writeAll(fd, content)) result = fromErrno(errno);
    {
        WriteBatch& batch = writeBatch();
        std::lock_guard<std::mutex> guard(batch.lock);
        // Tested and extended under one lock, so no commit can close the batch in between.
        if (batch.depth > 0) {
            if (result != ERROR_SUCCESS) {
                close(fd);
                unlink(temporary.c_str());
                return result;
            }
            // The batch now owns the descriptor and the temporary file. Success from here on means
            // written, not yet in place.
            batch.pending.push_back({fd, temporary, target, key.folder});
            // The 128th value commits all that are waiting and leaves the batch open, so this
            // write can report an error that belongs to an earlier value.
            return batch.pending.size() < kMostPendingValues ? ERROR_SUCCESS : commitPending(batch.pending);
        }
    }
    // Data before name: a rename ahead of fsync could leave an empty or partial value after a
    // crash.
    if (result == ERROR_SUCCESS && fsync(fd) != 0) result = fromErrno(errno);
    if (close(fd) != 0 && result == ERROR_SUCCESS) result = fromErrno(errno);
    if (result == ERROR_SUCCESS && rename(temporary.c_str(), target.c_str()) != 0) result = fromErrno(errno);
    if (result != ERROR_SUCCESS) {
        unlink(temporary.c_str());
        return result;
    }
    return syncFolder(key.folder);
}

int32_t makeFolder(const std::string& path, mode_t mode, bool& created) {
    created = false;
    if (mkdir(path.c_str(), mode) == 0) {
        created = true;
        // mkdir's mode is cut by the umask, so it is set again.
        return chmod(path.c_str(), mode) == 0 ? ERROR_SUCCESS : fromErrno(errno);
    }
    if (errno != EEXIST) return fromErrno(errno);
    // Another process may have made the folder since the caller looked, which is as good as
    // success.
    return folderState(path);
}

// The entries of a key folder that are sub-keys (wantKeys) or values, decoded and sorted.
int32_t listEntries(const WinRegKey& key, bool wantKeys, std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(key.folder, ec);
    if (ec) return fromErrno(ec.value());
    for (const fs::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // temporary files
        bool isValue = name[0] == kValuePrefix[0];
        std::error_code typeError;
        bool isFolder = entry.is_directory(typeError);
        // Prefix and kind must agree: a plain file without "=" or a folder with it appears in
        // neither list.
        if (wantKeys && !isValue && isFolder)
            names.push_back(winreg::decodeName(name));
        else if (!wantKeys && isValue && !isFolder)
            names.push_back(winreg::decodeName(name.substr(1)));
    }
    // Directory order is not fixed; sorting lets an index mean the same entry from call to call
    // while the entries stay the same.
    std::sort(names.begin(), names.end());
    return ERROR_SUCCESS;
}

// On entry size is the room including the terminator, on return the name's length without it.
// "value" needs 6 and reports 5, also when the room is too small and the buffer is left alone.
int32_t copyName(const std::string& name, char* buffer, uint32_t* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<uint32_t>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<uint32_t>(name.size());
    return ERROR_SUCCESS;
}

// The caller owns the handle until RegCloseKey.
HKEY newHandle(const WinRegKey& key) { return new WinRegKey(key); }

}  // namespace

int32_t RegOpenKeyEx(HKEY key, const char* subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    WinRegKey base;
    if (!resolve(key, base)) return ERROR_INVALID_PARAMETER;
    WinRegKey opened{joinFolder(base.folder, keyFolders(subKey)), base.user};
    // Opening never creates: a missing folder is an error, and result stays null.
    int32_t state = folderState(opened.folder);
    if (state != ERROR_SUCCESS) return state;
    *result = newHandle(opened);
    return ERROR_SUCCESS;
}

int32_t RegCreateKeyEx(HKEY key, const char* subKey, HKEY* result, uint32_t* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    WinRegKey base;
    if (!resolve(key, base)) return ERROR_INVALID_PARAMETER;
    // Every missing folder on the way is made, the root's own included;
    // folders that exist are left as they are.
    std::string target = joinFolder(base.folder, keyFolders(subKey));
    bool created = false;
    std::string path;
    // Goes down from the top: "/etc/kelo" is tried as "/", "/etc" and "/etc/kelo". Each step sets
    // created again, so in the end it speaks for the last folder.
    for (const fs::path& part : fs::path(target)) {
        std::string text = part.string();
        if (text.empty()) continue;
        path = path.empty() ? text : (path == "/" ? "/" + text : path + "/" + text);
        if (text == "/" || folderState(path) == ERROR_SUCCESS) {
            created = false;
            continue;
        }
        int32_t made = makeFolder(path, folderMode(base), created);
        if (made != ERROR_SUCCESS) return made;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle({target, base.user});
    return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    // Root handles do not come from newHandle and must not be deleted.
    if (!isRootKey(key)) delete key;
    return ERROR_SUCCESS;
}

int32_t RegQueryValueEx(HKEY key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    // Comes before the arguments are looked at, so even a call that then fails puts waiting values
    // in place.
    if (int32_t committed = commitPendingWrites()) return committed;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    WinRegKey opened;
    if (!resolve(key, opened)) return ERROR_INVALID_PARAMETER;
    StoredValue value;
    int32_t result = readValue(valuePath(opened, name), value);
    if (result != ERROR_SUCCESS) return result;
    uint32_t needed = static_cast<uint32_t>(value.data.size());
    if (type) *type = value.type;
    // Type and needed size are reported though nothing is copied, so the caller can repeat the
    // call with enough room. Without data the call just answers both and succeeds.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, value.data.data(), needed);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

int32_t RegSetValueEx(HKEY key, const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    WinRegKey opened;
    if (!resolve(key, opened)) return ERROR_INVALID_PARAMETER;
    std::string content;
    if (type == REG_SZ) {
        const char* text = reinterpret_cast<const char*>(data);
        // The text ends at its first null or at size, whichever comes first, so a caller may leave
        // the terminator out. Null data with size 0 stores an empty text.
        size_t length = data ? strnlen(text, size) : 0;
        content = "sz\n" + std::string(text ? text : "", length);
    } else if (type == REG_DWORD) {
        if (size < sizeof(uint32_t)) return ERROR_INVALID_PARAMETER;
        uint32_t dword;
        // Copied because data need not be aligned; bytes beyond the first four are ignored.
        std::memcpy(&dword, data, sizeof dword);
        content = "dword\n" + std::to_string(dword);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    // The handle may have outlived its folder, and writing a value does not bring a key back.
    int32_t state = folderState(opened.folder);
    if (state != ERROR_SUCCESS) return state;
    return replaceFile(opened, valuePath(opened, name), content);
}

int32_t RegDeleteValue(HKEY key, const char* name) {
    // Without this, a value waiting in the batch would come back at the next commit.
    if (int32_t committed = commitPendingWrites()) return committed;
    WinRegKey opened;
    if (!resolve(key, opened)) return ERROR_INVALID_PARAMETER;
    if (unlink(valuePath(opened, name).c_str()) != 0) return fromErrno(errno);
    return syncFolder(opened.folder);
}

// Needs no commit first, as waiting values add no folders. The caller counts index up from 0 until
// ERROR_NO_MORE_ITEMS; the folder is listed anew each time, so removing a sub-key on the way
// shifts those after it.
int32_t RegEnumKeyEx(HKEY key, uint32_t index, char* name, uint32_t* nameSize) {
    WinRegKey opened;
    if (!resolve(key, opened)) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    int32_t result = listEntries(opened, true, names);
    if (result != ERROR_SUCCESS) return result;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    return copyName(names[index], name, nameSize);
}

int32_t RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type) {
    // A value new in the batch has just a temporary file, which the listing skips.
    if (int32_t committed = commitPendingWrites()) return committed;
    WinRegKey opened;
    if (!resolve(key, opened)) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    int32_t result = listEntries(opened, false, names);
    if (result != ERROR_SUCCESS) return result;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    if (type) {
        StoredValue value;
        result = readValue(valuePath(opened, names[index].c_str()), value);
        if (result != ERROR_SUCCESS) return result;
        *type = value.type;
    }
    return copyName(names[index], name, nameSize);
}

int32_t RegDeleteTree(HKEY key, const char* subKey) {
    WinRegKey base;
    if (!resolve(key, base)) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts = keyFolders(subKey);
    std::string folder = joinFolder(base.folder, parts);
    int32_t state = folderState(folder);
    if (state != ERROR_SUCCESS) return state;
    // Must come before the removal: a later commit would fail to rename the vanished files and
    // drop other waiting values with them.
    forgetPendingUnder(folder);
    std::error_code ec;
    if (!parts.empty()) {
        fs::remove_all(folder, ec);
        if (ec) return fromErrno(ec.value());
        // The removed folder's entry was in its parent, so that is the folder to synchronise.
        return syncFolder(fs::path(folder).parent_path().string());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        fs::remove_all(entry.path(), ec);
        if (ec) return fromErrno(ec.value());
    }
    // An iterator that cannot be opened equals the end, so the loop is skipped and its error is
    // caught here.
    if (ec) return fromErrno(ec.value());
    return syncFolder(folder);
}

int32_t RegBeginWrites() {
    WriteBatch& batch = writeBatch();
    std::lock_guard<std::mutex> guard(batch.lock);
    // Batches nest, and the values wait for the outermost commit.
    ++batch.depth;
    return ERROR_SUCCESS;
}

int32_t RegCommitWrites() {
    WriteBatch& batch = writeBatch();
    std::lock_guard<std::mutex> guard(batch.lock);
    if (batch.depth == 0) return ERROR_INVALID_PARAMETER;
    // Lowered before the values are put in place, so the batch is closed even if that fails.
    if (--batch.depth > 0) return ERROR_SUCCESS;
    return batch.pending.empty() ? ERROR_SUCCESS : commitPending(batch.pending);
}

// Does not check that the folder exists; a null handle gives an empty string.
std::string RegKeyFolder(HKEY key) {
    WinRegKey opened;
    return resolve(key, opened) ? opened.folder : std::string();
}
