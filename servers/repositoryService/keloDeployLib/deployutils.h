#ifndef KELODEPLOY_DEPLOYUTILS_H
#define KELODEPLOY_DEPLOYUTILS_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

class ACE_Message_Block;

// The deployment library's free functions: paths and texts, files and
// directories, the directories and values of the environment, and process
// trees. None throws; each reports through its result and logs its failures
// at DEBUG on "CLI.dpl.deployutils". Paths are joined with "/"; both "/"
// and "\" are accepted where a path is split. Descriptors are opened
// close-on-exec.
namespace deployutils {

// Result codes of the file functions.
const int32_t DEPLOY_FAILED = static_cast<int32_t>(0x870153deu);        // 87006
const int32_t DEPLOY_NOTHING_TO_DO = static_cast<int32_t>(0x070153e3u); // 87011: already there / not there
const int32_t DEPLOY_CREATE_FAILED = static_cast<int32_t>(0xc70153f4u); // 87028

// ---- Paths and texts ----
void convertToLower(ACE_CString& text);
// True when the two differ after lower-casing (false when they are equal).
bool compareNoCase(ACE_CString first, ACE_CString second);
// As compareNoCase; separators are not normalised.
bool comparePath(const ACE_CString& first, const ACE_CString& second);
// The directory part of the path, without its last separator; empty when the
// only separator is at the start, or there is none, or the path is null.
ACE_CString parseOutDir(const char* path);
// The text after the last separator when that lies above position 0; else
// the whole text (null counts as empty).
ACE_CString parseOutFile(const char* path);
// The name of the directory that holds the path's last component.
ACE_CString parseOutApplicationName(const char* path);
// The program of a command line: quotes switch quoting and are dropped, an
// unquoted blank ends it.
ACE_CString extractCmdFile(const ACE_CString& commandLine);
ACE_CString convertLongToString(long value);
// True when the lower-cased name ends with one of the package archive suffixes.
bool checkFileSuffix(const ACE_CString& fileName);
// The archive suffixes, in the order they are tested.
const std::vector<const char*>& archiveSuffixes();
int lastErrorCode();
// The system's text for the number (0: the last error; 0 again: empty),
// a closing "." cut; "System error: <n>" for a number the system does not know.
ACE_CString systemError(int errorNumber);

// ---- Files and directories ----
// True when the path opens for reading and is not a directory.
bool doesFileExist(const ACE_CString& path);
// True when the directory lists nothing but ".", ".." and ".lock", or cannot be listed.
bool isDirEmpty(const ACE_CString& path);
int32_t deleteFile(const ACE_CString& path);
// Removes the tree; lastFile (a full path, may be empty) goes after every
// other entry. Symbolic links are removed, never followed. 0, the
// nothing-to-do code for a missing path, or the failure code.
int32_t deleteDir(const ACE_CString& path, const ACE_CString& lastFile);
// Copies, replacing an existing target; 0 or the failure code; logs nothing.
int32_t copyFile(const ACE_CString& source, const ACE_CString& target);
// Copies the source tree into the existing target directory, skipping ".nfs*".
int32_t copyDir(const ACE_CString& source, const ACE_CString& target);
// Appends the source file to the target (created when missing, then mode 0664).
int32_t appendFile(const ACE_CString& source, const ACE_CString& target);
// Replaces the file with the block's unread bytes; the file ends with mode 0775.
int32_t createFile(const ACE_CString& path, const ACE_Message_Block* data);
int32_t appendToFile(const ACE_CString& path, const ACE_CString& text);
int32_t appendToFile(const ACE_CString& path, const ACE_Message_Block* data);
// The whole file into a new block (the caller releases it).
int32_t readFile(const ACE_CString& path, ACE_Message_Block** out);
// Bytes [first, end) of the open file into the block's write position, the
// file position unchanged; 0, or the failure code when the read fails.
int32_t readFile(int fd, ACE_Message_Block* block, long first, long end);
// Bytes [first, end) into a new NUL-terminated buffer (free it with delete[]);
// fewer bytes when the file ends earlier.
int32_t readFile(int fd, char** out, long first, long end, long* bytesRead = nullptr);
// Appends the file to the text; the failure code for a missing file.
int32_t readFileToString(const ACE_CString& path, ACE_CString& text);
// The lines, split at LF with a CR before it removed; empty lines count only
// between others. Empty when the file is missing or cannot be opened. A file
// that exists but cannot be opened or read whole sets *failed (when given).
std::vector<ACE_CString> readLinesFromFile(const ACE_CString& path, bool* failed = nullptr);
// 0 created (mode 0775, parents as needed), the nothing-to-do code when it
// exists, the creation-failed code or -1 when it could not be made.
int32_t assertPath(const ACE_CString& path, bool inheritFlag);
int getOwnerGroup(const ACE_CString& path);
int setOwnerGroup(const ACE_CString& path, int group);

// ---- Environment and processes ----
ACE_CString getAnkLocalTop();
void setAnkTop();
void setKeloHome();
ACE_CString getAnkRootDir();
ACE_CString getRootDir();
// A writable temporary directory with its trailing "/": TMPDIR, else "/tmp";
// else KELO_HOME's "deploy" folder; empty when none is writable.
ACE_CString getTempDir();
void setToolsPath();
ACE_CString getQrtConf();
ACE_CString getQrtEnvValue(const ACE_CString& key);
ACE_CString getQrtLogDir();
ACE_CString getEnvValue(const ACE_CString& name);
// Replaces each "${name}" with getEnvValue(name), at most 64 times a call.
ACE_CString replaceEnvStrings(const ACE_CString& text);
// Ends every descendant of pid (SIGKILL); pid itself stays. -1 does nothing.
int32_t killChildProcesses(int32_t pid);
// Logs the file's lines; -1 when it could not be read whole.
int outputFileToLog(const ACE_CString& path);
// Logs the file's lines and deletes it; 0 for a missing file; a file that
// could not be read whole is kept (-1).
int appendAppLog(const ACE_CString& path);

}  // namespace deployutils

#endif
