#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/AppErrorAttributes.h"
#include "SDK/base/core/BaseErrorInfo.h"
#include "SDK/base/core/ExceptionMarshal.h"
#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include "testing/ByteText.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <memory>

using kelo::IException;
using kelo::InterfaceSmartPtr;

namespace {

struct BlockRelease {
    void operator()(ACE_Message_Block* block) const {
        if (block) block->release();
    }
};
typedef std::unique_ptr<ACE_Message_Block, BlockRelease> Block;

InterfaceSmartPtr<IException> applicationError() {
    InterfaceSmartPtr<IException> error;
    EXPECT_EQ(0, kelo::BaseErrorInfo::createInstance(kelo::IID_IException, reinterpret_cast<void**>(&error)));
    const int32_t appCode = 5;
    const bool attached = true;
    const bool debugAction = false;
    error->setCode(static_cast<int32_t>(0x86004E70));
    error->setDescription("d");
    error->setSource("s");
    error->setAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &attached);
    error->setAttribute(kelo::ATTR_APP_ERROR_CODE, &appCode);
    error->setAttribute(kelo::ATTR_APP_ERROR_MSG, "m");
    error->setAttribute(kelo::ATTR_APP_ERROR_TYPE, "t");
    error->setAttribute(kelo::ATTR_APPLY_DEBUG_ACTION, &debugAction);
    return error;
}

std::string bytesOf(const ACE_Message_Block& block) { return testing_util::bytesOf(&block); }

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

Block blockOf(const std::string& bytes) {
    Block block(new ACE_Message_Block(bytes.size() + 1));
    block->copy(bytes.data(), bytes.size());
    return block;
}

struct AppAttributes {
    bool attached = false;
    bool debugAction = false;
    int32_t code = 0;
    std::string msg;
    std::string type;
};

AppAttributes attributesOf(IException* error) {
    AppAttributes seen;
    const char* msg = nullptr;
    const char* type = nullptr;
    error->getAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &seen.attached);
    error->getAttribute(kelo::ATTR_APPLY_DEBUG_ACTION, &seen.debugAction);
    error->getAttribute(kelo::ATTR_APP_ERROR_CODE, &seen.code);
    error->getAttribute(kelo::ATTR_APP_ERROR_MSG, &msg);
    error->getAttribute(kelo::ATTR_APP_ERROR_TYPE, &type);
    seen.msg = msg ? msg : "";
    seen.type = type ? type : "";
    return seen;
}

const std::string TAG = "KeloBaseErrorInfo::IException";

// The byte form of the application error above, field by field.
std::string expectedBytes() {
    return fromHex("01000000" "1e000000") + TAG +
           fromHex("00" "0000" "704e0086" "02000000" "6400" "0000" "02000000" "7300" "0100"
                                 "05000000" "02000000" "6d00" "0000" "02000000" "7400");
}

TEST(ExceptionFormTest, ByteFormIsExactAndReadsBack) {
    InterfaceSmartPtr<IException> error = applicationError();
    ACE_Message_Block* raw = nullptr;
    ASSERT_EQ(0, kelo::ikeloMarshalException(error.get(), &raw));
    Block block(raw);
    EXPECT_EQ(86u, block->size());
    ASSERT_EQ(78u, block->length());
    EXPECT_EQ(testing_util::hexOf(expectedBytes()), testing_util::hexOf(bytesOf(*block)));

    InterfaceSmartPtr<IException> decoded;
    ASSERT_EQ(0, kelo::ikeloUnmarshalException(block.get(), &decoded));
    kelo_test::ErrorView seen = kelo_test::view(decoded.get());
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), seen.code);
    EXPECT_EQ("d", seen.description);
    EXPECT_EQ("s", seen.source);
    AppAttributes attributes = attributesOf(decoded.get());
    EXPECT_TRUE(attributes.attached);
    EXPECT_EQ(5, attributes.code);
    EXPECT_EQ("m", attributes.msg);
    EXPECT_EQ("t", attributes.type);
    EXPECT_TRUE(attributes.debugAction);  // not carried
}

TEST(ExceptionFormTest, AnyNonZeroAttachedFlagReadsAsTrue) {
    std::string bytes = expectedBytes();
    bytes[58] = 7;  // the attached flag's short
    InterfaceSmartPtr<IException> decoded;
    ASSERT_EQ(0, kelo::ikeloUnmarshalException(blockOf(bytes).get(), &decoded));
    EXPECT_TRUE(attributesOf(decoded.get()).attached);
}

TEST(ExceptionFormTest, UnknownTagIsReportedAndReadingGoesOn) {
    std::string bytes = expectedBytes();
    bytes[8] = 'X';
    testing_util::LogCollector log("api.base");
    InterfaceSmartPtr<IException> decoded;
    ASSERT_EQ(0, kelo::ikeloUnmarshalException(blockOf(bytes).get(), &decoded));
    EXPECT_EQ("d", kelo_test::view(decoded.get()).description);
    EXPECT_TRUE(log.contains("ERROR", "type tag"));
}

