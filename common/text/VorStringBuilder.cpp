#include "common/text/VorStringBuilder.h"

#include "base/TextUtil.h"

#include <cstring>
#include <new>

VorStringBuilder::VorStringBuilder() : current_(nullptr), chunkSize_(DEFAULT_CHUNK_SIZE), position_(0), total_(0) {}

VorStringBuilder::~VorStringBuilder() { clear(); }

void VorStringBuilder::clear() {
    for (char* chunk : fullChunks_) delete[] chunk;
    fullChunks_.clear();
    delete[] current_;
    current_ = nullptr;
    // The counters go with the chunks, so detach and length agree with what is held.
    position_ = 0;
    total_ = 0;
}

void VorStringBuilder::reserve(uint32_t chunkSize) {
    clear();
    chunkSize_ = chunkSize == 0 ? DEFAULT_CHUNK_SIZE : chunkSize;
    position_ = 0;
    total_ = 0;
    current_ = new char[chunkSize_];
}

int VorStringBuilder::append(const char* bytes, uint32_t length) {
    uint32_t remaining = length;
    while (remaining > 0) {
        if (!current_) {
            // Callers reserve first; this only keeps a forgotten reserve from crashing.
            current_ = new char[chunkSize_];
            position_ = 0;
        }
        if (position_ == chunkSize_) {
            // Allocate before moving the full chunk, so a failure leaves the builder whole.
            char* next = new char[chunkSize_];
            fullChunks_.push_back(current_);
            current_ = next;
            position_ = 0;
        }
        uint32_t part = remaining < chunkSize_ - position_ ? remaining : chunkSize_ - position_;
        std::memcpy(current_ + position_, bytes, part);
        bytes += part;
        remaining -= part;
        position_ += part;
        total_ += part;
    }
    return static_cast<int>(length);
}

void VorStringBuilder::append(char c) { append(&c, 1); }

char* VorStringBuilder::detach() const {
    if (position_ == 0 && fullChunks_.empty()) return nullptr;
    char* copy = new (std::nothrow) char[size_t(total_) + 1];
    if (!copy) return nullptr;
    char* out = copy;
    for (const char* chunk : fullChunks_) {
        std::memcpy(out, chunk, chunkSize_);
        out += chunkSize_;
    }
    std::memcpy(out, current_, position_);
    copy[total_] = '\0';
    return copy;
}

ACE_CString VorStringBuilder::describe() const {
    ACE_CString text("NumBuffers<");
    text += toString(static_cast<unsigned long>(fullChunks_.size() + 1));
    text += "> BufferSize<";
    text += toString(chunkSize_);
    text += "> TotalLength<";
    text += toString(total_);
    text += "> PosCurrBuffer<";
    text += toString(position_);
    text += ">";
    return text;
}
