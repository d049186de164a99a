#ifndef COMMON_VORVERSION_H
#define COMMON_VORVERSION_H

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <ostream>

// A software version as processes state it when they register with a peer.
// Two versions are compatible when major and minor are equal. On the wire:
// major, minor and patch as CDR longs, then the information text.
class VorVersion {
public:
    VorVersion();
    VorVersion(int32_t major, int32_t minor, int32_t patch, const ACE_CString& info);
    VorVersion(const VorVersion& other);
    VorVersion& operator=(const VorVersion& other) = default;
    virtual ~VorVersion();

    virtual bool isCompatible(const VorVersion& other) const;

    int32_t getMajor() const { return major_; }
    int32_t getMinor() const { return minor_; }
    int32_t getPatch() const { return patch_; }
    const ACE_CString& getInfo() const { return info_; }
    void setMajor(int32_t major) { major_ = major; }
    void setMinor(int32_t minor) { minor_ = minor; }
    void setPatch(int32_t patch) { patch_ = patch; }
    void setInfo(const ACE_CString& info) { info_ = info; }

    // "<major>.<minor>", also kept as the version text.
    const ACE_CString& getVersionText();

private:
    int32_t major_;
    int32_t minor_;
    int32_t patch_;
    ACE_CString info_;
    ACE_CString versionText_;
};

#include <string>

namespace vor {
// The version every deliverable of this build states.
const VorVersion& productVersion();
// The version line the programs print for -V: "<product> 4.0.0.<build
// number>, <build date>" (the date as the compiler writes it, "Mmm dd yyyy").
std::string versionLine(const char* product = "Voralis");
// The maker's notice the programs print below their version line.
const char* noticeLine();
}

// Returns the stream's good bit.
bool operator<<(ACE_OutputCDR& out, const VorVersion& version);
// Creates a new version (the caller owns it, also a partly read one when this
// returns false). When it cannot be allocated, version is null, errno is
// ENOMEM and the result false.
bool operator>>(ACE_InputCDR& in, VorVersion*& version);

// "Info [<info>] Version [<major>.<minor>.<patch>]"
std::ostream& operator<<(std::ostream& out, const VorVersion& version);

#endif
