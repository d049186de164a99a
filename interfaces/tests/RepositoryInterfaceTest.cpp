// The repository interfaces as they travel: request and answer bodies byte
// for byte, round trips of the answer fields that carry meaning, the
// package list's accessors and print form, and the senders' required
// arguments.
#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/repository/IRepository.h"
#include "interfaces/repository/IRepositoryResp.h"
#include "testing/LogCollector.h"
#include "interfaces/repository/RepositoryAppList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::hexOf;
using interfacetest::matchesPattern;

// Marshals calls of IRepository and IRepositoryResp into body bytes, checks these against
// patterns, and reads them back into an empty call of the same type, whose arguments are then
// compared with what was sent. Some bodies are altered or cut in between to show how the reader
// treats odd input. RepositoryAppList is also tested without any marshalling, through its
// accessors, column widths and print form. Two tests need no body at all: one gives completed
// calls to a recorder of answer handlers, the other uses a sender without a proxy.
template <class Call>
std::unique_ptr<Call> receive(const std::string& body) {
    std::unique_ptr<Call> call(new Call());
    // unmarshal is expected to return 0 even for a cut body. Whether the arguments were read whole
    // is told by the call's getStatus(), so tests with damaged input have to look there.
    EXPECT_EQ(0, call->unmarshal(bodyBlock(body).get()));
    return call;
}

// Lets the patterns be written in groups, one per field, while the matcher compares them with hex
// text that has no blanks.
std::string spaced(const char* pattern) {
    std::string out;
    for (const char* c = pattern; *c; ++c)
        if (*c != ' ') out += *c;
    return out;
}

TEST(RepositoryWireTest, RequestAndAnswerBodies) {
    IRepository::getModuleList_Call list;
    // A call without arguments is marshalled by hand, while those built with arguments are
    // marshalled already, as the asserts below check. The body is then the byte order mark alone,
    // without padding, because no aligned field follows.
    list.marshal();
    EXPECT_EQ("01", hexOf(bodyOf(list)));

    const ACE_CString app("a"), package("p");
    IRepository::linkModuleApplication_Call link(&app, &package, 1);
    ASSERT_TRUE(link.isMarshalled());
    // Each text of two bytes is followed by two bytes of padding, so that the next 4-byte value
    // starts on a multiple of 4. The body has 24 bytes in all.
    EXPECT_TRUE(matchesPattern(spaced("01 ?????? 02000000 6100 ???? 02000000 7000 ???? 01000000"), hexOf(bodyOf(link))))
        << hexOf(bodyOf(link));

    const VorErrorInfo success(0, "", "", "", {});
    const RepositoryAppList empty;
    IRepositoryResp::getModuleListResp_Call answer(&success, &empty);
    ASSERT_TRUE(answer.isMarshalled());
    // An error object with code 0 is written as its code alone, without its texts, and the empty
    // list as its count, so 8 bytes follow the mark and its padding.
    EXPECT_TRUE(matchesPattern(spaced("01 ?????? 00000000 00000000"), hexOf(bodyOf(answer)))) << hexOf(bodyOf(answer));
}

