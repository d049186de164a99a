#include "interfaces/instance/SiCdrAble.h"

#include "common/wire/CdrInput.h"
#include "base/VorErrorInfo.h"
#include "common/memory/CombinedDataBlock.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <cstring>
#include <new>

namespace si {

namespace {
// Body streams grow from nothing; their padding octets are zero. They live
// on the marshalling thread's stack: the chain keeps only their blocks,
// which are made once per message and may be freed on another thread, so
// their data blocks and the chain's message blocks are recycled too.
struct MessageStream : ACE_OutputCDR {
    MessageStream()
        : ACE_OutputCDR(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(),
                        RecyclingAllocator::instance(), RecyclingAllocator::instance(),
                        ACE_DEFAULT_CDR_MEMCPY_TRADEOFF, 1, 2) {}
};
}  // namespace

// ---------------------------------------------------------------- BodyReader

bool BodyReader::ended() {
    ended_ = true;
    return false;
}

// A count must be in the body for the field to be there at all; a missing
// count is the body's end, not a fault. Looks ahead on a copy of the stream.
bool BodyReader::hasCount() {
    ACE_InputCDR probe(in_);
    ACE_CDR::ULong count = 0;
    return probe.read_ulong(count);
}

bool BodyReader::readULong(uint32_t& value) {
    if (!usable()) return false;
    ACE_CDR::ULong read = 0;
    if (!in_.read_ulong(read)) return ended();
    value = read;
    return true;
}

bool BodyReader::readLong(int32_t& value) {
    if (!usable()) return false;
    ACE_CDR::Long read = 0;
    if (!in_.read_long(read)) return ended();
    value = read;
    return true;
}

bool BodyReader::readUShort(uint16_t& value) {
    if (!usable()) return false;
    ACE_CDR::UShort read = 0;
    if (!in_.read_ushort(read)) return ended();
    value = read;
    return true;
}

bool BodyReader::readBoolean(bool& value) {
    if (!usable()) return false;
    ACE_CDR::Octet read = 0;
    if (!in_.read_octet(read)) return ended();
    value = read != 0;
    return true;
}

bool BodyReader::readText(std::string& value) {
    if (!usable()) return false;
    if (!hasCount()) return ended();
    if (!vor::readText(in_, value)) {
        malformed_ = true;
        return false;
    }
    return true;
}

bool BodyReader::readOctets(ACE_Message_Block*& block) {
    if (!usable()) return false;
    ACE_CDR::ULong count = 0;
    if (!in_.read_ulong(count)) return ended();
    if (count == 0) return true;
    if (!vor::fitsInStream(in_, count)) {
        malformed_ = true;
        return false;
    }
    // The octets often outlive the message on another thread (a task's
    // input or output): a recycled block whose count any thread may change.
    ACE_Message_Block* made = newCombinedMessageBlock(count);
    if (!made) {
        outOfMemory_ = true;
        return false;
    }
    in_.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(made->wr_ptr()), count);
    made->wr_ptr(count);
    if (block) block->release();
    block = made;
    return true;
}

bool BodyReader::readError(IVorErrorInfo*& error) {
    uint32_t code = 0;
    if (!readULong(code) || code == 0) return usable();
    std::string location, detail, name;
    readText(location);
    readText(detail);
    readText(name);
    uint32_t count = 0;
    vor::ArgList arguments;
    // Each argument takes at least its count's four octets.
    if (readULong(count) && !vor::fitsInStream(in_, count, 4)) malformed_ = true;
    for (uint32_t i = 0; i < count && usable(); ++i) {
        std::string argument;
        if (readText(argument)) arguments.push_back(ACE_CString(argument.c_str(), argument.size()));
    }
    if (malformed_) return false;
    VorErrorInfo* record = new (std::nothrow)
        VorErrorInfo(static_cast<int32_t>(code), ACE_CString(location.c_str(), location.size()),
                     ACE_CString(detail.c_str(), detail.size()), ACE_CString(name.c_str(), name.size()), arguments);
    if (!record) {
        outOfMemory_ = true;
        return false;
    }
    record->setFlag(false);
    uint16_t hasData = 0;
    if (readUShort(hasData) && hasData == 1) {
        ACE_Message_Block* data = nullptr;
        std::string message;
        if (readOctets(data)) record->setData(data);
        if (data) data->release();
        if (readText(message)) record->setMessage(ACE_CString(message.c_str(), message.size()));
    }
    uint16_t flag = 0;
    if (readUShort(flag)) record->setFlag(flag == 1);
    if (malformed_ || outOfMemory_) {
        delete record;
        return false;
    }
    error = record;
    return true;
}

