#include "platform/guard/UsersFile.h"

#include "platform/guard/Crypto.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guard {

namespace {
const char* const KEY_SCHEME = "pbkdf2-sha256";
const char* const SALT_PREFIX = "kelo-guard-salt:";
constexpr size_t MAX_USER_LENGTH = 64;

bool isUserCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '@' || c == '-';
}
constexpr size_t MAX_FILE_BYTES = 16 * 1024 * 1024;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool isConsumerText(const std::string& text) {
    for (unsigned char c : text)
        if (c == ',' || c == ':' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// 0 and the file's text, or the users-file error that says why not.
int32_t readPrivateText(const std::string& path, std::string& text) {
    if (path.empty()) return GUARD_ERR_USERS_FILE_UNREADABLE;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return GUARD_ERR_USERS_FILE_UNREADABLE;
    struct stat info;
    int32_t result = 0;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > MAX_FILE_BYTES)
        result = GUARD_ERR_USERS_FILE_UNREADABLE;
    else if (info.st_mode & (S_IRWXG | S_IRWXO))
        result = GUARD_ERR_USERS_FILE_OPEN;
    std::string content;
    char buffer[8192];
    while (result == 0) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 || content.size() + count > MAX_FILE_BYTES) result = GUARD_ERR_USERS_FILE_UNREADABLE;
        else content.append(buffer, count);
    }
    ::close(fd);
    if (result == 0) text.swap(content);
    return result;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += count;
    }
    return true;
}

void syncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool isValidUserName(const std::string& user) {
    if (user.empty() || user.size() > MAX_USER_LENGTH) return false;
    for (char c : user)
        if (!isUserCharacter(c)) return false;
    return true;
}

int32_t userSalt(const std::string& user, std::string& salt) {
    std::string digest;
    if (!crypto::sha256(SALT_PREFIX + user, digest)) return GUARD_ERR_CRYPTO;
    salt = digest.substr(0, 16);
    return 0;
}

bool parseRole(const std::string& text, Role& role) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals > 10) return false;
    int64_t level = 0;
    for (size_t i = 0; i < equals; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        level = level * 10 + (text[i] - '0');
    }
    std::string consumer = text.substr(equals + 1);
    if (level < 1 || level > INT32_MAX || !isConsumerText(consumer)) return false;
    role.level = static_cast<int32_t>(level);
    role.consumer = consumer;
    return true;
}

bool parseUserLine(const std::string& line, UserRecord& user) {
    std::vector<std::string> fields = split(line, ':');
    if (fields.size() != 6 || !isValidUserName(fields[0]) || fields[1] != KEY_SCHEME ||
        fields[2] != std::to_string(KEY_ITERATIONS))
        return false;
    std::string salt;
    std::string expectedSalt;
    std::string unusedKey;
    UserRecord parsed;
    if (!crypto::fromHex(fields[3], salt) || userSalt(fields[0], expectedSalt) != 0 || salt != expectedSalt ||
        fields[4].size() != 2 * KEY_BYTES || !crypto::fromHex(fields[4], unusedKey))
        return false;
    if (!fields[5].empty()) {
        for (const std::string& text : split(fields[5], ',')) {
            Role role;
            if (!parseRole(text, role)) return false;
            parsed.roles.push_back(role);
        }
    }
    parsed.name = fields[0];
    user = std::move(parsed);
    return true;
}

std::string userLine(const UserRecord& user) {
    std::string salt;
    userSalt(user.name, salt);
    std::string line = user.name + ":" + KEY_SCHEME + ":" + std::to_string(KEY_ITERATIONS) + ":" +
                       crypto::toHex(salt) + ":" + std::string(2 * KEY_BYTES, '0') + ":";
    for (size_t i = 0; i < user.roles.size(); ++i)
        line += (i ? "," : "") + std::to_string(user.roles[i].level) + "=" + user.roles[i].consumer;
    return line;
}

