#ifndef PLATFORM_WINREG_WINREG_H
#define PLATFORM_WINREG_WINREG_H

/* The stack's registry: keys and values kept as folders and files.
 *
 * HKEY_LOCAL_MACHINE is the folder "$KELO_SYSCONF/registry" (default
 * "/etc/kelo/registry"), HKEY_CURRENT_USER "$HOME/.config/kelo/registry",
 * HKEY_CLASSES_ROOT the key SOFTWARE\Classes of HKEY_LOCAL_MACHINE. The
 * variables are read on every call that starts from a root key. A key is a
 * folder; its "\"-separated path becomes a "/"-separated one. A value is the
 * file "=<name>" in its key's folder ("=" alone for the default value): a
 * type line ("sz" or "dword") and then the data. In names "%" and "/" are
 * written "%25" and "%2F", and a key name's leading "." or "=" "%2E" or "%3D".
 * Names match exactly, letter case included.
 *
 * Every call returns a WINREG_* result. Writes replace a value file whole
 * (temporary file, fsync, rename, fsync of the folder); files are 0644 and
 * folders 0755 under HKEY_LOCAL_MACHINE, 0600 and 0700 under HKEY_CURRENT_USER. */

#include <cstdint>
#include <string>

struct WinRegKey;
typedef WinRegKey* HKEY;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_GEN_FAILURE 31
#define ERROR_INVALID_PARAMETER 87
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_DWORD 4u

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

/* Opens an existing key below key (subKey null or "" opens key itself).
 * The handle is closed with RegCloseKey. */
int32_t RegOpenKeyEx(HKEY key, const char* subKey, HKEY* result);
/* Opens the key, creating it and every missing key above it;
 * *disposition (may be null) tells which happened. */
int32_t RegCreateKeyEx(HKEY key, const char* subKey, HKEY* result, uint32_t* disposition);
/* Closes a handle; the root keys need no closing. */
int32_t RegCloseKey(HKEY key);

/* Reads a value (name null or "" for the default). type and data may be null;
 * *size is the buffer size in and the size of the data out (a REG_SZ with its
 * terminating zero). A buffer too small gives ERROR_MORE_DATA and is left
 * untouched. */
int32_t RegQueryValueEx(HKEY key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
/* Writes a REG_SZ (its bytes up to the first zero within size) or a REG_DWORD
 * (four bytes, host order) value, replacing any value of that name. */
int32_t RegSetValueEx(HKEY key, const char* name, uint32_t type, const uint8_t* data, uint32_t size);
int32_t RegDeleteValue(HKEY key, const char* name);

/* The index-th sub-key name (names in byte order); ERROR_NO_MORE_ITEMS past
 * the last. *nameSize is the buffer size in characters in and the name's
 * length (without its zero) out; a buffer too small gives ERROR_MORE_DATA. */
int32_t RegEnumKeyEx(HKEY key, uint32_t index, char* name, uint32_t* nameSize);
/* The index-th value name (the default value's name is ""), and its type. */
int32_t RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type);

/* Deletes the key subKey below key with all its sub-keys and values; with
 * subKey null or "" deletes what key holds but keeps key itself. */
int32_t RegDeleteTree(HKEY key, const char* subKey);

/* Values written from RegBeginWrites to RegCommitWrites (by any thread) are
 * made durable as one step rather than one flush each: each is written whole
 * to its temporary file at once, and all are renamed into place together once
 * every one of them is on the disk, then each folder is synchronised once; a
 * crash at any moment leaves each value old or new and whole. Until then
 * other processes read the old values; in this process a read, a listing of
 * values or a value's removal puts what was written in place first, so it
 * sees it, and a key's removal (RegDeleteTree) takes the batch's values in it
 * along.
 * A failure to put the values in place is the result of the call that did.
 * Batches nest; the outermost commit puts the values in place. Commit
 * without a begin gives ERROR_INVALID_PARAMETER. */
int32_t RegBeginWrites();
int32_t RegCommitWrites();

/* The folder that holds a key (a root key's folder whether it exists or not);
 * "" for a handle that is not a key. */
std::string RegKeyFolder(HKEY key);

#endif
