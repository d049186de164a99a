/*
 * Encodes and decodes the answers and the Register message, and picks the answer class for a
 * received code. Writer and reader of a class must keep the same field order, and derived answers
 * put their own fields after the base part. A decoded error record belongs to the message until
 * takeError moves it out.
 */
#include "interfaces/instance/SiResponses.h"

#include "interfaces/instance/SiOpCodes.h"

namespace si {

void BasicServiceResponse::writeBody(BodyWriter& out) const {
    out.writeText(instanceId_);
    writeError(out, error_);
    out.writeLong(controlCode_);
}

void BasicServiceResponse::readBody(BodyReader& in) {
    in.readText(instanceId_);
    IVorErrorInfo* error = nullptr;
    // Only a record that was really made is adopted; with code 0 the pointer stays null and
    // getError reports none.
    if (in.readError(error) && error) {
        decoded_.reset(error);
        error_ = error;
    }
    in.readLong(controlCode_);
}

std::unique_ptr<IVorErrorInfo> BasicServiceResponse::takeError() {
    // Clears the view of a decoded record before ownership leaves, so getError can't point at
    // something the receiver may delete. A builder's record isn't given away: the result is null
    // and getError still returns it.
    if (error_ == decoded_.get()) error_ = nullptr;
    return std::move(decoded_);
}

void ServiceSessionResponse::writeBody(BodyWriter& out) const {
    BasicServiceResponse::writeBody(out);
    out.writeULong(sessionId_);
}

void ServiceSessionResponse::readBody(BodyReader& in) {
    BasicServiceResponse::readBody(in);
    in.readULong(sessionId_);
}

void InvokeServiceResponse::writeBody(BodyWriter& out) const {
    BasicServiceResponse::writeBody(out);
    fields_.write(out);
}

void InvokeServiceResponse::readBody(BodyReader& in) {
    BasicServiceResponse::readBody(in);
    fields_.read(in);
}

void UpdateSessionResponse::writeBody(BodyWriter& out) const {
    BasicServiceResponse::writeBody(out);
    out.writeULong(sessionId_);
    out.writeULong(updateSeqNum_);
}

void UpdateSessionResponse::readBody(BodyReader& in) {
    BasicServiceResponse::readBody(in);
    in.readULong(sessionId_);
    in.readULong(updateSeqNum_);
}

void RegisterSi::writeBody(BodyWriter& out) const {
    out.writeText(instanceId_);
    out.writeText(processId_);
    writeVersion(out, vor::productVersion());
}

void writeVersion(BodyWriter& out, const VorVersion& version) {
    out.writeLong(version.getMajor());
    out.writeLong(version.getMinor());
    out.writeLong(version.getPatch());
    out.writeText(version.getInfo());
}

void RegisterSi::readBody(BodyReader& in) {
    in.readText(instanceId_);
    in.readText(processId_);
    // Zeros stand in for numbers a short body doesn't hold, as the reads leave their targets
    // unchanged past its end.
    int32_t major = 0, minor = 0, patch = 0;
    std::string info;
    in.readLong(major);
    in.readLong(minor);
    in.readLong(patch);
    in.readText(info);
    // The size is passed along, so the text isn't cut at an embedded null character.
    version_ = VorVersion(major, minor, patch, ACE_CString(info.c_str(), info.size()));
}

// Register's code 9 gives null too: RegisterSi isn't a BasicServiceResponse, so a receiver must
// handle it before calling this.
std::unique_ptr<BasicServiceResponse> newResponse(uint16_t opCode) {
    switch (opCode) {
        case OP_LOAD_RESPONSE:
        case OP_UNLOAD_RESPONSE:
        case OP_CREATE_RESPONSE:
        case OP_DESTROY_RESPONSE: return std::unique_ptr<BasicServiceResponse>(new BasicServiceResponse());
        case OP_BIND_RESPONSE:
        case OP_UNBIND_RESPONSE: return std::unique_ptr<BasicServiceResponse>(new ServiceSessionResponse());
        case OP_INVOKE_RESPONSE: return std::unique_ptr<BasicServiceResponse>(new InvokeServiceResponse());
        case OP_UPDATE_SESSION_RESPONSE: return std::unique_ptr<BasicServiceResponse>(new UpdateSessionResponse());
        default: return nullptr;
    }
}

}  // namespace si