TEST(RepositoryWireTest, AnswerFieldsArriveAsTheyMean) {
    // A failure: code, location, detail, name, arguments and a data block.
    {
        VorErrorInfo failure(-1, "bax.cpp:7", "detail", "name", {"x", "y"});
        IRepositoryResp::removeModuleResp_Call sent(&failure);
        auto got = receive<IRepositoryResp::removeModuleResp_Call>(bodyOf(sent));
        ASSERT_NE(nullptr, got->argument<0>());
        EXPECT_EQ(-1, got->argument<0>()->getCode());
        EXPECT_STREQ("bax.cpp:7", got->argument<0>()->getLocation().c_str());
        ASSERT_EQ(2u, got->argument<0>()->getArguments().size());
        EXPECT_STREQ("y", got->argument<0>()->getArguments()[1].c_str());
        EXPECT_EQ(0, got->getStatus());
    }
    // A non-negative code arrives as no error object.
    {
        const VorErrorInfo positive(5, "", "", "", {});
        IRepositoryResp::linkModuleApplicationResp_Call sent(&positive);
        // Only a negative code makes an error object on the receiving side. The 5 is lost in
        // transit, and the receiver sees the same null as after a success.
        EXPECT_EQ(nullptr, receive<IRepositoryResp::linkModuleApplicationResp_Call>(bodyOf(sent))->argument<0>());
    }
    // moduleData of length 0 is an empty block, not a missing one.
    {
        const ACE_CString name("p"), file("p.zip");
        // The cast is needed: a bare 0 is also a null pointer constant and would fit the
        // constructors of ACE_Message_Block that take a pointer.
        ACE_Message_Block none(size_t(0));
        IRepository::addModule_Call sent(&name, &file, &none, 1);
        auto got = receive<IRepository::addModule_Call>(bodyOf(sent));
        ASSERT_NE(nullptr, got->argument<2>());
        EXPECT_EQ(0u, got->argument<2>()->length());
        EXPECT_EQ(1, got->argument<3>());
    }
    // An entry without applications, and a removed flag of 7.
    {
        RepositoryAppList list;
        list.addEntry("1", "p", {}, "/c", "p.zip", 10, 20, "u", false);
        const VorErrorInfo success(0, "", "", "", {});
        IRepositoryResp::getModuleListResp_Call sent(&success, &list);
        // The list is the last argument and its one entry ends with the flag, so the flag fills
        // the body's last 4 bytes. Its low byte comes first, which makes size() - 4 the place to
        // change.
        std::string body = bodyOf(sent);
        // The last ULong of the body is the removed flag.
        body[body.size() - 4] = 7;
        auto got = receive<IRepositoryResp::getModuleListResp_Call>(body);
        ASSERT_NE(nullptr, got->argument<1>());
        const RepositoryAppList& read = *got->argument<1>();
        EXPECT_EQ(1, read.getCount());
        EXPECT_EQ(0, read.getApplicationCount(0));
        EXPECT_STREQ("u", read.getUserName(0).c_str());
        EXPECT_STREQ("p.zip", read.getModuleName(0).c_str());
        EXPECT_EQ(10u, read.getSize(0));
        EXPECT_EQ(20, read.getCreateTime(0));
        EXPECT_TRUE(read.isRemoved(0));
        // Sending the list again shows that the 7 was kept as a plain true: it goes out as 1.
        IRepositoryResp::getModuleListResp_Call again(&success, &read);
        EXPECT_EQ("01000000", hexOf(bodyOf(again).substr(bodyOf(again).size() - 4)));
    }
}

TEST(RepositoryWireTest, AListThatDoesNotReadWholeIsAbsentAndTheFieldsBeforeItStay) {
    const VorErrorInfo success(0, "", "", "", {});
    const ACE_CString name("p"), file("p.zip");
    ACE_Message_Block data(size_t(2));
    data.copy("ab", 2);
    RepositoryAppList list;
    list.addEntry("1", "p", {"a1", "a2"}, "/c", "p.zip", 10, 20, "u", false);
    IRepositoryResp::getModuleResp_Call sent(&success, &name, &file, &data, &list);
    const std::string body = bodyOf(sent);
    // Six bytes fewer take away the whole 4-byte removed flag and two bytes in front of it, so
    // reading fails within the list, after the error, the texts and the data block were read.
    auto got = receive<IRepositoryResp::getModuleResp_Call>(body.substr(0, body.size() - 6));
    // The status is negative here, as 0 has to be greater than it.
    EXPECT_GT(0, got->getStatus());
    EXPECT_STREQ("p", got->argument<1>()->c_str());
    EXPECT_STREQ("p.zip", got->argument<2>()->c_str());
    ASSERT_NE(nullptr, got->argument<3>());
    EXPECT_EQ(2u, got->argument<3>()->length());
    EXPECT_EQ(nullptr, got->argument<4>());
    // A negative count is no list either.
    auto negative = receive<IRepositoryResp::getModuleListResp_Call>(std::string("\x01\0\0\0\0\0\0\0\xff\xff\xff\xff", 12));
    // The 12 bytes are the mark with padding, a code of 0 and a count of -1. The string is built
    // with its length given, since it would otherwise end at the first zero byte.
    EXPECT_EQ(nullptr, negative->argument<1>());
}

