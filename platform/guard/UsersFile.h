#ifndef PLATFORM_GUARD_USERSFILE_H
#define PLATFORM_GUARD_USERSFILE_H

#include "platform/guard/GuardChecks.h"

#include <cstdint>
#include <string>
#include <vector>

// The users-and-roles file (form in guard.h): reading it whole, one user's
// line, and adding a user by replacing the file. Passwords are not here: the
// default plug-in keeps them in users.xml; this file gives the roles.
namespace guard {

// The line's key field keeps the file's form; it is written as zeros and
// never read for a check.
constexpr unsigned KEY_ITERATIONS = 100000;
constexpr size_t KEY_BYTES = 32;

bool isValidUserName(const std::string& user);
// The per-user salt field: the first 16 bytes of SHA-256("kelo-guard-salt:" user).
int32_t userSalt(const std::string& user, std::string& salt);

struct UserRecord {
    std::string name;
    std::vector<Role> roles;
};

// 0 and every well-formed user line in file order; GUARD_ERR_USERS_FILE_OPEN
// when group or others may read or write it; GUARD_ERR_USERS_FILE_UNREADABLE
// when it is missing, not a regular file or cannot be read.
int32_t readUsersFile(const std::string& path, std::vector<UserRecord>& users);
// The first record of that name, or null.
const UserRecord* findUser(const std::vector<UserRecord>& users, const std::string& name);

bool parseUserLine(const std::string& line, UserRecord& user);
std::string userLine(const UserRecord& user);
// "<level>=<consumer>" into a role; false when it is not that form.
bool parseRole(const std::string& text, Role& role);

enum class AddResult { Added, FileExists, UserExists, Failed };
// Adds one user line. With onlyNewFile the file is created (mode 0600) only
// when there is none yet (FileExists otherwise); else an existing file keeps
// its lines and gains the user (UserExists when the name is there). The file
// is replaced whole: a temporary file, fsync, then link or rename, then the
// folder's fsync. Failed leaves the old file as it was; `error` says why.
AddResult addUser(const std::string& path, const UserRecord& user, bool onlyNewFile, std::string& error);

enum class RemoveResult { Removed, NoSuchUser, Failed };
// Drops the user's line, every other line kept as it was; the file is
// replaced whole as addUser replaces it.
RemoveResult removeUser(const std::string& path, const std::string& name, std::string& error);

}  // namespace guard

#endif
