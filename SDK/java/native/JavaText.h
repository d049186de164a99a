#ifndef SDK_JAVA_NATIVE_JAVATEXT_H
#define SDK_JAVA_NATIVE_JAVATEXT_H

#include <jni.h>

#include <string>

namespace kelojni {

// Java texts are UTF-16; kelobase and its peers speak UTF-8. JNI's own
// "modified UTF-8" would write a character outside the BMP as two
// three-byte surrogates, which no UTF-8 reader accepts, so the natives
// convert explicitly. NUL stays C0 80: kelobase's texts end at a zero byte.
// An unpaired surrogate or a malformed byte becomes U+FFFD.
std::string utf8FromUtf16(const jchar* units, size_t count);
// Reads C0 80 as NUL and a three-byte surrogate as that surrogate.
std::u16string utf16FromUtf8(const char* bytes, size_t count);

// A new Java string of UTF-8 bytes; null with the Java exception pending
// when it cannot be made.
jstring newJavaString(JNIEnv* env, const char* bytes, size_t count);
jstring newJavaString(JNIEnv* env, const std::string& text);

// A Java string's characters as UTF-8, for the length of one native call.
// A null string gives a null pointer and length 0 and never touches JNI.
class JavaAutoString {
public:
    JavaAutoString(JNIEnv* env, jstring string);
    virtual ~JavaAutoString();
    JavaAutoString(const JavaAutoString&) = delete;
    JavaAutoString& operator=(const JavaAutoString&) = delete;

    // Fetches the characters once; throws 0x86005112 when JNI cannot give them.
    void get();
    const char* c_str() const;
    int32_t getLength() const;

private:
    jstring string;
    JNIEnv* env;
    std::string chars;
    bool fetched = false;
};

}  // namespace kelojni

#endif
