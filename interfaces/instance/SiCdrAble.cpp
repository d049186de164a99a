#include "interfaces/instance/SiCdrAble.h"

#include "base/VorErrorInfo.h"

namespace si {

// ------------------------------------------------------------ body writing

void writeError(BodyWriter& out, const IVorErrorInfo* error) {
    const uint32_t code = error ? static_cast<uint32_t>(error->getCode()) : 0;
    out.writeULong(code);
    if (code == 0) return;
    out.writeText(error->getLocation());
    out.writeText(error->getDetail());
    out.writeText(error->getName());
    out.writeULong(static_cast<uint32_t>(error->getArguments().size()));
    for (const ACE_CString& argument : error->getArguments()) out.writeText(argument);
    const ACE_Message_Block* data = error->getData();
    out.writeUShort(data ? 1 : 0);
    if (data) {
        out.writeOctets(data);
        out.writeText(error->getMessage());
    }
    out.writeUShort(error->getFlag() ? 1 : 0);
}

// ------------------------------------------------------------------ ICdrAble

ICdrAble::~ICdrAble() {
    if (chain_) chain_->release();
}

bool ICdrAble::encode(CdrHeader& header, BodyWriter& out) const {
    writeBody(out);
    out.finish(header);
    return out.good();
}

ACE_Message_Block* ICdrAble::marshal(CdrHeader& header) {
    BodyWriter out;
    if (!encode(header, out)) return nullptr;
    ACE_Message_Block* chain = out.chain();
    if (!chain) return nullptr;
    if (chain_) chain_->release();
    chain_ = chain;
    return chain_;
}

bool ICdrAble::unmarshal(const char* octets, size_t length) {
    BodyReader reader(length ? octets : "", length);
    return decoded(reader);
}

bool ICdrAble::unmarshal(const ACE_Message_Block& body) {
    BodyReader reader(body);
    return decoded(reader);
}

bool ICdrAble::unmarshal(const char* octets, size_t length, ACE_Data_Block* shared) {
    BodyReader reader(octets, length, shared);
    return decoded(reader);
}

bool ICdrAble::decoded(BodyReader& reader) {
    readBody(reader);
    return !reader.malformed() && !reader.outOfMemory();
}

// ---------------------------------------------------------------- BlockField

ACE_Message_Block* BlockField::take() {
    ACE_Message_Block* block = block_;
    if (!owned_) return block ? block->duplicate() : nullptr;
    block_ = nullptr;
    owned_ = false;
    return block;
}

void BlockField::read(BodyReader& in) {
    ACE_Message_Block* block = nullptr;
    if (in.readOctets(block) && block) own(block);
}

void SessionBlockFields::write(BodyWriter& out) const {
    out.writeULong(sessionId);
    out.writeULong(number);
    out.writeOctets(block.get());
}

void SessionBlockFields::read(BodyReader& in) {
    in.readULong(sessionId);
    in.readULong(number);
    block.read(in);
}

}  // namespace si
