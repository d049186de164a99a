/*
 * Checks the elements that hold a store's bytes, and the factory that picks one by type number: 0
 * traces calls to standard output, 1 keeps a plain file, 2 and unknown numbers give a rolling file
 * whose name gains ".0". The tests write and read through the common interface, then look at the
 * files, return codes, last error and log. A file element works while its file is open; after
 * cleanup, or when opening failed, its writes return a code, and a successful reset makes an
 * element that failed to open usable.
 */
#include "servers/ork/persistence/FilePme.h"
#include "servers/ork/persistence/PmeFactory.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

using store_test::Chain;
using store_test::chainOf;
using testing_util::bytesOf;

const uint64_t HERE = IPhysicalMediaElement::CURRENT_POSITION;

class MediaElementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    ConfigurationManager configuration(int pmeType) {
        return store_test::configured("PagingTasksInput", folder.path(),
                                      "pmeType=\"" + std::to_string(pmeType) + "\"");
    }
    // The bytes read, or the code of the failure.
    static std::string readBack(IPhysicalMediaElement& element, uint64_t offset, uint32_t length, int32_t* result) {
        // read allocates the chain and leaves it to the caller. The owner below frees it on
        // return, after bytesOf has copied the bytes into the string.
        ACE_Message_Block* block = nullptr;
        *result = element.read(offset, length, &block, "normal");
        Chain owned(block);
        return bytesOf(block);
    }
    static int32_t write(IPhysicalMediaElement& element, uint64_t offset, const std::string& bytes) {
        Chain chain = chainOf({bytes});
        return element.write(offset, static_cast<uint32_t>(bytes.size()), chain.get());
    }

    testing_util::TempDir folder;
};

TEST_F(MediaElementTest, AFileElementKeepsBytesWhereTheyWereWritten) {
    PmeFactory factory(configuration(1));
    Ref<IPhysicalMediaElement> element = factory.getPmePtr(1, folder.file("element").c_str());
    ASSERT_TRUE(element);
    ASSERT_EQ(0, write(*element, 100, "hello"));
    // Writes at the current position, which the first write left at 100 + 5 = 105. The two words
    // therefore lie side by side and can be read as ten bytes from 100.
    ASSERT_EQ(0, write(*element, HERE, "world"));
    int32_t result = 0;
    EXPECT_EQ("helloworld", readBack(*element, 100, 10, &result));
    EXPECT_EQ(0, result);

    // reset keeps the content and starts again at the beginning.
    ASSERT_EQ(0, element->reset());
    // The last write ended at 110, so this read at the current position can succeed only because
    // reset moved it back to 0. The bytes before 100 were not written and read as zeros.
    EXPECT_EQ(std::string(3, '\0'), readBack(*element, HERE, 3, &result));

    element->cleanup(false);
    EXPECT_TRUE(testing_util::fileExists(folder.file("element")));
    EXPECT_EQ(code(0x890088c2), write(*element, 0, "x"));
    lastError();

    // Opening the same path again must not empty the file: "world" is still at 105. This time
    // cleanup gets true, which deletes the file.
    Ref<IPhysicalMediaElement> again = factory.getPmePtr(1, folder.file("element").c_str());
    EXPECT_EQ("world", readBack(*again, 105, 5, &result));
    again->cleanup(true);
    EXPECT_FALSE(testing_util::fileExists(folder.file("element")));
}

