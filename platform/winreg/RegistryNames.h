#ifndef PLATFORM_WINREG_REGISTRYNAMES_H
#define PLATFORM_WINREG_REGISTRYNAMES_H

#include <string>

namespace winreg {

// Key and value names as file names: "%" and "/" become "%25" and "%2F";
// a key name's leading "." or "=" becomes "%2E" or "%3D", so a key folder
// never looks like a value file ("=...") or a temporary file (".tmp-...").
std::string encodeKeyName(const std::string& name);
std::string encodeValueName(const std::string& name);
// The name back from its file name ("%" followed by anything but two
// hexadecimal digits is kept as it is).
std::string decodeName(const std::string& fileName);

}  // namespace winreg

#endif
