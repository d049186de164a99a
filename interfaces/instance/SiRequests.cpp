/*
 * Encodes and decodes the bodies of the requests and makes the empty object a receiver decodes
 * into. Each writeBody and its readBody handle the same fields in the same order; nothing in the
 * calls names a field, so the two must change together. Derived classes run the base version
 * first, which keeps the timeout in front. On the receiving side newRequest turns the header's
 * code into an object, unmarshal fills it through the virtual readBody, and the take methods then
 * hand over what was decoded.
 */
#include "interfaces/instance/SiRequests.h"

#include "interfaces/instance/SiOpCodes.h"

#include <new>
#include <sstream>

namespace si {

namespace {
// Ends with a newline, so the texts of base and derived class simply concatenate: timeout 30 and
// module "a" give "timeout = 30", then "moduleUrl = a", each on its own line.
std::string line(const char* label, const std::string& value) { return std::string(label) + value + "\n"; }
// The 64-bit parameter holds both the unsigned ids and the signed event: 4294967295 prints as such
// and -1 as -1.
std::string line(const char* label, int64_t value) { return line(label, std::to_string(value)); }
}  // namespace

void BasicServiceRequest::writeBody(BodyWriter& out) const { out.writeULong(timeout_); }

void BasicServiceRequest::readBody(BodyReader& in) { in.readULong(timeout_); }

std::string BasicServiceRequest::toString() const { return line("timeout = ", timeout_); }

void LoadServiceRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    out.writeText(moduleUrl_);
}

void LoadServiceRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    in.readText(moduleUrl_);
}

std::string LoadServiceRequest::toString() const {
    return BasicServiceRequest::toString() + line("moduleUrl = ", moduleUrl_);
}

void CreateServiceRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    out.writeText(m_serviceName);
    // The flag says "absent", not "present": 1 ends the body here, 0 announces the four texts.
    out.writeBoolean(attributes_ == nullptr);
    if (!attributes_) return;
    out.writeText(attributes_->applicationName);
    out.writeText(attributes_->consumerId);
    out.writeText(attributes_->deployDirectory);
    out.writeText(attributes_->logDirectory);
}

void CreateServiceRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    in.readText(m_serviceName);
    // Starts as true so that a body ending before the flag counts as one without attributes.
    bool absent = true;
    if (!in.readBoolean(absent) || absent) return;
    decoded_.reset(new (std::nothrow) VorApplicationAttributes());
    // decoded_ owns the record and attributes_ only points at it, so getAttributes serves borrowed
    // and decoded attributes alike.
    attributes_ = decoded_.get();
    if (!decoded_) return;
    in.readText(decoded_->applicationName);
    in.readText(decoded_->consumerId);
    in.readText(decoded_->deployDirectory);
    in.readText(decoded_->logDirectory);
}

std::unique_ptr<VorApplicationAttributes> CreateServiceRequest::takeAttributes() {
    // Drops the pointer only when it refers to the record being given away; attributes borrowed
    // from a builder stay visible, and the result is then null.
    if (attributes_ == decoded_.get()) attributes_ = nullptr;
    return std::move(decoded_);
}

std::string CreateServiceRequest::toString() const {
    return BasicServiceRequest::toString() + line("m_serviceName = ", m_serviceName);
}

void BindServiceRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    out.writeULong(m_sessionId);
    out.writeOctets(commonData_.get());
}

void BindServiceRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    in.readULong(m_sessionId);
    commonData_.read(in);
}

std::string BindServiceRequest::toString() const {
    return BasicServiceRequest::toString() + line("m_sessionId = ", m_sessionId);
}

void UnbindServiceRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    out.writeULong(m_sessionId);
}

void UnbindServiceRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    in.readULong(m_sessionId);
}

std::string UnbindServiceRequest::toString() const {
    return BasicServiceRequest::toString() + line("m_sessionId = ", m_sessionId);
}

void SessionBlockRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    fields_.write(out);
}

void SessionBlockRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    fields_.read(in);
}

// Shared by Invoke and UpdateSession, whose number has a different meaning in each: the caller's
// label, such as "taskId = ", names it.
std::string SessionBlockRequest::fieldsText(const char* numberLabel) const {
    return BasicServiceRequest::toString() + line("sessionId = ", fields_.sessionId) +
           line(numberLabel, fields_.number);
}

void InterruptServiceRequest::writeBody(BodyWriter& out) const {
    BasicServiceRequest::writeBody(out);
    out.writeLong(m_keloEvent);
}

void InterruptServiceRequest::readBody(BodyReader& in) {
    BasicServiceRequest::readBody(in);
    in.readLong(m_keloEvent);
}

std::string InterruptServiceRequest::toString() const {
    return BasicServiceRequest::toString() + line("m_keloEvent = ", m_keloEvent);
}

// Covers the same codes as isRequestCode, 0 to 8 and 17; a new request code needs its entry in
// both. Three codes share one class, so the object doesn't tell which of them arrived: the
// receiver must keep the header's code.
std::unique_ptr<BasicServiceRequest> newRequest(uint16_t opCode) {
    switch (opCode) {
        case OP_DEREGISTER:
        case OP_UNLOAD:
        case OP_DESTROY: return std::unique_ptr<BasicServiceRequest>(new BasicServiceRequest());
        case OP_LOAD: return std::unique_ptr<BasicServiceRequest>(new LoadServiceRequest());
        case OP_CREATE: return std::unique_ptr<BasicServiceRequest>(new CreateServiceRequest());
        case OP_BIND: return std::unique_ptr<BasicServiceRequest>(new BindServiceRequest());
        case OP_UNBIND: return std::unique_ptr<BasicServiceRequest>(new UnbindServiceRequest());
        case OP_INVOKE: return std::unique_ptr<BasicServiceRequest>(new InvokeServiceRequest());
        case OP_INTERRUPT: return std::unique_ptr<BasicServiceRequest>(new InterruptServiceRequest());
        case OP_UPDATE_SESSION: return std::unique_ptr<BasicServiceRequest>(new UpdateSessionRequest());
        default: return nullptr;
    }
}

}  // namespace si