TEST_F(MediaElementTest, FileElementFailuresAreReturnedAsCodes) {
    PmeFactory factory(configuration(1));
    Ref<IPhysicalMediaElement> element = factory.getPmePtr(1, folder.file("element").c_str());
    ASSERT_EQ(0, write(*element, 0, "0123456789"));
    const std::string name = folder.file("element");
    Chain three = chainOf({"abc"});
    struct Case {
        const char* what;
        std::function<int32_t()> action;
        int32_t code;
        std::vector<std::string> arguments;
    };
    // read expects a null pointer to fill in, so a block that already exists is refused. The case
    // passes a copy of the pointer, and the block itself stays with its owner here.
    ACE_Message_Block* filled = new ACE_Message_Block(1);
    Chain ownedFilled(filled);
    const Case cases[] = {
        {"read past the end names the file size",
         [&] {
             int32_t result;
             readBack(*element, 9, 2, &result);
             return result;
         },
         code(0x890088c5), {"10", "10", name}},
        {"read into a filled block",
         [&] {
             ACE_Message_Block* block = filled;
             return element->read(0, 1, &block, "normal");
         },
         code(0x890088ce), {}},
        {"write longer than the chain", [&] { return element->write(0, 4, three.get()); }, code(0x890088c8),
         {"4", "3"}},
    };
    for (const Case& c : cases) {
        // Collects at the root, which log4cxx also passes the events of its child loggers by
        // default, so the test need not know which logger reports the assertion. A new collector
        // for each case keeps the counts apart.
        testing_util::LogCollector root(log4cxx::Logger::getRootLogger());
        EXPECT_EQ(c.code, c.action()) << c.what;
        RaisedError error = lastError();
        EXPECT_EQ(c.code, error.code) << c.what << ": kept as the last error";
        EXPECT_EQ(c.arguments, error.arguments) << c.what;
        if (c.code == code(0x890088ce)) {
            EXPECT_EQ(1u, root.messagesAt("ERROR").size()) << "the assertion is logged";
        }
    }
    int32_t result;
    // The refused write was aimed at offset 0, so the unchanged digits show that it failed before
    // writing even the three bytes it had.
    EXPECT_EQ("0123456789", readBack(*element, 0, 10, &result));
}

TEST_F(MediaElementTest, AFileThatDidNotOpenFailsUntilResetOpensIt) {
    testing_util::LogCollector log("ork.paging.FilePme", log4cxx::Level::getWarn());
    const std::string name = folder.file("later/element");
    FilePme element(name.c_str(), configuration(1));
    // The folder "later" does not exist yet, so the file cannot be opened. A constructor has no
    // code to return, and the warning takes its place; the failure then shows again in write and
    // in reset.
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_NE(std::string::npos, log.messagesAt("WARN")[0].find("Code[S35036]")) << log.messagesAt("WARN")[0];
    EXPECT_EQ(code(0x890088c2), write(element, 0, "x"));
    EXPECT_EQ(code(0x890088dc), element.reset());
    lastError();
    ASSERT_EQ(0, ::mkdir(folder.file("later").c_str(), 0700));
    EXPECT_EQ(0, element.reset());
    EXPECT_EQ(0, write(element, 0, "x"));
}

TEST_F(MediaElementTest, TheFactoryMakesTheElementOfTheType) {
    std::ostringstream captured;
    // Standard output goes to a local buffer until it is put back below. No ASSERT may stand in
    // between, since it would leave the test with std::cout still pointing at a buffer that is
    // gone.
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    PmeFactory factory(configuration(0));
    Ref<IPhysicalMediaElement> simple = factory.getPmePtr(0, folder.file("simple").c_str());
    int32_t result = -1;
    const std::string bytes = readBack(*simple, 5, 8, &result);
    const int32_t written = write(*simple, 6, "abc");
    std::cout.rdbuf(previous);
    EXPECT_EQ(0, result);
    EXPECT_EQ("", bytes) << "the tracing element keeps nothing";
    EXPECT_EQ(0, written);
    EXPECT_EQ("Read: 5, 8\nWrote: 6, 3, \nabc\n\n", captured.str());
    EXPECT_FALSE(testing_util::fileExists(folder.file("simple")));

    // The number passed to getPmePtr decides the type, not the configuration: this factory was
    // configured with 0 and still makes types 2 and 1.
    Ref<IPhysicalMediaElement> rolling = factory.getPmePtr(2, folder.file("rolling").c_str());
    EXPECT_TRUE(testing_util::fileExists(folder.file("rolling.0")));
    Ref<IPhysicalMediaElement> plain = factory.getPmePtr(1, folder.file("plain").c_str());
    EXPECT_TRUE(testing_util::fileExists(folder.file("plain")));
}

TEST_F(MediaElementTest, AnUnknownTypeGivesAWorkingRollingElementAfterOneWarning) {
    // Attached before the factory is made, so that the count of one covers both its construction
    // and the request for an element.
    testing_util::LogCollector log("ork.paging.PmeFactory");
    PmeFactory factory(configuration(7));
    Ref<IPhysicalMediaElement> element = factory.getPmePtr(7, folder.file("odd").c_str());
    ASSERT_TRUE(element);
    const std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("Code[S35023]")) << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find(" 7 ")) << warnings[0];
    EXPECT_EQ(0, write(*element, 4, "rolled"));
    EXPECT_EQ(std::string(4, '\0') + "rolled", testing_util::readFile(folder.file("odd.0")));
}

}  // namespace
