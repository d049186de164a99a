// The natives of the Java SessionCreationAttributes and TaskSubmissionAttributes.
#include "SDK/java/native/ClientNativeSupport.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/NativeHandles.h"

#include <jni.h>

namespace kelojni {
namespace {

// Lets Java objects hold native attribute sets through a jlong handle. An init native allocates
// the set and passes its reference to Java as the handle, the setters borrow it for one call, and
// the finalize native releases it. The work runs inside guarded(), which yields a code, and
// reportToJava() then passes that code on to the Java side; the finalizers leave this second step
// out. Both Java classes share the helpers and differ in the module name and the attribute names
// they pass.
const char ATTRIBUTE_NATIVES_SESSION[] = "SessionCreationAttributes";
const char ATTRIBUTE_NATIVES_TASK[] = "TaskSubmissionAttributes";

using AttributesPtr = kelo::InterfaceSmartPtr<kelo::INamedAttributes>;

jlong newAttributes(JNIEnv* env, const char* module) {
    AttributesPtr attributes;
    const int32_t code = guarded(module, __LINE__, [&] {
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> object;
        raiseIfFailed(keloAllocateNamedAttributes(&object));
        // Allocation gives the general object interface, so the attributes interface is queried
        // from it. The first reference ends with the lambda, and the queried one is kept outside.
        attributes = queryAs<kelo::INamedAttributes>(object.get(), __uuidofINamedAttributes());
    });
    reportToJava(env, code, module, __LINE__);
    // take() gives the reference up without releasing it, so the handle now owns it and
    // nativeFinalize has to release it. After a failure the handle is 0.
    return code < 0 ? 0 : handleOf(attributes.take());
}

// The name is kelobase's, read at each call; a null text goes as null.
void setText(JNIEnv* env, jlong handle, const char* name, jstring value, const char* module) {
    const int32_t code = guarded(module, __LINE__, [&] {
        // Holds a reference of its own during the call, released when the lambda ends; the handle
        // keeps its own.
        AttributesPtr attributes = referenceOf<kelo::INamedAttributes>(handle, "attributes", module, __LINE__);
        JavaAutoString text(env, value);
        text.get();
        raiseIfFailed(attributes->setStringAttribute(name, text.c_str()));
    });
    // Comes after the lambda, when the text and the reference taken for the call are already gone.
    reportToJava(env, code, module, __LINE__);
}

}  // namespace
}  // namespace kelojni

using namespace kelojni;

extern "C" {

JNIEXPORT jlong JNICALL Java_com_corvane_voralis_kelo_SessionCreationAttributes_nativeInitAttributes(JNIEnv* env,
                                                                                                     jclass) {
    // The module name is the one thing that sets this apart from the init native of the task
    // attributes.
    return newAttributes(env, ATTRIBUTE_NATIVES_SESSION);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_SessionCreationAttributes_nativeSetMetadata(JNIEnv* env, jclass,
                                                                                                 jlong handle,
                                                                                                 jstring value) {
    setText(env, handle, __constSessionMetadataAttr(), value, ATTRIBUTE_NATIVES_SESSION);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_SessionCreationAttributes_nativeSetServiceName(JNIEnv* env,
                                                                                                    jclass,
                                                                                                    jlong handle,
                                                                                                    jstring value) {
    setText(env, handle, __constSessionServiceNameAttr(), value, ATTRIBUTE_NATIVES_SESSION);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_SessionCreationAttributes_nativeSetSessionPriority(
    JNIEnv* env, jclass, jlong handle, jint priority) {
    const int32_t code = guarded(ATTRIBUTE_NATIVES_SESSION, __LINE__, [&] {
        AttributesPtr attributes = referenceOf<kelo::INamedAttributes>(handle, "attributes", ATTRIBUTE_NATIVES_SESSION, __LINE__);
        // The Java int is widened to the 64 bits the attribute takes, and a negative priority
        // keeps its sign.
        raiseIfFailed(attributes->setInt64Attribute(__constSessionPriorityAttr(), static_cast<int64_t>(priority)));
    });
    reportToJava(env, code, ATTRIBUTE_NATIVES_SESSION, __LINE__);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_SessionCreationAttributes_nativeFinalize(JNIEnv*, jclass,
                                                                                              jlong handle) {
    // Gives up the reference that the init native put into the handle, so the handle must not be
    // used afterwards. The code guarded() returns is dropped, and a failure here is not reported
    // to Java.
    guarded(ATTRIBUTE_NATIVES_SESSION, __LINE__, [&] { releaseHandle<kelo::INamedAttributes>(handle); });
}

JNIEXPORT jlong JNICALL Java_com_corvane_voralis_kelo_TaskSubmissionAttributes_nativeInitAttributes(JNIEnv* env,
                                                                                                    jclass) {
    return newAttributes(env, ATTRIBUTE_NATIVES_TASK);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_TaskSubmissionAttributes_nativeSetMetadata(JNIEnv* env, jclass,
                                                                                                jlong handle,
                                                                                                jstring value) {
    // What Java calls metadata is stored under the task tag attribute here, whereas the session
    // class has a metadata attribute of its own.
    setText(env, handle, __constTaskTagAttr(), value, ATTRIBUTE_NATIVES_TASK);
}

JNIEXPORT void JNICALL Java_com_corvane_voralis_kelo_TaskSubmissionAttributes_nativeFinalize(JNIEnv*, jclass,
                                                                                             jlong handle) {
    // Releases the handle as the session class does, and likewise reports no failure. It must run
    // once per handle, since the handle stands for a single reference.
    guarded(ATTRIBUTE_NATIVES_TASK, __LINE__, [&] { releaseHandle<kelo::INamedAttributes>(handle); });
}

}  // extern "C"
