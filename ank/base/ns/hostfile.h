#ifndef ANK_BASE_HOSTFILE_H
#define ANK_BASE_HOSTFILE_H

// The cluster's hosts file ("hosts" in the name service's hosts folder) and
// host-name ranges. A line holds a numeric address, the official name and
// aliases; a name may be a range pattern such as node[1-3,7] or rack[a-d].

#include <netdb.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

struct nameRecord;

// 1 when the shorter name equals the start of the other ignoring case and in
// both the next character is the end or a dot.
int hostNamesMatch_(const char* a, const char* b);
// 1 for a valid range pattern, 0 for a plain name or an invalid pattern.
int checkRangeSyntax(const char* pattern);
// 0 a decimal index, 1 a single letter, -1 invalid.
int chkRangeField(const char* field);
// 1 when the name is one of the pattern's names (prefix case-sensitive).
int isInAlphaNumericRange(const char* name, const char* pattern);
// With an empty buffer the pattern's first name, else the name after the one
// in the buffer; the buffer, or null at the end. The buffer holds the
// pattern's length at least.
char* nextAlphaNumericRange(char* buffer, const char* pattern);
// Every address whose line names the host, in file order (the line whose
// official name matches first); null when none.
struct addrinfo* getAiFromQrtHostFileByName(const char* name);
// The official name of the first line with the address; 0, or -1.
int getNiFromQrtHostFileBySockaddr(const struct sockaddr* address, char* buffer, int size);
// Loads the file into the name cache, once.
void makeNameCacheFromQrtHostFile(void);
// Adds one hosts-file address list to a name record.
void insertCacheEntry(struct nameRecord* record, struct addrinfo* list, const char* officialName);

#ifdef __cplusplus
}
#endif

#endif
