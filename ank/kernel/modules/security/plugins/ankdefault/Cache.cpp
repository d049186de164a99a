// The serialised credential (user"expiry"credential"key) and the per-user
// cache file that keeps it between runs.
#include "ank/kernel/modules/security/plugins/ankdefault/AnkDefault.h"
#include "ank/kernel/modules/security/plugins/ankdefault/WholeWrite.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ankdefault {

namespace {

// Turns a context's credential into one text record and back, and keeps that record in a file
// between runs. saveCred writes what getCred builds, and readCred checks the file and passes its
// record to setCred, which restores name, key, credential and expiry so that clientStart can go on
// without a password. The file is the text length, a newline, then the record with its zero. The
// record contains the key, so the working copies are wiped after use.
constexpr size_t CACHE_MAX_EXPIRY_CHARACTERS = 25;
constexpr size_t KEY_TEXT_CHARACTERS = 24;
constexpr size_t MAX_PATH_CHARACTERS = 1024;
constexpr size_t MAX_CACHE_BYTES = 64 * 1024;
const char CACHE_QUOTE = '"';

// Linux has no per-user TEMP, and a fixed name in the shared /tmp would be
// one file for all users: ANKCC_FILE, else "<TEMP>/secankcc", else
// "<XDG_RUNTIME_DIR>/secankcc"; none of them, no cache.
bool cachePath(std::string& path) {
    // A variable that is set but empty, or too long, means no cache at all: the folders below are
    // not tried then.
    if (const char* file = std::getenv("ANKCC_FILE")) {
        if (std::strlen(file) > MAX_PATH_CHARACTERS || !*file) return false;
        path = file;
        return true;
    }
    // TEMP comes first; an unset or empty variable moves on to the next.
    for (const char* name : {"TEMP", "XDG_RUNTIME_DIR"}) {
        const char* folder = std::getenv(name);
        if (folder && *folder) {
            path = std::string(folder) + "/secankcc";
            return true;
        }
    }
    return false;
}

}  // namespace

// The record is allocated by the host's malloc and passes to the caller, who frees it with the
// host's free, as saveCred does after wiping it. The length counts the terminating zero.
int getCred(sec_h handle, void** data, int32_t* length) {
    SecContext* context = contextOf(handle);
    if (!context || !context->credential || context->credentialLength == 0) return RC_FAILED;
    if (!data || !length) return RC_MISSING_ARGUMENT;
    const std::string keyText = base64EncodeText(context->key, KEY_BYTES);
    std::string record = std::string(context->localUser) + CACHE_QUOTE + formatTimeText(context->expireTime) + CACHE_QUOTE +
                         context->credential + CACHE_QUOTE + keyText;
    char* out = static_cast<char*>(state().host.malloc(record.size() + 1));
    if (!out) {
        OPENSSL_cleanse(&record[0], record.size());
        return RC_NO_MEMORY;
    }
    std::memcpy(out, record.c_str(), record.size() + 1);
    OPENSSL_cleanse(&record[0], record.size());
    *data = out;
    *length = static_cast<int32_t>(record.size() + 1);
    return RC_OK;
}

// Everything is parsed and checked before the context is touched, so a bad or expired record
// leaves it as it was. An authenticated context takes no new credential.
int setCred(sec_h handle, const void* data, int32_t length) {
    SecContext* context = contextOf(handle);
    if (!context || (context->flags & FLAG_AUTHENTICATED) || !data) return RC_FAILED;
    // The record ends at its zero byte; a positive length bounds the search.
    const char* text = static_cast<const char*>(data);
    // With a zero or negative length the data must be zero-terminated. With a positive one, a
    // missing zero within that length is refused on the next line.
    const size_t size = length > 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
    if (length > 0 && size == static_cast<size_t>(length)) return RC_FAILED;
    const std::string record(text, size);
    const size_t first = record.find(CACHE_QUOTE);
    if (first == std::string::npos) return RC_FAILED;
    // Bounds the copy into localUser; the name is everything before the first quote.
    if (first > MAX_USER_CHARACTERS) return RC_NAME_TOO_LONG;
    const size_t second = record.find(CACHE_QUOTE, first + 1);
    if (second == std::string::npos || second - first - 1 > CACHE_MAX_EXPIRY_CHARACTERS) return RC_FAILED;
    const int64_t expiry = parseTime(record.substr(first + 1, second - first - 1).c_str());
    // An unreadable expiry counts as expired; the current second is still good.
    if (expiry == 0 || now() > expiry) return RC_EXPIRED;
    const size_t third = record.find(CACHE_QUOTE, second + 1);
    if (third == std::string::npos) return RC_FAILED;
    const std::string keyText = record.substr(third + 1);
    // 16 key bytes make 24 base64 characters, padding included. The decoded size is still tested,
    // since 24 characters can also decode to fewer bytes.
    if (keyText.size() != KEY_TEXT_CHARACTERS) return RC_FAILED;
    const std::string key = base64DecodeText(keyText);
    if (key.size() != KEY_BYTES) return RC_FAILED;
    // The last step that can fail, placed before the first change to the context.
    char* credential = state().host.strdup(record.substr(second + 1, third - second - 1).c_str());
    if (!credential) return RC_NO_MEMORY;
    replaceCredential(*context, credential);
    std::memcpy(context->localUser, record.data(), first);
    context->localUser[first] = '\0';
    std::memcpy(context->key, key.data(), KEY_BYTES);
    context->expireTime = expiry;
    context->flags |= FLAG_LOCAL_USER | FLAG_KEY;
    return RC_OK;
}

