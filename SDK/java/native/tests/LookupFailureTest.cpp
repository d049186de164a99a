// The lookup against a Java side whose KeloException lacks its
// message-only constructor (the test jar's class comes first on the path).
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

namespace {

using namespace kelojni;

std::string takeDescription(int32_t* code) {
    ErrorPtr error;
    keloGetException(&error);
    if (error.isNull()) return "<none>";
    const char* text = nullptr;
    error->getDescription(&text);
    error->getCode(code);
    return text ? text : "";
}

TEST(LookupFailureTest, AMissingMemberFailsInitialisationWithItsSignature) {
    struct Case {
        const char* name;
        bool catalogue;
        std::string expected;
    } cases[] = {
        {"the catalogue text names the member",
         true,
         "Could not find method <init> with signature (Ljava/lang/String;)V for class "
         "com/corvane/voralis/kelo/KeloException."},
        {"without the catalogue the fallback stays unfilled",
         false,
         "Could not find method {0} with signature {1} for class {2}."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCatalogueUnavailable(!c.catalogue);
        const int before = JavaLookupService::lookupCount();
        EXPECT_EQ(E_METHOD_NOT_FOUND, JavaLookupService::initialize(jtest::env()));
        int32_t code = 0;
        EXPECT_EQ(c.expected, takeDescription(&code));
        EXPECT_EQ(E_METHOD_NOT_FOUND, code);
        EXPECT_FALSE(JavaLookupService::isInitialised()) << "the next call starts again";
        EXPECT_EQ(before, JavaLookupService::lookupCount());
        EXPECT_FALSE(jtest::env()->ExceptionCheck());
    }
    setCatalogueUnavailable(false);
}

}  // namespace