// Records which answer handler ran.
class AnswerRecorder : public IRepositoryResp::CallCompletionImp {
public:
    // Holds one name for each handler run, in the order they ran, so comparing the whole list also
    // shows handlers that should have stayed out.
    std::vector<std::string> ran;
    void addModuleResp(corvCDRMarshal::Owned<IVorErrorInfo>, corvCDRMarshal::Owned<ACE_CString>) override {
        ran.push_back("addModuleResp");
    }
    void removeModuleResp(corvCDRMarshal::Owned<IVorErrorInfo>) override { ran.push_back("removeModuleResp"); }
    void getModuleListResp(corvCDRMarshal::Owned<IVorErrorInfo>, corvCDRMarshal::Owned<RepositoryAppList>) override {
        ran.push_back("getModuleListResp");
    }
    void getModuleResp(corvCDRMarshal::Owned<IVorErrorInfo>, corvCDRMarshal::Owned<ACE_CString>,
                       corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<ACE_Message_Block>,
                       corvCDRMarshal::Owned<RepositoryAppList>) override {
        ran.push_back("getModuleResp");
    }
    void linkModuleApplicationResp(corvCDRMarshal::Owned<IVorErrorInfo>) override {
        ran.push_back("linkModuleApplicationResp");
    }
    void logonResp(corvCDRMarshal::Owned<IVorErrorInfo>, corvCDRMarshal::Owned<ACE_CString>,
                   corvCDRMarshal::Owned<ACE_CString>) override {
        ran.push_back("logonResp");
    }
    void getBAXVersionResp(corvCDRMarshal::Owned<IVorErrorInfo>, corvCDRMarshal::Owned<VorVersion>,
                           corvCDRMarshal::Owned<VorVersion>, ACE_CDR::Long) override {
        ran.push_back("getBAXVersionResp");
    }
};

TEST(RepositoryWireTest, AnUnknownMethodNameReachesNoHandler) {
    AnswerRecorder* recorder = new AnswerRecorder();
    // getModuleList_Call is a request of IRepository and not an answer, so its name matches none
    // of the recorder's handlers, although an answer with a similar name exists.
    recorder->complete(0, new IRepository::getModuleList_Call());
    const VorErrorInfo success(0, "", "", "", {});
    recorder->complete(0, new IRepositoryResp::removeModuleResp_Call(&success));
    // The second call proves that the recorder does receive answers. Without it, an empty list
    // could also mean that nothing is ever dispatched.
    EXPECT_EQ(std::vector<std::string>{"removeModuleResp"}, recorder->ran);
    recorder->destroy();
}

TEST(RepositoryWireTest, ARequiredArgumentThatIsMissingIsAssertedAndNothingIsSent) {
    testing_util::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    IRepositoryClient* sender = new IRepositoryClient(nullptr);
    const ACE_CString name("p"), file("p.zip");
    // The sender has no proxy either, so -1 instead of -9 shows that the arguments are checked
    // first.
    EXPECT_EQ(-1, sender->addModule(&name, &file, nullptr, 0));
    EXPECT_TRUE(log.contains("ERROR", "VOR_ASSERT: <moduleData != 0> failed"));
    // Everything given, but no proxy.
    ACE_Message_Block data(size_t(1));
    // The block has room for one byte but holds none. What the check asks for is a pointer that is
    // not null, not data.
    EXPECT_EQ(-9, sender->addModule(&name, &file, &data, 0));
    sender->destroy();
}

