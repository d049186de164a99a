// Peer input must never crash a process: every reader is fed truncated and
// randomly corrupted encodings and must fail cleanly, freeing what it read.
// Run under a memory checker to see reads past the input and leaks.
#include "messaging/wire/VorTypes.h"

#include "messaging/tests/CdrTestUtil.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using cdr_test::blockOf;
using cdr_test::bytesOf;
using cdr_test::Input;
using cdr_test::newOutput;

VorErrorInfo* sampleError() {
    VorErrorInfo* error = new VorErrorInfo(-3, "f.cpp:9", "d", "n", vor::ArgList{"a", "bb", ""});
    ACE_Message_Block* data = blockOf("payload");
    error->setData(data);
    data->release();
    error->setMessage("msg");
    return error;
}

// One reader: its valid sample, and a read that frees whatever it produced.
// A read returns whether it succeeded; on failure it checks that an
// all-or-nothing reader left nothing behind.
struct Reader {
    std::string name;
    std::string sample;
    std::function<bool(ACE_InputCDR&)> read;
};

template <class T, class Free>
std::function<bool(ACE_InputCDR&)> reading(Free free, bool keepsPartOnFailure = false) {
    return [free, keepsPartOnFailure](ACE_InputCDR& in) {
        T* value = nullptr;
        bool ok = in >> value;
        if (!ok && !keepsPartOnFailure) {
            EXPECT_EQ(nullptr, value);
        }
        free(value);
        return ok;
    };
}

std::vector<Reader> readers() {
    std::vector<Reader> all;
    auto sample = [](auto write) {
        auto out = newOutput();
        write(*out);
        return bytesOf(*out);
    };

    std::unique_ptr<VorErrorInfo> error(sampleError());
    all.push_back({"error", sample([&](ACE_OutputCDR& o) { o << static_cast<const IVorErrorInfo*>(error.get()); }),
                   reading<IVorErrorInfo>([](IVorErrorInfo* e) { delete e; })});

    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> block(blockOf("some bytes"),
                                                                            [](ACE_Message_Block* b) { b->release(); });
    const std::string blockBytes = sample([&](ACE_OutputCDR& o) { o << *block; });
    all.push_back({"block", blockBytes, reading<ACE_Message_Block>([](ACE_Message_Block* b) {
                       if (b) b->release();
                   })});
    all.push_back({"sync block", blockBytes, [](ACE_InputCDR& in) {
                       ACE_Message_Block* b = nullptr;
                       bool ok = readSyncBlock(in, b);
                       if (!ok) {
                           EXPECT_EQ(nullptr, b);
                       }
                       if (b) b->release();
                       return ok;
                   }});

    VorActionsInfo decision(SI_RESTART_SERVICE, WORKLOAD_RETRY, METHOD_INVOKE, 4);
    all.push_back({"decision", sample([&](ACE_OutputCDR& o) { o << &decision; }),
                   reading<VorActionsInfo>([](VorActionsInfo* d) { delete d; })});

    VorVersion version(4, 0, 0, "product");
    all.push_back({"version", sample([&](ACE_OutputCDR& o) { o << version; }),
                   reading<VorVersion>([](VorVersion* v) { delete v; }, true)});

    TaskInputVector inputs;
    for (uint32_t id : {1u, 2u}) {
        inputs.push_back(new TaskInput());
        inputs.back()->taskId = id;
        inputs.back()->data = blockOf("input data");
    }
    all.push_back({"task inputs", sample([&](ACE_OutputCDR& o) { o << static_cast<const TaskInputVector*>(&inputs); }),
                   reading<TaskInputVector>(deleteTaskInputs)});
    for (TaskInput* input : inputs) delete input;

    TaskOutputVector outputs;
    for (uint32_t id : {1u, 2u}) {
        outputs.push_back(new TaskOutputItem());
        outputs.back()->taskId = id;
        outputs.back()->runtime = "5ms";
        outputs.back()->data = blockOf("output");
        outputs.back()->error = sampleError();
    }
    all.push_back({"task outputs",
                   sample([&](ACE_OutputCDR& o) { o << static_cast<const TaskOutputVector*>(&outputs); }),
                   reading<TaskOutputVector>(deleteTaskOutputItems, true)});
    for (TaskOutputItem* output : outputs) delete output;

    AllocResultVector results;
    for (int i = 0; i < 2; ++i) {
        results.push_back(new AllocResult());
        results.back()->serviceName = new ACE_CString("name");
        results.back()->info = new ACE_CString("info");
        results.back()->error = sampleError();
    }
    all.push_back({"alloc results",
                   sample([&](ACE_OutputCDR& o) { o << static_cast<const AllocResultVector*>(&results); }),
                   reading<AllocResultVector>(deleteAllocResults)});
    for (AllocResult* result : results) delete result;

    TextPairVector pairs;
    pairs.push_back(new TextPair{"key", "value"});
    pairs.push_back(new TextPair{"", "x"});
    all.push_back({"text pairs", sample([&](ACE_OutputCDR& o) { o << static_cast<const TextPairVector*>(&pairs); }),
                   reading<TextPairVector>(deleteTextPairs)});
    for (TextPair* pair : pairs) delete pair;

    TextList texts;
    texts.push_back(new ACE_CString("alpha"));
    texts.push_back(new ACE_CString("beta"));
    all.push_back({"text list", sample([&](ACE_OutputCDR& o) { o << static_cast<const TextList*>(&texts); }),
                   reading<TextList>(deleteTextList, true)});
    for (ACE_CString* text : texts) delete text;

    TaskIdList ids;
    ids.assign({5u, 6u, 7u});
    all.push_back({"task ids", sample([&](ACE_OutputCDR& o) { o << static_cast<const TaskIdList*>(&ids); }),
                   reading<TaskIdList>([](TaskIdList* l) { delete l; })});

    TextTriple triple{"one", "two", "three"};
    all.push_back({"text triple", sample([&](ACE_OutputCDR& o) { o << static_cast<const TextTriple*>(&triple); }),
                   reading<TextTriple>(deleteTextTriple)});

    all.push_back({"optional text", sample([](ACE_OutputCDR& o) { writeOptionalText(o, nullptr); o << ACE_CString("t"); }),
                   [](ACE_InputCDR& in) {
                       ACE_CString* first = nullptr;
                       ACE_CString* second = nullptr;
                       bool ok = readOptionalText(in, first) && readOptionalText(in, second);
                       delete first;
                       delete second;
                       return ok;
                   }});
    return all;
}

