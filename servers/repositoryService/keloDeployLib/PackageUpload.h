#ifndef KELODEPLOY_PACKAGEUPLOAD_H
#define KELODEPLOY_PACKAGEUPLOAD_H

#include <ace/SString.h>

namespace kelodeploy {

const size_t CHUNK_SIZE = 1048576;
const long COMPRESSION_STEP = 64000;

// True for a path that ends in ".exe" (any case) or whose file name holds no ".".
bool isFileExec(const ACE_CString& path);
// gzip of the source into a new target (O_EXCL|O_NOFOLLOW, mode 0600); 0 or -1.
int compressFile(const ACE_CString& source, const ACE_CString& target);
// Deletes the file and/or the directory tree as asked; results not examined.
void deleteTempFiles(const ACE_CString& filePath, bool deleteFile, const ACE_CString& directory, bool deleteDirectory);

}  // namespace kelodeploy

#endif
