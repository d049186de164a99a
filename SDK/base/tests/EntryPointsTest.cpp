#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The library seen from outside: a C program in its own process, and the
// names it exports.
TEST(EntryPointsTest, CProgramInitialisesAndUninitialisesTheApi) {
    testing_util::TempDir dir;
    testing_util::ChildProcess probe({ENTRY_PROBE}, {}, "", dir.file("out.txt"));
    EXPECT_EQ(0, probe.wait(20000));
    EXPECT_EQ("entry points answered\n", testing_util::readFile(dir.file("out.txt")));
}

TEST(EntryPointsTest, OnlyTheEntryPointsAreExported) {
    void* library = dlopen(KELOBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    for (const char* name : {"keloInitialize", "keloUninitialize", "keloSetException", "keloGetException",
                             "keloCreateException", "keloAssert", "__uuidofIObjectUnknown", "__uuidofIException",
                             "uuidofIObjectUnknown", "uuidofIException", "__constAppErrorCode", "__constAppErrorMsg",
                             "__constAppErrorType", "__constIsAppErrorAttached", "__constApplyDebugAction"})
        EXPECT_NE(nullptr, dlsym(library, name)) << name;
    // The library's own classes and its copy of the runtime stay inside.
    for (const char* name : {"_ZN4kelo7KeloAPI8instanceEv", "_ZN4kelo20ikeloTranslateExceptionEPN4kelo10IExceptionEPP13IVorErrorInfo",
                             "_ZN8KeloI18n8instanceEv", "_ZN3vor13takeLastErrorEv", "ikeloAllocateInputStream"})
        EXPECT_EQ(nullptr, dlsym(library, name)) << name;
    dlclose(library);
}

}  // namespace
