#ifndef COMMON_VORSTRINGBUILDER_H
#define COMMON_VORSTRINGBUILDER_H

#include <ace/SString.h>

#include <cstddef>
#include <cstdint>
#include <list>

// Collects text of unknown final length in chunks of a fixed size that never
// move or grow, then hands out one contiguous copy. reserve must be called
// before the first append. Used by one thread at a time.
class VorStringBuilder {
public:
    static const uint32_t DEFAULT_CHUNK_SIZE = 0x20000;

    VorStringBuilder();
    virtual ~VorStringBuilder();
    VorStringBuilder(const VorStringBuilder&) = delete;
    VorStringBuilder& operator=(const VorStringBuilder&) = delete;

    // Drops everything and starts over with chunks of the given size (0: the default).
    void reserve(uint32_t chunkSize);
    // Returns the number of bytes appended.
    int append(const char* bytes, uint32_t length);
    void append(char c);
    uint32_t length() const { return total_; }
    // A new NUL-terminated copy of everything appended (free it with delete[]),
    // or null when nothing was; the builder keeps its content.
    char* detach() const;
    // "NumBuffers<n> BufferSize<s> TotalLength<t> PosCurrBuffer<p>"
    ACE_CString describe() const;
    void clear();

private:
    std::list<char*> fullChunks_;
    char* current_;
    uint32_t chunkSize_;
    uint32_t position_;
    uint32_t total_;
};

#endif