// A block from another process may be cut short or lie about its lengths:
// each such block fails with a result and no object.
TEST(ExceptionFormTest, ShortOrMalformedBlocksFail) {
    const std::string good = expectedBytes();
    std::vector<std::pair<std::string, std::string>> cases;
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(20), size_t(40), size_t(60), size_t(77)})
        cases.emplace_back("cut at " + std::to_string(length), good.substr(0, length));
    std::string hugeTag = good;
    hugeTag.replace(4, 4, fromHex("ffffff7f"));
    cases.emplace_back("tag length past the end", hugeTag);
    std::string noNul = good;
    noNul[48] = 'x';
    noNul[49] = 'y';
    cases.emplace_back("description without its terminating zero", noNul);
    std::string longDescription = good;
    longDescription.replace(44, 4, fromHex("00010000"));
    cases.emplace_back("description longer than the block", longDescription);

    for (const auto& c : cases) {
        InterfaceSmartPtr<IException> decoded;
        const int32_t result = kelo::ikeloUnmarshalException(blockOf(c.second).get(), &decoded);
        EXPECT_LT(result, 0) << c.first;
        EXPECT_FALSE(decoded) << c.first;
        EXPECT_EQ(result, kelo_test::takeLastException().code) << c.first;
    }
}

TEST(ExceptionFormTest, NullArgumentsAreReportedAndRefused) {
    testing_util::LogCollector log("api.base");
    InterfaceSmartPtr<IException> error = applicationError();
    ACE_Message_Block* block = nullptr;
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloMarshalException(nullptr, &block));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloMarshalException(error.get(), nullptr));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloUnmarshalException(nullptr, &error));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloUnmarshalException(blockOf("x").get(), nullptr));
    EXPECT_EQ(4u, log.messagesAt("ERROR").size());
    kelo_test::takeLastException();
}

TEST(ExceptionFormTest, RecordWithoutDataBecomesAFreshExceptionWithTheCatalogueText) {
    VorErrorInfo record(static_cast<int32_t>(0x86004EA3), "Here.cpp:3", "", "", vor::ArgList{"u://", "why"});
    record.setFlag(false);
    InterfaceSmartPtr<IException> translated;
    ASSERT_EQ(0, kelo::ikeloTranslateException(&record, &translated));
    kelo_test::ErrorView seen = kelo_test::view(translated.get());
    EXPECT_EQ(static_cast<int32_t>(0x86004EA3), seen.code);
    EXPECT_EQ("Invalid cluster URL specified. u://: why", seen.description);
    EXPECT_EQ("Here.cpp:3", seen.source);
    AppAttributes attributes = attributesOf(translated.get());
    EXPECT_FALSE(attributes.debugAction);
    EXPECT_FALSE(attributes.attached);
}

TEST(ExceptionFormTest, ApplicationErrorTravelsThroughARecord) {
    InterfaceSmartPtr<IException> error = applicationError();
    IVorErrorInfo* raw = nullptr;
    ASSERT_EQ(0, kelo::ikeloTranslateException(error.get(), &raw));
    std::unique_ptr<IVorErrorInfo> record(raw);
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), record->getCode());
    EXPECT_STREQ("s", record->getLocation().c_str());
    EXPECT_STREQ("IException", record->getDetail().c_str());
    EXPECT_STREQ("", record->getName().c_str());
    ASSERT_EQ(1u, record->getArguments().size());
    EXPECT_STREQ("d", record->getArguments()[0].c_str());
    EXPECT_STREQ("m", record->getMessage().c_str());
    EXPECT_FALSE(record->getFlag());
    ASSERT_NE(nullptr, record->getData());
    EXPECT_EQ(testing_util::hexOf(expectedBytes()), testing_util::hexOf(bytesOf(*record->getData())));

    // Back again: the application attributes from the block; code, text,
    // source and debug action from the record.
    InterfaceSmartPtr<IException> back;
    ASSERT_EQ(0, kelo::ikeloTranslateException(record.get(), &back));
    kelo_test::ErrorView seen = kelo_test::view(back.get());
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), seen.code);
    EXPECT_EQ("s", seen.source);
    AppAttributes attributes = attributesOf(back.get());
    EXPECT_TRUE(attributes.attached);
    EXPECT_EQ(5, attributes.code);
    EXPECT_EQ("m", attributes.msg);
    EXPECT_EQ("t", attributes.type);
    EXPECT_FALSE(attributes.debugAction);
}

TEST(ExceptionFormTest, WithoutApplicationErrorTheDescriptionIsTheMessage) {
    InterfaceSmartPtr<IException> error;
    kelo::BaseErrorInfo::createInstance(kelo::IID_IException, reinterpret_cast<void**>(&error));
    error->setDescription("plain");
    IVorErrorInfo* raw = nullptr;
    ASSERT_EQ(0, kelo::ikeloTranslateException(error.get(), &raw));
    std::unique_ptr<IVorErrorInfo> record(raw);
    EXPECT_STREQ("plain", record->getMessage().c_str());
    EXPECT_EQ(nullptr, record->getData());
    EXPECT_TRUE(record->getFlag());
}

TEST(ExceptionFormTest, TranslationFailuresAreReportedAndKeepNothing) {
    testing_util::LogCollector log("api.base");
    IVorErrorInfo* record = nullptr;
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, kelo::ikeloTranslateException(static_cast<IException*>(nullptr), &record));
    VorErrorInfo withBadData(-1, "x", "", "", vor::ArgList());
    Block bad = blockOf(std::string("\x01\x00", 2));
    withBadData.setData(bad.get());
    InterfaceSmartPtr<IException> translated;
    EXPECT_LT(kelo::ikeloTranslateException(&withBadData, &translated), 0);
    EXPECT_FALSE(translated);
    EXPECT_EQ(0, kelo_test::takeLastException().code);
    EXPECT_EQ(2u, log.messagesAt("ERROR").size());
}

}  // namespace