TEST(RepositoryAppListTest, AccessorsOutOfRange) {
    RepositoryAppList list;
    list.addEntry("1", "p", {"a"}, "/c", "p.zip", 10, 20, "u", false);
    // With one entry, -1 and 1 are the indexes just outside the valid range on either side.
    for (int32_t i : {-1, 1}) {
        SCOPED_TRACE(i);
        EXPECT_STREQ("", list.getVersion(i).c_str());
        EXPECT_STREQ("", list.getPackageName(i).c_str());
        EXPECT_STREQ("", list.getConsumerId(i).c_str());
        EXPECT_STREQ("", list.getUserName(i).c_str());
        EXPECT_STREQ("", list.getModuleName(i).c_str());
        EXPECT_EQ(0u, list.getSize(i));
        EXPECT_EQ(-1, list.getCreateTime(i));
        // An index out of range reads as removed, so code that skips removed entries also skips a
        // bad index. The creation time is -1 because 0 is a valid time.
        EXPECT_TRUE(list.isRemoved(i));
        EXPECT_STREQ("", list.getApplication(i, 0).c_str());
    }
    // The application index has its own range: entry 0 exists and has one application, so index 1
    // gives an empty text.
    EXPECT_STREQ("", list.getApplication(0, 1).c_str());
    EXPECT_STREQ("a", list.getApplication(0, 0).c_str());
}

TEST(RepositoryAppListTest, HasEntrySkipsRemovedEntriesFindVersionDoesNot) {
    RepositoryAppList list;
    list.addEntry("2", "p", {}, "/c", "p.zip", 1, 0, "u", true);
    list.addEntry("1", "p", {}, "/c", "p.zip", 1, 0, "u", false);
    EXPECT_FALSE(list.hasEntry("p", "2"));
    EXPECT_TRUE(list.hasEntry("p", "1"));
    // The removed entry with version "2" is the one reported, although "1" is still present. A
    // package that is not in the list gives "0" and not an empty text.
    EXPECT_STREQ("2", list.findVersion("p").c_str());
    EXPECT_STREQ("0", list.findVersion("q").c_str());
    // Replaces entry 0 in place, including its removed flag, so version "3" can be found at once
    // and the count does not grow.
    list.setEntry(0, "3", "p", {}, "/c", "p.zip", 1, 0, "u", false);
    EXPECT_TRUE(list.hasEntry("p", "3"));
    // Index 5 lies beyond the two entries. The call is ignored: it neither appends an entry nor
    // fills up the gap.
    list.setEntry(5, "9", "p", {}, "/c", "p.zip", 1, 0, "u", false);
    EXPECT_EQ(2, list.getCount());
}

TEST(RepositoryAppListTest, ColumnWidthsCountOnlyEntriesThatAreNotRemoved) {
    RepositoryAppList list;
    // An empty list still has a size width of 1, while the width for the creation time is 0.
    EXPECT_EQ(1u, list.getSizeWidth());
    EXPECT_EQ(0u, list.getCreateTimeWidth());
    list.addEntry("1", "pkg", {"app"}, "/c", "pkg.zip", 12345, 0, "user", false);
    list.addEntry("1", "a-much-longer-name", {"a-much-longer-app"}, "/c", "x", 999999999, 0, "u", true);
    // The widths are those of the first entry: 3 for "pkg" and "app", 5 for the digits of 12345.
    // Were the removed entry counted, its name would give 18 and its size 9.
    EXPECT_EQ(3u, list.getPackageNameWidth());
    EXPECT_EQ(3u, list.getApplicationWidth());
    EXPECT_EQ(5u, list.getSizeWidth());
    EXPECT_EQ(4u, list.getUserNameWidth());
    EXPECT_EQ(7u, list.getModuleNameWidth());
    EXPECT_EQ(2u, list.getConsumerIdWidth());
}

TEST(RepositoryAppListTest, PrintForm) {
    std::ostringstream empty;
    RepositoryAppList().print(empty);
    EXPECT_EQ("Total Packages =  '0'\n", empty.str());

    RepositoryAppList list;
    list.addEntry("1", "p", {}, "/c", "p.zip", 1, 0, "u", false);
    std::ostringstream one;
    // An entry without applications prints no line for them.
    list.print(one);
    char when[64];
    const time_t zero = 0;
    // The expected time is formatted here and not written out, because ctime_r uses the local time
    // zone. Its text ends in a line break, which is why the closing quote stands on a line of its
    // own.
    ctime_r(&zero, when);
    EXPECT_EQ(std::string("Total Packages =  '1'\n\tPackage     'p'\n \tModule      'p.zip'\n \tCreated at  '") + when +
                  "'\n",
              one.str());
}

}  // namespace
