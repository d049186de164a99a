/*
 * Keeps each user's password encrypted in an XML file, with the key in a second file of the same
 * directory. A look-up parses the file, finds the entry by name, reads the key and decrypts the
 * stored text. Storing and removing edit the parsed tree and write the whole document back through
 * a temporary file and a rename. Storing also makes the key when there is none, before it touches
 * the users file.
 */
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "ank/kernel/modules/security/plugins/ankdefault/WholeWrite.h"

#include "ank/kernel/modules/security/plugins/ankdefault/Namespaces.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ankdefault {

namespace {

// Also keeps the text length within int, which xmlReadMemory takes: 16777216 is far below the
// limit of 2147483647.
constexpr size_t MAX_USERS_FILE_BYTES = 16 * 1024 * 1024;
constexpr size_t KEY_TEXT_CHARACTERS = 2 * KEY_BYTES;
// No network, no entity substitution, no DTD loading.
constexpr int PARSE_OPTIONS = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// OPENSSL_cleanse is used because a plain memset on memory about to be dropped may be optimised
// away. It must run before clear(), which sets the size to 0.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// The whole file, opened without following a link; `privateOnly` asks for a
// regular file of our own user that gives group and others nothing.
bool readFile(const std::string& path, bool privateOnly, std::string& text) {
    // O_NOFOLLOW refuses a link in the last path component; links in the folders before it are
    // still followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read. With privateOnly, mode 0600 passes and 0640 fails.
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  static_cast<size_t>(info.st_size) <= MAX_USERS_FILE_BYTES &&
                  (!privateOnly || (info.st_uid == ::geteuid() && !(info.st_mode & (S_IRWXG | S_IRWXO))));
    std::string content;
    char buffer[8192];
    while (usable) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0 && errno == EINTR) continue;
        // The size is checked again here because the file can grow after fstat.
        if (count < 0 || content.size() + static_cast<size_t>(count) > MAX_USERS_FILE_BYTES) usable = false;
        else content.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    // After the swap `content` holds the caller's former text, and on failure the part read so
    // far; the wipe below clears either one. On failure the caller's text stays as it was.
    if (usable) text.swap(content);
    wipe(content);
    return usable;
}

// Returns -1 for a character that is no hexadecimal digit, so callers must test the sign before
// they shift the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares the namespace's URI and not its prefix, so a file that binds another prefix to the same
// URI still matches.
bool isCrvElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), CRV_NS) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A null parent gives null, so look-ups can be nested without a test at each level.
xmlNode* firstCrvChild(xmlNode* parent, const char* name) {
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
        if (isCrvElement(child, name)) return child;
    return nullptr;
}

// The element's text when its first child is a text node.
bool textOf(const xmlNode* element, std::string& text) {
    // An element without content has no child node and gives false, so an entry with an empty User
    // never matches a name.
    if (!element || !element->children || element->children->type != XML_TEXT_NODE ||
        !element->children->content)
        return false;
    text = reinterpret_cast<const char*>(element->children->content);
    return true;
}

// The UserEntry whose User text equals the name, compared as a value.
xmlNode* findEntry(xmlNode* list, const std::string& user) {
    // The first match in file order wins, and case counts.
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        std::string name;
        if (isCrvElement(entry, "UserEntry") && textOf(firstCrvChild(entry, "User"), name) && name == user)
            return entry;
    }
    return nullptr;
}

xmlNode* userList(xmlDoc* document) {
    xmlNode* root = xmlDocGetRootElement(document);
    return isCrvElement(root, "UserDatabase") ? firstCrvChild(root, "UserList") : nullptr;
}

// The result is null when the file is missing, too large, empty or not well-formed. Unlike the key
// file, users.xml is read whatever its owner and mode.
Document parseUsersFile(const std::string& directory) {
    std::string text;
    if (!readFile(usersFilePath(directory), false, text) || text.empty()) return Document(nullptr, xmlFreeDoc);
    return Document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "users.xml", nullptr, PARSE_OPTIONS),
                    xmlFreeDoc);
}

