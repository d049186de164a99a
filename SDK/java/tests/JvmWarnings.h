#ifndef SDK_JAVA_TESTS_JVMWARNINGS_H
#define SDK_JAVA_TESTS_JVMWARNINGS_H

#include <string>

// Whether a JVM run under -Xcheck:jni complained: the JNI checker writes
// "WARNING in native method", the runtime's look at the signal handlers a
// native library replaced writes "Warning: SIGPIPE handler ...".
inline bool hasJvmWarning(const std::string& output) {
    return output.find("WARNING") != std::string::npos || output.find("Warning:") != std::string::npos;
}

#endif