// ------------------------------------------------------------ body writing

void writeText(ACE_OutputCDR& out, const std::string& text) {
    out.write_string(static_cast<ACE_CDR::ULong>(text.size()), text.c_str());
}

void writeOctets(ACE_OutputCDR& out, const ACE_Message_Block* block) {
    out.write_ulong(block ? static_cast<ACE_CDR::ULong>(block->total_length()) : 0);
    // Large parts are chained into the body by reference, not copied (small
    // ones and blocks that do not own their octets are copied by the stream).
    if (block) out.write_octet_array_mb(block);
}

void writeError(ACE_OutputCDR& out, const IVorErrorInfo* error) {
    const uint32_t code = error ? static_cast<uint32_t>(error->getCode()) : 0;
    out.write_ulong(code);
    if (code == 0) return;
    auto text = [&](const ACE_CString& value) { out.write_string(value); };
    text(error->getLocation());
    text(error->getDetail());
    text(error->getName());
    out.write_ulong(static_cast<ACE_CDR::ULong>(error->getArguments().size()));
    for (const ACE_CString& argument : error->getArguments()) text(argument);
    const ACE_Message_Block* data = error->getData();
    out.write_ushort(data ? 1 : 0);
    if (data) {
        writeOctets(out, data);
        text(error->getMessage());
    }
    out.write_ushort(error->getFlag() ? 1 : 0);
}

// ------------------------------------------------------------------ ICdrAble

ICdrAble::~ICdrAble() {
    if (chain_) chain_->release();
}

ACE_Message_Block* ICdrAble::marshal(CdrHeader& header) {
    MessageStream body;
    writeBody(body);
    if (!body.good_bit() || !attachHeader(body, header)) return nullptr;
    return chain_;
}

bool ICdrAble::attachHeader(ACE_OutputCDR& body, CdrHeader& header) {
    header.setLength(static_cast<uint32_t>(body.total_length()));
    MessageStream headerStream;
    if (!header.write(headerStream)) return false;
    ACE_Message_Block* chain = headerStream.begin()->duplicate();
    if (!chain) return false;
    chain->cont(body.begin()->duplicate());
    if (chain_) chain_->release();
    chain_ = chain;
    return true;
}

bool ICdrAble::unmarshal(const char* octets, size_t length) {
    // ACE's reader aligns by address: a body that does not start on an
    // 8-octet boundary is read from an aligned copy.
    std::unique_ptr<ACE_Message_Block> copy;
    if (length && reinterpret_cast<uintptr_t>(octets) % ACE_CDR::MAX_ALIGNMENT != 0) {
        copy.reset(new (std::nothrow) ACE_Message_Block(length + ACE_CDR::MAX_ALIGNMENT));
        if (!copy || !copy->base()) return false;
        ACE_CDR::mb_align(copy.get());
        std::memcpy(copy->wr_ptr(), octets, length);
        octets = copy->rd_ptr();
    }
    ACE_InputCDR in(length ? octets : "", length, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    BodyReader reader(in);
    readBody(reader);
    return !reader.malformed() && !reader.outOfMemory();
}

// ---------------------------------------------------------------- BlockField

void BlockField::clear() {
    if (owned_ && block_) block_->release();
    block_ = nullptr;
    owned_ = false;
}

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

void SessionBlockFields::write(ACE_OutputCDR& out) const {
    out.write_ulong(sessionId);
    out.write_ulong(number);
    writeOctets(out, block.get());
}

void SessionBlockFields::read(BodyReader& in) {
    in.readULong(sessionId);
    in.readULong(number);
    block.read(in);
}

}  // namespace si
