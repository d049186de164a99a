/*
 * Takes the memory of Call objects from the recycling allocator and gives it back there on delete;
 * only the plain form of new throws when none is left.
 */
#include "messaging/Call.h"

#include "common/RecyclingAllocator.h"

namespace tranzo {

Call::Call(const char* name) : name_(name ? name : ""), sendCompletion_(nullptr) {}

// With release false the string refers to the caller's characters without copying them, so they
// must outlive the call.
Call::Call(const char* name, StaticName) : name_(name ? name : "", nullptr, false), sendCompletion_(nullptr) {}

Call::~Call() = default;

void* Call::operator new(std::size_t size) {
    void* memory = RecyclingAllocator::instance()->malloc(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* Call::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return RecyclingAllocator::instance()->malloc(size);
}

void Call::operator delete(void* memory) noexcept { RecyclingAllocator::instance()->free(memory); }

void Call::operator delete(void* memory, const std::nothrow_t&) noexcept {
    RecyclingAllocator::instance()->free(memory);
}

}  // namespace tranzo
