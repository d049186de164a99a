#ifndef SDK_CPP_KELOREFERABLE_H
#define SDK_CPP_KELOREFERABLE_H

#include <atomic>
#include <cstdint>

// The C++ API lives in an inline namespace of kelo: its names are kelo::...,
// while its symbols stay apart from kelobase's own internal classes, which a
// test program may link beside it.
namespace kelo {
inline namespace cppapi {

// Base of the API's counted objects: the count starts at 0, each addRef and
// release changes it in one atomic step (each task counts its contexts and
// streams several times; a lock for each step cost a lock and its release),
// and the release that brings it to 0 deletes the object. A copy is a new
// object with its own count.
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
    std::atomic<int32_t> count_{0};
};

}  // namespace cppapi
}  // namespace kelo

#endif
