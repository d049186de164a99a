#ifndef ANK_BASE_DISPLAY_H
#define ANK_BASE_DISPLAY_H

// The display a child is given: a local display named by this host.

#ifdef __cplusplus
extern "C" {
#endif

// "DISPLAY=:n", "DISPLAY=unix:n" or "DISPLAY=localhost:n" becomes
// "DISPLAY=<host name>:n" (one static buffer); any other entry is returned
// as given.
char* exportDisplay_(char* entry);

#ifdef __cplusplus
}
#endif

#endif
