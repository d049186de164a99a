#ifndef ANK_BASE_MOXADMIN_H
#define ANK_BASE_MOXADMIN_H

// Administration requests to the load-information daemon of the cluster
// that host belongs to, at port. Each replaces the client's ANK_MOX_PORT
// with port, asks host for its master (request 26) and sends the request to
// that master. 0 when the daemon answered with success; -1 on any failure
// (bad arguments fail before any traffic; qserrno carries the client's
// reason). Meant for single-threaded tools.

#ifdef __cplusplus
extern "C" {
#endif

int moxRequestPairs_(const char* host, const char* port, int count, char** names, char** values);
int moxRequestList_(const char* host, const char* port, int count, char** names);
int moxRequestNamedPairs_(const char* host, const char* port, const char* name, int count, char** names,
                          char** values);
int moxRequestName_(const char* host, const char* port, const char* name);
int moxRequestText_(const char* host, const char* port, const char* text, int maximum);
// The names of the cluster's Windows hosts (types "NTX86", "NTX64",
// "NTIA64") in out, separated by one blank; asked over the client's kept
// stream channel to the master, which stays open for the next call to the
// same master. -1 when a name does not fit (the names so far stay in out).
int getWindowsHostList_(const char* host, const char* port, char* out, int size);

#ifdef __cplusplus
}
#endif

#endif