// The rename is sure to survive a power loss only once the folder is synced. A failure here is not
// reported, as the new file is already in place.
void syncFolder(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new private file at `path` holding `data`: temporary file, fsync,
// rename, the folder's fsync. The old file stays whole until the rename.
bool replaceFile(const std::string& directory, const std::string& path, const void* data, size_t length,
                 std::string& error) {
    // The temporary file sits beside the target because rename works only within one file system.
    // The process id keeps two processes apart, and the unlink clears a leftover that would make
    // O_EXCL fail.
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The umask can take bits away from the mode given to open, so fchmod sets it exactly. The
    // fsync must come before the rename, or after a crash the final name could stand for
    // incomplete data.
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data, length) && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even when writing failed.
    written = ::close(fd) == 0 && written;
    if (written && std::getenv("ANKDEFAULT_PASSWD_STOP_BEFORE_RENAME")) ::_exit(3);  // crash test hook
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(directory);
    return true;
}

// users.xml replaced whole by the document.
bool writeDocument(const std::string& directory, xmlDoc* document, std::string& error) {
    xmlChar* text = nullptr;
    int length = 0;
    // The 1 asks for indented output. That works on a parsed file because XML_PARSE_NOBLANKS
    // dropped the old white space. On failure `text` stays null.
    xmlDocDumpFormatMemoryEnc(document, &text, &length, "UTF-8", 1);
    if (!text) {
        error = "out of memory";
        return false;
    }
    const bool written = replaceFile(directory, usersFilePath(directory), text, static_cast<size_t>(length), error);
    xmlFree(text);
    return written;
}

