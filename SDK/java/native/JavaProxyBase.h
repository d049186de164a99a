#ifndef SDK_JAVA_NATIVE_JAVAPROXYBASE_H
#define SDK_JAVA_NATIVE_JAVAPROXYBASE_H

#include <jni.h>

namespace kelojni {

// The base of every native object that holds a Java object for kelobase:
// it keeps the global reference its creator made until release, and is
// deleted through this base.
class JavaProxyBase {
public:
    explicit JavaProxyBase(jobject globalRef);
    virtual ~JavaProxyBase();
    JavaProxyBase(const JavaProxyBase&) = delete;
    JavaProxyBase& operator=(const JavaProxyBase&) = delete;

    // Deletes the global reference; the Java object may then be collected.
    void release(JNIEnv* env);
    jobject getJavaObject() const { return javaObject; }

protected:
    jobject javaObject;
};

}  // namespace kelojni

#endif