namespace {

enum class WriteResult { Written, Exists, Failed };

// Replaces the file whole: a temporary file, fsync, then link (a file that
// did not exist: never over one made meanwhile) or rename, then the
// folder's fsync. Failed leaves the old file as it was.
WriteResult writeWhole(const std::string& path, const std::string& text, bool exists, std::string& error) {
    std::string temporary = path + ".new." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("cannot create ") + temporary + ": " + std::strerror(errno);
        return WriteResult::Failed;
    }
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    WriteResult outcome = WriteResult::Written;
    if (!written) {
        error = std::string("cannot write ") + temporary + ": " + std::strerror(errno);
        outcome = WriteResult::Failed;
    } else if (!exists) {
        if (::link(temporary.c_str(), path.c_str()) != 0) {
            outcome = errno == EEXIST ? WriteResult::Exists : WriteResult::Failed;
            if (outcome == WriteResult::Failed) error = std::string("cannot create ") + path + ": " + std::strerror(errno);
        }
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::string("cannot replace ") + path + ": " + std::strerror(errno);
        outcome = WriteResult::Failed;
    }
    ::unlink(temporary.c_str());
    if (outcome == WriteResult::Written) syncFolderOf(path);
    return outcome;
}

std::vector<UserRecord> parseUsers(const std::string& text) {
    std::vector<UserRecord> users;
    for (std::string line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        UserRecord user;
        if (parseUserLine(line, user)) users.push_back(std::move(user));
    }
    return users;
}
}  // namespace

int32_t readUsersFile(const std::string& path, std::vector<UserRecord>& users) {
    std::string text;
    if (int32_t result = readPrivateText(path, text)) return result;
    users = parseUsers(text);
    return 0;
}

const UserRecord* findUser(const std::vector<UserRecord>& users, const std::string& name) {
    for (const UserRecord& user : users)
        if (user.name == name) return &user;
    return nullptr;
}

AddResult addUser(const std::string& path, const UserRecord& user, bool onlyNewFile, std::string& error) {
    std::string text;
    bool exists = ::access(path.c_str(), F_OK) == 0;
    if (exists) {
        if (onlyNewFile) return AddResult::FileExists;
        int32_t result = readPrivateText(path, text);
        if (result != 0) {
            error = result == GUARD_ERR_USERS_FILE_OPEN ? "it may be read or written by group or others (want mode 0600)"
                                                        : "it cannot be read";
            return AddResult::Failed;
        }
        if (findUser(parseUsers(text), user.name)) return AddResult::UserExists;
        if (!text.empty() && text.back() != '\n') text += '\n';
    } else {
        text = "# Roles of the stack's users (passwords: users.xml): <user>:pbkdf2-sha256:100000:<salt>:<unused>:<level>=<consumer>,...\n";
    }
    text += userLine(user) + "\n";
    switch (writeWhole(path, text, exists, error)) {
    case WriteResult::Written:
        return AddResult::Added;
    case WriteResult::Exists:
        if (onlyNewFile) return AddResult::FileExists;
        error = "cannot create " + path + ": " + std::strerror(EEXIST);
        return AddResult::Failed;
    case WriteResult::Failed:
        break;
    }
    return AddResult::Failed;
}

RemoveResult removeUser(const std::string& path, const std::string& name, std::string& error) {
    std::string text;
    const int32_t result = readPrivateText(path, text);
    if (result != 0) {
        error = result == GUARD_ERR_USERS_FILE_OPEN ? "it may be read or written by group or others (want mode 0600)"
                                                    : "it cannot be read";
        return RemoveResult::Failed;
    }
    // Every other line, comments included, stays as it was.
    std::string kept;
    bool found = false;
    for (const std::string& line : split(text, '\n')) {
        UserRecord user;
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r') bare.pop_back();
        if (!bare.empty() && bare[0] != '#' && parseUserLine(bare, user) && user.name == name) {
            found = true;
            continue;
        }
        kept += line + "\n";
    }
    if (!found) return RemoveResult::NoSuchUser;
    // split leaves one empty piece after the last line end.
    if (!text.empty() && text.back() == '\n' && kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\n\n") == 0)
        kept.pop_back();
    return writeWhole(path, kept, true, error) == WriteResult::Written ? RemoveResult::Removed : RemoveResult::Failed;
}

}  // namespace guard
