#ifndef SDK_JAVA_NATIVE_JAVAAUTOBYTEARRAY_H
#define SDK_JAVA_NATIVE_JAVAAUTOBYTEARRAY_H

#include <jni.h>

#include <cstdint>

namespace kelojni {

// A Java byte array's elements for one native call, given back without
// writing anything into the Java array.
class JavaAutoByteArray {
public:
    JavaAutoByteArray(JNIEnv* env, jbyteArray array);
    virtual ~JavaAutoByteArray();
    JavaAutoByteArray(const JavaAutoByteArray&) = delete;
    JavaAutoByteArray& operator=(const JavaAutoByteArray&) = delete;

    // Fetches the length and the elements; throws 0x86005112 when JNI gives none.
    void acquire();
    const jbyte* getElements() const { return elements; }
    int32_t getLength() const { return length; }

private:
    jbyteArray array;
    JNIEnv* env;
    jbyte* elements = nullptr;
    int32_t length = 0;
};

// A native buffer of a given size, freed at the end of the scope; get is
// null when it could not be allocated. Its content starts zeroed.
class CppAutoByteArray {
public:
    explicit CppAutoByteArray(size_t size);
    virtual ~CppAutoByteArray();
    CppAutoByteArray(const CppAutoByteArray&) = delete;
    CppAutoByteArray& operator=(const CppAutoByteArray&) = delete;

    char* get() const { return buffer; }

    // How many have been made in this process, for tests.
    static uint64_t madeCount();

private:
    char* buffer;
};

}  // namespace kelojni

#endif
