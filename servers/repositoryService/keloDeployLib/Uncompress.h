#ifndef KELODEPLOY_UNCOMPRESS_H
#define KELODEPLOY_UNCOMPRESS_H

#include <ace/SString.h>

#include <cstdint>

namespace deployment {

// Unpacks a package archive into a directory with the system's archive
// tools, found along PATH, one step per suffix (a ".tar.gz" is gunzipped to
// a ".tar", which tar then unpacks).
class Uncompress {
public:
    // 0 unpacked; the copy's failure code, or 0x870153de when a step failed
    // or nothing was unpacked. The copy and the intermediate file are deleted.
    int32_t extract(ACE_CString archivePath, ACE_CString targetDirectory);
    // 0 with the step's tool and the name the step leaves (empty when it
    // unpacks the final contents); 0x870153de when no suffix applies.
    int32_t getArchiveStep(ACE_CString fileName, ACE_CString& command, ACE_CString& nextFileName);
    // 0 when the tool ran and exited 0; 0x870153de otherwise.
    int32_t execNextStep(ACE_CString targetDirectory, ACE_CString filePath, ACE_CString command);
};

}  // namespace deployment

#endif