// Random corruption: bytes overwritten, 32-bit words replaced by telling
// values (zero, one, huge, negative), the end cut off.
std::string corrupt(const std::string& sample, std::mt19937& random) {
    static const uint32_t words[] = {0, 1, 2, 3, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe, 0x10000, 64};
    std::string bytes = sample;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        switch (random() % 3) {
        case 0:
            bytes[random() % bytes.size()] = static_cast<char>(random());
            break;
        case 1:
            if (bytes.size() >= 4) {
                const size_t at = (random() % (bytes.size() / 4)) * 4;
                const uint32_t word = words[random() % (sizeof words / sizeof words[0])];
                bytes.replace(at, 4, reinterpret_cast<const char*>(&word), 4);
            }
            break;
        default:
            bytes.resize(random() % bytes.size());
            break;
        }
    }
    return bytes;
}

class WireFuzzTest : public ::testing::Test {
protected:
    // The readers log what they reject; the test is about not crashing.
    void SetUp() override {
        root = log4cxx::Logger::getRootLogger();
        level = root->getLevel();
        root->setLevel(log4cxx::Level::getOff());
    }
    void TearDown() override { root->setLevel(level); }
    log4cxx::LoggerPtr root;
    log4cxx::LevelPtr level;
};

TEST_F(WireFuzzTest, EveryTruncationFails) {
    for (const Reader& reader : readers()) {
        {
            Input in(reader.sample);
            EXPECT_TRUE(reader.read(*in)) << reader.name;
            EXPECT_EQ(0u, in->length()) << reader.name;
        }
        for (size_t length = 0; length < reader.sample.size(); ++length) {
            Input in(reader.sample.substr(0, length));
            EXPECT_FALSE(reader.read(*in)) << reader.name << " cut to " << length;
        }
    }
}

TEST_F(WireFuzzTest, CorruptedInputFailsCleanly) {
    std::mt19937 random(20108);
    for (const Reader& reader : readers()) {
        for (int round = 0; round < 3000; ++round) {
            Input in(corrupt(reader.sample, random));
            reader.read(*in);
        }
    }
}

TEST_F(WireFuzzTest, CorruptedErrorBlocksGiveNullOrAnError) {
    std::unique_ptr<VorErrorInfo> error(sampleError());
    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> block(
        writeErrorBlock(error.get()), [](ACE_Message_Block* b) { b->release(); });
    ASSERT_NE(nullptr, block);
    const std::string sample(block->rd_ptr(), block->length());
    std::mt19937 random(20109);
    for (int round = 0; round < 3000; ++round) {
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> corrupted(
            blockOf(corrupt(sample, random)), [](ACE_Message_Block* b) { b->release(); });
        delete readErrorBlock(corrupted.get());
    }
    for (size_t length = 1; length < sample.size(); ++length) {
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> cut(
            blockOf(sample.substr(0, length)), [](ACE_Message_Block* b) { b->release(); });
        EXPECT_EQ(nullptr, readErrorBlock(cut.get())) << length;
    }
}

}  // namespace
