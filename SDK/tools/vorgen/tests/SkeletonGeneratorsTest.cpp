#include "SDK/tools/vorgen/VorgenClient.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/RunScript.h"
#include "SDK/tools/vorgen/Service.h"
#include "SDK/tools/vorgen/TemplateIds.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace vorgen;

// The program opens the catalogue at start-up; so does each case here.
class SkeletonGeneratorsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KeloI18n::instance()->init(0, nullptr), 0); }
};

std::string skeletonGeneratorsTestTextOf(const VorFormattedStringBuilder& builder) {
    std::unique_ptr<char[]> bytes(builder.detach());
    return bytes ? std::string(bytes.get(), builder.length()) : std::string();
}

// The text written and what went to standard output.
struct SkeletonGeneratorsTestGenerated {
    std::string text;
    std::string printed;
};

SkeletonGeneratorsTestGenerated generate(IGeneratable& generator, int language, int index) {
    VorFormattedStringBuilder builder(true);
    testing::internal::CaptureStdout();
    generator.generate(language, index, builder);
    std::string printed = testing::internal::GetCapturedStdout();
    return {skeletonGeneratorsTestTextOf(builder), printed};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SkeletonGeneratorsTest, EveryTemplateIsInTheCatalogue) {
    const struct {
        int id;
        const char* file;
    } templates[] = {
        {TEMPLATE_SYNC_CLIENT, "97003_sync_client.java"},
        {TEMPLATE_SERVICE, "97004_service.java"},
        {TEMPLATE_ASYNC_CLIENT, "97005_async_client.java"},
        {TEMPLATE_ASYNC_CALLBACK, "97006_async_callback.java"},
        {TEMPLATE_NATIVE_OBJECT_METHODS, "97007_native_object_methods.java"},
        {TEMPLATE_RUN_BAT, "97008_run.bat"},
        {TEMPLATE_RUN_SH, "97009_run.sh"},
        {TEMPLATE_RUN_REDIRECTED_BAT, "97012_run_redirected.bat"},
        {TEMPLATE_RUN_REDIRECTED_SH, "97013_run_redirected.sh"},
        {TEMPLATE_CREDENTIAL_FILE, "97014_credential_file.java"},
    };
    for (const auto& t : templates) {
        std::ifstream file(std::string(VORGEN_TEMPLATE_DIR) + "/" + t.file, std::ios::binary);
        std::stringstream source;
        source << file.rdbuf();
        ACE_CString text;
        vor::getTemplateText(t.id, text);
        EXPECT_FALSE(source.str().empty()) << t.file;
        EXPECT_EQ(std::string(text.c_str(), text.length()), source.str()) << t.id;
    }
}

TEST_F(SkeletonGeneratorsTest, ClientFilesAndTemplates) {
    Client async("Pricer");
    async.setAsync(1);
    async.setApplication("PricingApp");
    EXPECT_EQ(async.getFileCount(), 2);
    EXPECT_EQ(async.getFileName(LANGUAGE_JAVA, 0), "Pricer.java");
    EXPECT_EQ(async.getFileName(LANGUAGE_JAVA, 1), "PricerCallback.java");
    SkeletonGeneratorsTestGenerated client = generate(async, LANGUAGE_JAVA, 0);
    SkeletonGeneratorsTestGenerated callback = generate(async, LANGUAGE_JAVA, 1);
    EXPECT_TRUE(contains(client.text, "Asynchronous client of the application \"PricingApp\"")) << client.text;
    EXPECT_TRUE(contains(client.text, "public class Pricer\n"));
    EXPECT_TRUE(contains(callback.text, "public class PricerCallback implements SessionCallback"));
    EXPECT_TRUE(contains(client.text, "PricerCallback callback = createCallback();")) << client.text;
    for (const SkeletonGeneratorsTestGenerated* g : {&client, &callback}) {
        EXPECT_FALSE(contains(g->text, "@@")) << g->text;
        EXPECT_EQ(g->printed, "");
    }

    Client sync("Pricer");
    sync.setApplication("");
    EXPECT_EQ(sync.getFileCount(), 1);
    EXPECT_EQ(sync.getFileName(LANGUAGE_JAVA, 1), "Pricer.java");
    SkeletonGeneratorsTestGenerated only = generate(sync, LANGUAGE_JAVA, 0);
    EXPECT_TRUE(contains(only.text, "Synchronous client of the application \"\"")) << only.text;
    EXPECT_TRUE(contains(only.text, "protected String application = \"\";")) << only.text;
    EXPECT_TRUE(contains(only.text, "KeloFactory.connect(application, CredentialFile.of(application))"));
    // Both clients carry the credential-file class.
    for (const SkeletonGeneratorsTestGenerated* g : {&client, &only})
        EXPECT_TRUE(contains(g->text, "    static final class CredentialFile implements ConnectionSecurityCallback\n"))
            << g->text;
}

TEST_F(SkeletonGeneratorsTest, ClientAndServiceWarnForOtherLanguages) {
    Client client("Client");
    client.setAsync(1);
    EXPECT_EQ(client.getFileName(LANGUAGE_CPP, 0), "Client.h");
    EXPECT_EQ(client.getFileName(LANGUAGE_CPP, 1), "ClientCallback.cpp");
    EXPECT_EQ(client.getFileName(LANGUAGE_CSHARP, 1), "ClientCallback.cs");
    Service service("Worker");
    EXPECT_EQ(service.getFileCount(), 1);
    EXPECT_EQ(service.getFileName(LANGUAGE_JAVA, 0), "Worker.java");

    const struct {
        IGeneratable* generator;
        int language;
        const char* printed;
    } cases[] = {
        {&client, LANGUAGE_CPP, "  .WARNING: Generation of Client is not supported for CPP targets"},
        {&client, LANGUAGE_CSHARP, "  .WARNING: Generation of Client is not supported for .NET targets"},
        {&client, LANGUAGE_VBNET, ""},
        {&service, LANGUAGE_CPP, "  .WARNING: Generation of Service is not supported for CPP targets"},
        {&service, LANGUAGE_CSHARP, "  .WARNING: Generation of Service is not supported for .NET targets"},
        {&service, LANGUAGE_COM, ""},
    };
    for (const auto& c : cases) {
        SkeletonGeneratorsTestGenerated g = generate(*c.generator, c.language, 0);
        EXPECT_EQ(g.printed, c.printed);
        EXPECT_EQ(g.text, "");
    }
}