int saveCred(sec_h handle) {
    std::string path;
    if (!cachePath(path)) return RC_FAILED;
    // Created anew, the owner's alone: never written through a planted link.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return RC_FAILED;
    // O_EXCL fails if anything has appeared at the path since the unlink. The umask can narrow the
    // mode given here, so fchmod sets it exactly before any data is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return RC_FAILED;
    void* record = nullptr;
    int32_t length = 0;
    if (int result = getCred(handle, &record, &length)) {
        ::close(fd);
        return result;
    }
    // The length includes the record's zero: 99 characters give "100" and a newline.
    const std::string header = std::to_string(length) + "\n";
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, header.data(), header.size()) &&
                         writeAll(fd, record, static_cast<size_t>(length)) && ::fsync(fd) == 0;
    OPENSSL_cleanse(record, static_cast<size_t>(length));
    state().host.free(record);
    // close can report a late write error, so it counts as well. An incomplete file is removed, so
    // that readCred does not find it later.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return RC_FAILED;
    }
    return RC_OK;
}

// Accepts only a regular file that belongs to the effective user and gives group and others no
// rights: 0600 passes, 0640 does not. The tests use the open descriptor, so the file checked is
// the file read.
int readCred(sec_h handle) {
    std::string path;
    if (!contextOf(handle) || !cachePath(path)) return RC_FAILED;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return RC_FAILED;
    struct stat info;
    std::string content;
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                  !(info.st_mode & (S_IRWXG | S_IRWXO));
    char buffer[4096];
    while (usable) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0 && errno == EINTR) continue;
        // The size limit is applied before appending, so an oversized file is never gathered whole
        // in memory.
        if (count < 0 || content.size() + static_cast<size_t>(count) > MAX_CACHE_BYTES) usable = false;
        else content.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (!usable) return RC_FAILED;
    // "<length>\n" (a "\r\n" accepted too), then the record and its zero.
    size_t position = 0;
    long length = 0;
    while (position < content.size() && position < 10 && content[position] >= '0' && content[position] <= '9')
        length = length * 10 + (content[position++] - '0');
    // No digit at the start means there is no length to go by.
    if (position == 0) return RC_FAILED;
    if (position < content.size() && content[position] == '\r') ++position;
    if (position >= content.size() || content[position] != '\n') return RC_FAILED;
    ++position;
    // `position` is now just past the newline. After "100" and a newline it is 4, so a file of 104
    // bytes passes and one of 103 is refused as cut short.
    if (length <= 0 || static_cast<size_t>(length) > content.size() - position) {
        OPENSSL_cleanse(&content[0], content.size());
        return RC_FAILED;
    }
    std::string record = content.substr(position, static_cast<size_t>(length));
    OPENSSL_cleanse(&content[0], content.size());
    // Guarantees that setCred finds a zero within the given length even if the file's record lacks
    // its own.
    record.push_back('\0');
    const int result = setCred(handle, record.data(), static_cast<int32_t>(record.size()));
    OPENSSL_cleanse(&record[0], record.size());
    return result;
}

// The handle is not used, because the path depends on the environment and not on a context. A file
// that is already missing counts as failure.
int removeCred(sec_h) {
    std::string path;
    if (!cachePath(path)) return RC_FAILED;
    return ::unlink(path.c_str()) == 0 ? RC_OK : RC_FAILED;
}

// Drops just the credential; key, names and flags stay. After this getCred fails, and clientStart
// asks for name and password again.
int freeCred(sec_h handle) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    replaceCredential(*context, nullptr);
    return RC_OK;
}

}  // namespace ankdefault
