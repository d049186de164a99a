#ifndef ANKDEFAULT_USERSXML_H
#define ANKDEFAULT_USERSXML_H

#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"

#include <string>

// users.xml and its key, users.key, in the plug-in's directory. The key is
// 32 hexadecimal characters and a line end; it counts only as a regular
// file of the process's own user that gives group and others nothing.
namespace ankdefault {

constexpr size_t MAX_USER_CHARACTERS = 64;
constexpr size_t MAX_USER_CHARACTERS_WITH_END = MAX_USER_CHARACTERS + 1;

std::string usersFilePath(const std::string& directory);
std::string usersKeyPath(const std::string& directory);

// The users-file key; false when the file is missing, malformed or open to
// others.
bool readUsersKey(const std::string& directory, unsigned char key[KEY_BYTES]);

// The password of the entry whose User text is exactly `user` (compared as
// a value, never put into a query); false when there is none, the file or
// the key cannot be used, or the stored text does not decrypt.
bool lookupPassword(const std::string& directory, const std::string& user, std::string& password);

// The set-up side: makes users.key when missing and adds, or replaces, the
// user's entry through a temporary file, fsync, rename and the folder's
// fsync (both files mode 0600). False and `error` when it cannot.
bool storeUser(const std::string& directory, const std::string& user, const std::string& password,
               std::string& error);
// Drops the user's entry the same way; true also when there is none (or
// no users.xml at all).
bool removeUser(const std::string& directory, const std::string& user, std::string& error);

}  // namespace ankdefault

#endif
