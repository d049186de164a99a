#ifndef VORGEN_FILEOUTPUT_H
#define VORGEN_FILEOUTPUT_H

#include "SDK/tools/vorgen/BaseObject.h"

#include <ace/SString.h>

#include <string>
#include <sys/types.h>

class VorFormattedStringBuilder;

namespace vorgen {

// Writes the builder's content over path (created with mode less the umask,
// truncated), after creating directory with its missing levels when it is not
// usable. Returns the bytes written, 0 when the file cannot be created, -1
// when the write fails.
long writeGeneratedFile(const ACE_CString& directory, const ACE_CString& path, VorFormattedStringBuilder& builder,
                        mode_t mode = 0666);

// The whole file; returns the bytes read (0 when it cannot be opened or sized).
long readWholeFile(const ACE_CString& path, std::string& text);

// The template fill of the generators over a table of the caller's.
void replacePlaceholders(const PlaceholderTable& table, const std::string& text, VorFormattedStringBuilder& builder);

// Removes the file and reports it on the console.
void deleteDefinitionFile(const ACE_CString& path);

}  // namespace vorgen

#endif
