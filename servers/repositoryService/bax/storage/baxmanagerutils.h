#ifndef BAX_BAXMANAGERUTILS_H
#define BAX_BAXMANAGERUTILS_H

#include <ace/SString.h>

#include <sys/types.h>
#include <vector>

class ACE_Message_Block;

// The file functions through which the repository service touches its
// storage tree. None throws: each reports through its result and logs a
// failure at DEBUG on "CLI.dpl.baxmanagerutils". Paths they build join with
// "/"; both "/" and "\" are accepted when a path is split. Descriptors are
// opened close-on-exec. The functions keep no state; callers keep writers
// and readers of one file apart.
namespace baxmanagerutils {

// The directory part of the path, without the separator at its end; empty
// when the path has no separator but at its start, or is null.
ACE_CString parseOutDir(const char* path);

// Bytes in the file; 0 when it cannot be opened.
off_t fileSize(const ACE_CString& path);

// 1 the path existed; 0 it was created, with every missing parent, each
// directory mode 0700; -1 when a directory could not be created.
int assertPath(const ACE_CString& path);

// Writes the unread bytes of the block (not its continuations) to the file,
// opened write-only with O_CREAT and the caller's flags (O_TRUNC to replace,
// O_APPEND to extend). The file ends with mode 0600. 0 written, -1 failed.
int createFile(const ACE_CString& path, ACE_Message_Block* data, int openFlags);

// 0 removed; -1 not removed.
int deleteFile(const ACE_CString& path);

// Copies the source over the target (created 0600 when new). 0 or -1; logs nothing.
int copyFile(const ACE_CString& source, const ACE_CString& target);

// The bare name of the first regular file the directory lists, skipping
// names beginning with "." (stored files never do: uploads in progress and
// ".nfs" leftovers do); symbolic links are not files here. 0 found; -1 none
// (name empty).
int findFile(const ACE_CString& directory, ACE_CString& name);

// Reads a whole regular file into a new SyncVorMessageBlock that the caller
// releases. 0 read; -1 failed: the file cannot be opened or is not a regular
// file (out untouched), or its memory or bytes cannot be had (out null).
int readFile(const ACE_CString& path, ACE_Message_Block** out);

// Removes the directory tree; files in it are dropped from the file cache
// first. Symbolic links are removed as links and never followed, and the
// walk does not enter another file system. 1 the path did not exist; 0
// removed; -1 some entry or the directory itself stayed (every other entry
// is still removed).
int deleteDir(const ACE_CString& path);

// Replaces the file with the entries, each followed by CR LF, and leaves it
// read-only (0400). The new text is written to a temporary file beside it,
// made durable and renamed over the old one, so a failure leaves the
// previous file whole. 0 written; -1 failed.
int writeLinesToFile(const ACE_CString& path, const std::vector<ACE_CString>& lines);

// The lines of the file split at LF, a CR before the LF removed; text after
// the last LF is a last line when not empty, and empty lines count only
// between other lines (none at the end). Empty when the file is missing or
// cannot be opened. A file that exists but cannot be opened or read whole
// sets *failed (when given), so that a caller never takes the lines read
// before an error for the whole file.
std::vector<ACE_CString> readLinesFromFile(const ACE_CString& path, bool* failed = nullptr);

}  // namespace baxmanagerutils

#endif