bool ensureUsersKey(const std::string& directory, unsigned char key[KEY_BYTES], std::string& error) {
    if (readUsersKey(directory, key)) return true;
    const std::string path = usersKeyPath(directory);
    struct stat info;
    // Anything already at the path, even a dangling link, stops the set-up. Replacing an existing
    // key would leave the passwords sealed with it unreadable.
    if (::lstat(path.c_str(), &info) == 0) {
        error = path + " is not a private key file of this user (want 32 hexadecimal characters, mode 0600)";
        return false;
    }
    if (!randomBytes(key, KEY_BYTES)) {
        error = "no random bytes for the users-file key";
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // High half first: the byte 0xa7 becomes "a7". The 16 bytes give 32 characters, the form
    // readUsersKey expects.
    for (size_t i = 0; i < KEY_BYTES; ++i) {
        text += digits[key[i] >> 4];
        text += digits[key[i] & 15];
    }
    text += '\n';
    const bool stored = replaceFile(directory, path, text.data(), text.size(), error);
    wipe(text);
    return stored;
}

// The limit counts bytes, so a two-byte UTF-8 character counts twice. The loop variable is
// unsigned because bytes above 0x7f could otherwise be negative and fail the control character
// test.
bool validUserName(const std::string& user) {
    if (user.empty() || user.size() > MAX_USER_CHARACTERS) return false;
    for (unsigned char c : user)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string usersFilePath(const std::string& directory) { return directory + "/users.xml"; }
std::string usersKeyPath(const std::string& directory) { return directory + "/users.key"; }

bool readUsersKey(const std::string& directory, unsigned char key[KEY_BYTES]) {
    std::string text;
    if (!readFile(usersKeyPath(directory), true, text)) return false;
    // Takes off one line end, so 33 bytes with "\n" or 34 with "\r\n" leave 32. Other white space
    // stays and makes the key invalid.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n') text.pop_back();
    bool valid = text.size() == KEY_TEXT_CHARACTERS;
    // "3f" gives 3 << 4 | 15 = 63. A bad digit ends the loop with the earlier bytes already
    // written, so the caller must not use `key` after false.
    for (size_t i = 0; valid && i < KEY_BYTES; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        if (valid) key[i] = static_cast<unsigned char>(high << 4 | low);
    }
    wipe(text);
    return valid;
}

bool lookupPassword(const std::string& directory, const std::string& user, std::string& password) {
    // An empty directory would turn the path into "/users.xml", a file in the root folder.
    if (directory.empty()) return false;
    Document document = parseUsersFile(directory);
    if (!document) return false;
    std::string stored;
    // A missing list, entry or Password element passes down as null and ends in this one test.
    if (!textOf(firstCrvChild(findEntry(userList(document.get()), user), "Password"), stored)) return false;
    // The key is read at each look-up: clients never need it.
    unsigned char key[KEY_BYTES];
    if (!readUsersKey(directory, key)) return false;
    const std::string sealed = base64DecodeText(stored);
    unsigned char* plain = nullptr;
    size_t plainLength = 0;
    const bool opened = decryptBuffer(sealed.data(), sealed.size(), &plain, &plainLength, key) == 0;
    // Cleared before the result is tested, so the failure path does not leave the key on the
    // stack.
    OPENSSL_cleanse(key, sizeof key);
    if (!opened) return false;
    password.assign(reinterpret_cast<char*>(plain), plainLength);
    // The plain text must be wiped before it is released. std::free fits because decryptBuffer was
    // called with its default C runtime allocator.
    OPENSSL_cleanse(plain, plainLength);
    std::free(plain);
    return true;
}

bool storeUser(const std::string& directory, const std::string& user, const std::string& password,
               std::string& error) {
    if (!validUserName(user)) {
        error = "a user name has 1 to 64 characters and no control characters";
        return false;
    }
    unsigned char key[KEY_BYTES];
    // The key is stored before users.xml changes, so a stop in between leaves a key without
    // entries and not entries without a key.
    if (!ensureUsersKey(directory, key, error)) return false;
    unsigned char* sealed = nullptr;
    size_t sealedLength = 0;
    // A 5-byte password is padded to 16 and gets a 16-byte IV, so 32 bytes are sealed and the
    // base64 text has 44 characters. A 16-byte password gains a full padding block: 48 bytes, 64
    // characters.
    const int result = encryptBuffer(password.data(), password.size(), &sealed, &sealedLength, key);
    OPENSSL_cleanse(key, sizeof key);
    if (result != 0) {
        error = "cannot encrypt the password";
        return false;
    }
    const std::string stored = base64EncodeText(sealed, sealedLength);
    std::free(sealed);

    Document document(nullptr, xmlFreeDoc);
    struct stat info;
    // An existing file that cannot be parsed is an error and not a reason to start afresh, which
    // would drop the other users.
    if (::lstat(usersFilePath(directory).c_str(), &info) == 0) {
        document = parseUsersFile(directory);
        if (!document || !userList(document.get())) {
            error = usersFilePath(directory) + " cannot be read as a users file";
            return false;
        }
    } else {
        document.reset(xmlNewDoc(BAD_CAST "1.0"));
        // A failed xmlNewDoc leaves root null too, so one test covers both allocations.
        xmlNode* root = document ? xmlNewNode(nullptr, BAD_CAST "UserDatabase") : nullptr;
        if (!root) {
            error = "out of memory";
            return false;
        }
        xmlDocSetRootElement(document.get(), root);
        // The namespace has to be set on the root before UserList is made from root->ns; without
        // it userList would not find either element.
        xmlSetNs(root, xmlNewNs(root, BAD_CAST CRV_NS, BAD_CAST "crv"));
        xmlNewChild(root, root->ns, BAD_CAST "UserList", nullptr);
    }
    xmlNode* list = userList(document.get());
    // A changed password replaces the entry, and the new one goes to the end of the list.
    // xmlFreeNode does not detach a node, so it must be unlinked first or the tree would keep a
    // dangling pointer.
    if (xmlNode* old = findEntry(list, user)) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    xmlNode* entry = xmlNewChild(list, list->ns, BAD_CAST "UserEntry", nullptr);
    // xmlNewTextChild escapes the name's markup characters.
    xmlNewTextChild(entry, list->ns, BAD_CAST "User", BAD_CAST user.c_str());
    xmlNewTextChild(entry, list->ns, BAD_CAST "Password", BAD_CAST stored.c_str());

    return writeDocument(directory, document.get(), error);
}

bool removeUser(const std::string& directory, const std::string& user, std::string& error) {
    struct stat info;
    // No users file means nothing to drop, and none is created.
    if (::lstat(usersFilePath(directory).c_str(), &info) != 0) return true;
    Document document = parseUsersFile(directory);
    xmlNode* list = document ? userList(document.get()) : nullptr;
    if (!list) {
        error = usersFilePath(directory) + " cannot be read as a users file";
        return false;
    }
    xmlNode* old = findEntry(list, user);
    // The file is not rewritten when the name is absent.
    if (!old) return true;
    xmlUnlinkNode(old);
    xmlFreeNode(old);
    return writeDocument(directory, document.get(), error);
}

}  // namespace ankdefault