TEST_F(SkeletonGeneratorsTest, NamespaceAddsALineEndPerJavaFile) {
    Service packaged("Worker");
    packaged.setNamespace("com.example");
    SkeletonGeneratorsTestGenerated first = generate(packaged, LANGUAGE_JAVA, 0);
    SkeletonGeneratorsTestGenerated second = generate(packaged, LANGUAGE_JAVA, 0);
    EXPECT_TRUE(contains(first.text, "\npackage com.example;\n\nimport com.corvane.voralis.kelo.*;")) << first.text;
    EXPECT_TRUE(contains(second.text, "\npackage com.example;\n\n\nimport com.corvane.voralis.kelo.*;"));
    EXPECT_TRUE(contains(first.text, "public class Worker extends ServiceContainer"));

    Service plain("Worker");
    SkeletonGeneratorsTestGenerated text = generate(plain, LANGUAGE_JAVA, 0);
    EXPECT_TRUE(contains(text.text, "*/\n\n\nimport com.corvane.voralis.kelo.*;")) << text.text;
    EXPECT_FALSE(contains(text.text, "package"));
}

TEST_F(SkeletonGeneratorsTest, RunScriptDependencyLists) {
    RunScript script("X");
    for (const char* name : {"a.jar", "lib.txt", "B.JAR", "jar", ".ja", "x.jar.txt"}) script.addDependency(name);
    ASSERT_EQ(script.getDependencies().size(), 2u);
    EXPECT_EQ(script.getPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_WINDOWS@@"), "%KELO_DEPLOY_DIR%\\a.jar;%KELO_DEPLOY_DIR%\\B.JAR");
    EXPECT_EQ(script.getPlaceholder("@@VORGEN_SCRIPT_DEP_LIST_UNIX@@"), "$KELO_DEPLOY_DIR/a.jar:$KELO_DEPLOY_DIR/B.JAR");
    script.setRunOptions("-Xmx64m");
    SkeletonGeneratorsTestGenerated bat = generate(script, LANGUAGE_JAVA, 0);
    SkeletonGeneratorsTestGenerated sh = generate(script, LANGUAGE_JAVA, 1);
    // The jars, then the stack's kelo.jar; its native library from the stack's lib/.
    EXPECT_TRUE(contains(bat.text, "java -Xmx64m -Djava.library.path=\"%KELO_HOME%\\lib\" -classpath "
                                   "\"%KELO_DEPLOY_DIR%\\a.jar;%KELO_DEPLOY_DIR%\\B.JAR;%KELO_HOME%\\lib\\kelo.jar\" X %*\n"))
        << bat.text;
    EXPECT_TRUE(contains(sh.text, "exec java -Xmx64m -Djava.library.path=\"$KELO_HOME/lib\" -classpath "
                                  "\"$KELO_DEPLOY_DIR/a.jar:$KELO_DEPLOY_DIR/B.JAR:$KELO_HOME/lib/kelo.jar\" \"X\" \"$@\"\n"))
        << sh.text;

    // A packaged class is started by its full name.
    script.setNamespace("com.example");
    EXPECT_TRUE(contains(generate(script, LANGUAGE_JAVA, 0).text, "kelo.jar\" com.example.X %*\n"));
    EXPECT_TRUE(contains(generate(script, LANGUAGE_JAVA, 1).text, "kelo.jar\" \"com.example.X\" \"$@\"\n"));

    script.setRedirection(true);
    EXPECT_TRUE(contains(generate(script, LANGUAGE_JAVA, 0).text, "> \"X.out\" 2> \"X.err\""));
    EXPECT_TRUE(contains(generate(script, LANGUAGE_JAVA, 1).text, "> \"X.out\" 2> \"X.err\""));

    RunScript bare("X");
    EXPECT_TRUE(contains(generate(bare, LANGUAGE_JAVA, 0).text, "\"@@VORGEN_SCRIPT_DEP_LIST_WINDOWS@@;%KELO_HOME%"));
    EXPECT_TRUE(contains(generate(bare, LANGUAGE_JAVA, 1).text, "\"@@VORGEN_SCRIPT_DEP_LIST_UNIX@@:$KELO_HOME"));
}

TEST_F(SkeletonGeneratorsTest, RunScriptNamesAndOtherLanguages) {
    RunScript script("X");
    EXPECT_EQ(script.getFileCount(), 2);
    for (int language : {LANGUAGE_CPP, LANGUAGE_JAVA, LANGUAGE_UNKNOWN}) {
        EXPECT_EQ(script.getFileName(language, 0), "RunX.bat");
        EXPECT_EQ(script.getFileName(language, 1), "RunX.sh");
    }
    for (int index : {0, 1}) {
        SkeletonGeneratorsTestGenerated g = generate(script, LANGUAGE_CPP, index);
        EXPECT_EQ(g.printed, "  .WARNING: Run script only available for Java Target at this time.\n");
        EXPECT_EQ(g.text, "");
    }
}

}  // namespace
