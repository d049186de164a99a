/*
 * Turns one record into CDR fields and back. Nothing in the encoding names a field, so the stream
 * versions of serialize and deserialize must keep the same order; the block versions store
 * nothing.
 */
#include "servers/lum/orks/LumApplicationPersistInfo.h"

#include "common/wire/CdrInput.h"
#include "base/TextUtil.h"

const char* const LumApplicationPersistInfo::TYPE_NAME = "LumApplicationPersistInfo";

IPersistable* LumApplicationPersistInfo::clone() const { return new LumApplicationPersistInfo(*this); }

ACE_CString LumApplicationPersistInfo::toString() const {
    return "app<" + appName_ + ">" + ", orkUrl<" + orkUrl_ + ">" + ", orkId<" + orkId_ + ">" + ", orkVer<" +
           ::toString(orkVersion_) + ">";
}

bool LumApplicationPersistInfo::deserialize(const ACE_Message_Block*) { return false; }

bool LumApplicationPersistInfo::deserialize(ACE_InputCDR& in) {
    ACE_CDR::ULong version = 0;
    // Reading stops at the first field that fails. The fields before it are already overwritten
    // then, and the version becomes 0.
    const bool read = vor::readText(in, appName_) && vor::readText(in, orkUrl_) && vor::readText(in, orkId_) &&
                      in.read_ulong(version);
    orkVersion_ = version;
    return read;
}

ACE_Message_Block* LumApplicationPersistInfo::serialize() { return nullptr; }

bool LumApplicationPersistInfo::serialize(ACE_OutputCDR& out) {
    out.write_string(appName_.length(), appName_.c_str());
    out.write_string(orkUrl_.length(), orkUrl_.c_str());
    out.write_string(orkId_.length(), orkId_.c_str());
    out.write_ulong(orkVersion_);
    // One test at the end is enough, since a failed write leaves the stream's good bit cleared.
    return out.good_bit();
}
