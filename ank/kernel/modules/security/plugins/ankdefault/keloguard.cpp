// keloguard: keeps the stack's users: the password in the default plug-in's
// users.xml (its users folder, ANK_SEC_CONF or "$KELO_HOME/conf") and the
// roles in the users-and-roles file. The run command's set-up calls
// "keloguard init-admin" to make the default administrator; its password is
// printed here, once, and kept nowhere in the clear.
#include "platform/guard/Crypto.h"
#include "platform/guard/GuardChecks.h"
#include "platform/guard/UsersFile.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <openssl/crypto.h>

#include <iostream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char* const USAGE =
    "Usage: keloguard init-admin\n"
    "       keloguard add-user <user> [<level>=<consumer id>]...   (password: first line of standard input)\n"
    "       keloguard list-users\n"
    "       keloguard remove-user <user>\n"
    "       keloguard -h\n";
const char* const ADMIN_NAME = "Admin";
constexpr size_t PASSWORD_LENGTH = 20;

int fail(const std::string& text) {
    std::cerr << "keloguard: " << text << std::endl;
    return 1;
}

// Letters and digits drawn without bias from the system's random source.
bool generatePassword(std::string& password) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const unsigned size = sizeof alphabet - 1;
    const unsigned limit = 256 - 256 % size;
    password.clear();
    while (password.size() < PASSWORD_LENGTH) {
        std::string bytes;
        if (!guard::crypto::randomBytes(32, bytes)) return false;
        for (unsigned char byte : bytes)
            if (byte < limit && password.size() < PASSWORD_LENGTH) password += alphabet[byte % size];
        OPENSSL_cleanse(&bytes[0], bytes.size());
    }
    return true;
}

// The users folder of the default plug-in: its parameter up to the comma.
std::string usersFolder() {
    const std::string configuration = guard::securityConfiguration();
    return configuration.substr(0, configuration.find(','));
}

// "roles <level>=<consumer>,...", or "no roles".
std::string rolesText(const guard::UserRecord& user) {
    if (user.roles.empty()) return "with no roles";
    std::string text = "with the roles ";
    for (size_t i = 0; i < user.roles.size(); ++i)
        text += (i ? "," : "") + std::to_string(user.roles[i].level) + "=" + user.roles[i].consumer;
    return text;
}

// Adds the user's roles to the file, then its password to users.xml.
int addRecord(const std::string& path, guard::UserRecord& user, const std::string& password, bool onlyNewFile) {
    if (!guard::isValidUserName(user.name))
        return fail("user name \"" + user.name + "\": use 1 to 64 of A-Z a-z 0-9 . _ @ -");
    if (usersFolder().empty()) return fail("no users folder (ANK_SEC_CONF names none)");
    std::string error;
    switch (guard::addUser(path, user, onlyNewFile, error)) {
    case guard::AddResult::Added:
        if (!ankdefault::storeUser(usersFolder(), user.name, password, error)) {
            // A roles file made just now goes again, so that a later set-up
            // makes the administrator anew.
            if (onlyNewFile) ::unlink(path.c_str());
            return fail(ankdefault::usersFilePath(usersFolder()) + ": " + error);
        }
        return 0;
    case guard::AddResult::FileExists:
        return -1;
    case guard::AddResult::UserExists:
        return fail("user " + user.name + " is already in " + path);
    case guard::AddResult::Failed:
        break;
    }
    return fail(path + ": " + error);
}

int initAdmin(const std::string& path) {
    std::string password;
    if (!generatePassword(password)) return fail("cannot draw a random password");
    guard::UserRecord admin{ADMIN_NAME, {guard::Role{1, ""}}};
    int result = addRecord(path, admin, password, true);
    if (result == 0) {
        std::cout << "keloguard: created the users file " << path << " with the default administrator.\n"
                  << "keloguard: user name: " << ADMIN_NAME << "\n"
                  << "keloguard: password: " << password << "\n"
                  << "keloguard: the password is shown only now and kept nowhere; note it." << std::endl;
    }
    OPENSSL_cleanse(&password[0], password.size());
    return result < 0 ? 0 : result;  // a users file already there: nothing to do
}

int addUser(const std::string& path, const std::vector<std::string>& args) {
    guard::UserRecord user;
    user.name = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        guard::Role role;
        if (!guard::parseRole(args[i], role)) return fail("role \"" + args[i] + "\": use <level>=<consumer id>");
        user.roles.push_back(role);
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return fail("no password on standard input");
    int result = addRecord(path, user, password, false);
    OPENSSL_cleanse(&password[0], password.size());
    if (result == 0) std::cout << "keloguard: added the user " << user.name << " " << rolesText(user) << "." << std::endl;
    return result;
}

int listUsers(const std::string& path) {
    std::vector<guard::UserRecord> users;
    const int32_t result = guard::readUsersFile(path, users);
    if (result == guard::GUARD_ERR_USERS_FILE_OPEN) return fail(path + ": it may be read or written by group or others");
    if (result != 0) return fail(path + ": it cannot be read");
    for (const guard::UserRecord& user : users) std::cout << user.name << " " << rolesText(user) << "\n";
    std::cout.flush();
    return 0;
}

// The roles go first, so that a user whose password is left behind can no
// longer act; the password then goes from users.xml.
int removeUser(const std::string& path, const std::string& name) {
    std::string error;
    switch (guard::removeUser(path, name, error)) {
    case guard::RemoveResult::Removed:
        break;
    case guard::RemoveResult::NoSuchUser:
        return fail("user " + name + " is not in " + path);
    case guard::RemoveResult::Failed:
        return fail(path + ": " + error);
    }
    if (!usersFolder().empty() && !ankdefault::removeUser(usersFolder(), name, error))
        return fail(ankdefault::usersFilePath(usersFolder()) + ": " + error);
    std::cout << "keloguard: removed the user " << name << "." << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::cout << USAGE;
        return args.empty() ? 1 : 0;
    }
    const std::string path = guard::usersFilePath();
    if (path.empty()) return fail("KELO_HOME is not set");
    if (args[0] == "init-admin" && args.size() == 1) return initAdmin(path);
    if (args[0] == "add-user" && args.size() >= 2) return addUser(path, {args.begin() + 1, args.end()});
    if (args[0] == "list-users" && args.size() == 1) return listUsers(path);
    if (args[0] == "remove-user" && args.size() == 2) return removeUser(path, args[1]);
    std::cerr << "keloguard: unknown command or wrong arguments: " << args[0] << "\n" << USAGE;
    return 1;
}
