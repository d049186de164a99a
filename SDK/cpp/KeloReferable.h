#ifndef SDK_CPP_KELOREFERABLE_H
#define SDK_CPP_KELOREFERABLE_H

#include <cstdint>
#include <mutex>

// The C++ API lives in an inline namespace of kelo: its names are kelo::...,
// while its symbols stay apart from kelobase's own internal classes, which a
// test program may link beside it.
namespace kelo {
inline namespace cppapi {

// Base of the API's counted objects: the count starts at 0, each addRef and
// release changes it under the object's lock, and the release that brings
// it to 0 deletes the object. A copy is a new object with its own count.
class KeloReferable {
public:
    KeloReferable() = default;
    KeloReferable(const KeloReferable&) {}
    KeloReferable& operator=(const KeloReferable&) { return *this; }
    virtual ~KeloReferable() = default;

    // Both return the new count; safe from any thread.
    int32_t addRef();
    int32_t release();

private:
    int32_t count_ = 0;
    std::mutex lock_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
