/*
 * Holds the version's text forms and its CDR form. The two CDR operators mirror each other field
 * by field, so a change to the order or width in one must be made in the other. Reading the text
 * goes through vor::readText, which checks the length against the bytes left before anything is
 * copied. One constant product version feeds the line versionLine builds.
 */
#include "common/wire/VorVersion.h"

#include "common/wire/CdrInput.h"
#include "base/TextUtil.h"

#include <cerrno>
#include <new>

VorVersion::VorVersion() : major_(0), minor_(0), patch_(0) {}

VorVersion::VorVersion(int32_t major, int32_t minor, int32_t patch, const ACE_CString& info)
    : major_(major), minor_(minor), patch_(patch), info_(info) {}

VorVersion::VorVersion(const VorVersion& other) = default;

VorVersion::~VorVersion() = default;

bool VorVersion::isCompatible(const VorVersion& other) const {
    return major_ == other.major_ && minor_ == other.minor_;
}

const ACE_CString& VorVersion::getVersionText() {
    // Rebuilt at each call, so the setters need not refresh it; the returned reference shows a
    // changed number only after the next call.
    versionText_ = toString(major_);
    versionText_ += ".";
    versionText_ += toString(minor_);
    return versionText_;
}

#ifndef KELO_BUILD_NUMBER
#define KELO_BUILD_NUMBER 0
#endif

namespace vor {
const VorVersion& productVersion() {
    static const VorVersion version(4, 0, 0, "Voralis");
    return version;
}

std::string versionLine(const char* product) {
    const VorVersion& version = productVersion();
    return std::string(product) + " " + std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor()) +
           "." + std::to_string(version.getPatch()) + "." + std::to_string(KELO_BUILD_NUMBER) + ", " + __DATE__;
}

const char* noticeLine() { return "Copyright (c) the Voralis developers. All rights reserved."; }
}  // namespace vor

bool operator<<(ACE_OutputCDR& out, const VorVersion& version) {
    // The single results can be ignored: a failed write clears the good bit and later writes do
    // not set it again.
    out.write_long(version.getMajor());
    out.write_long(version.getMinor());
    out.write_long(version.getPatch());
    out.write_string(version.getInfo());
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, VorVersion*& version) {
    // Assigned before the first read, so after every failed read the caller still has an object to
    // delete. A pointer already held in version is overwritten, not freed.
    version = new (std::nothrow) VorVersion();
    if (!version) {
        errno = ENOMEM;
        return false;
    }
    ACE_CDR::Long number = 0;
    if (!in.read_long(number)) return false;
    version->setMajor(number);
    if (!in.read_long(number)) return false;
    version->setMinor(number);
    if (!in.read_long(number)) return false;
    version->setPatch(number);
    ACE_CString info;
    if (!vor::readText(in, info)) return false;
    version->setInfo(info);
    return in.good_bit();
}

std::ostream& operator<<(std::ostream& out, const VorVersion& version) {
    return out << "Info [" << version.getInfo().c_str() << "] "
               << "Version [" << version.getMajor() << "." << version.getMinor() << "." << version.getPatch() << "]";
}
