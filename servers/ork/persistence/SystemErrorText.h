#ifndef ORK_PERSISTENCE_SYSTEMERRORTEXT_H
#define ORK_PERSISTENCE_SYSTEMERRORTEXT_H

#include <ace/SString.h>

#include <cstring>

// The system's text for an error number, for the workers' thread and event failures.
inline ACE_CString systemErrorText(int error) {
    char buffer[256];
    return ACE_CString(strerror_r(error, buffer, sizeof(buffer)));
}

#endif
