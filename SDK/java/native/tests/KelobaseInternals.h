#ifndef SDK_JAVA_NATIVE_TESTS_KELOBASEINTERNALS_H
#define SDK_JAVA_NATIVE_TESTS_KELOBASEINTERNALS_H

// kelobase's own objects for the tests: stream bodies and a task output
// handle. Kept apart from the natives' headers: its source reaches
// kelobase's internals.
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/ITaskHandles.h"

#include <atomic>
#include <map>
#include <string>

namespace jtest {

// The body written so far into a stream kelobase made.
std::string bodyOf(kelo::IOutputStream* stream);
// A new input stream over the body, with one reference for the caller.
kelo::IInputStream* inputStreamOver(const std::string& body);
// A new, empty output stream with one reference for the caller.
kelo::IOutputStream* newOutputStream();
// A new, empty output stream that sets *destroyed when its last reference goes.
kelo::IOutputStream* newWatchedOutputStream(std::atomic<bool>* destroyed);
// A task output handle with one reference for the caller.
kelo::ITaskOutputHandle* newTaskOutputHandle();
// The names and values of an attribute set kelobase made.
std::map<std::string, std::string> attributesOf(kelo::IObjectUnknown* attributes);
// Octets as hexadecimal text, "01 0b ...".
std::string hex(const std::string& octets);

}  // namespace jtest

#endif
