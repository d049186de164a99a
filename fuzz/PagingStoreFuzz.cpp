// A paging store's element file as the store reads it back: the blocks and
// their footers of a file that was damaged, cut short or written by someone
// else. The first 16 bytes are two message handles (little-endian) that
// recovery is given; the rest is the file. Recovery, reads and removals of
// those handles and of every one-block handle must answer an error, never
// crash.
#include "servers/ork/persistence/ConfigurationManager.h"
#include "fuzz/FuzzSupport.h"
#include "profile/ISwapImageManager.h"
#include "profile/PagingConfiguration.h"
#include "servers/ork/persistence/SwapImageManager.h"
#include "servers/ork/persistence/SwimCookie.h"
#include "testing/TestXml.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Ten blocks of 64 payload bytes (96 on disk) in one element.
constexpr uint32_t BLOCKS = 10;

std::string folder;

uint64_t handleAt(const uint8_t* data) {
    uint64_t handle = 0;
    for (int i = 7; i >= 0; --i) handle = handle << 8 | data[i];
    return handle;
}

Ref<ISwapImageManager> openStore() {
    PagingConfiguration settings = PagingConfiguration::getInstance("PagingTasksInput");
    TestXml xml("<Store path=\"" + folder + "\" blockSize=\"64\" diskSpace=\"" + std::to_string(64 * BLOCKS) +
                "\"/>");
    settings.parse(xml.root());
    ConfigurationManager configuration("PagingTasksInput", settings);
    configuration.setIoRetryDelay(0);
    configuration.setApplicationName("App1");
    configuration.setProfileGuid("G7");
    configuration.init();
    return createSwapImageManager("PagingTasksInput", configuration);
}

void drop(int32_t result) {
    if (result < 0) delete vor::takeLastError();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    const std::string path = fuzz::fileOf(nullptr, 0, "unused");
    folder = path.substr(0, path.rfind('/'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    std::vector<uint64_t> handles{handleAt(data), handleAt(data + 8)};
    try {
        Ref<ISwapImageManager> store = openStore();
        if (!store) return 0;
        // The store has made its element; the bytes replace it.
        std::string element = folder + "/App1.G7.task.input.paging.0.0";
        {
            std::ofstream file(element, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(data + 16), static_cast<std::streamsize>(size - 16));
        }
        for (uint32_t block = 0; block < BLOCKS; ++block)
            handles.push_back(swim::makeHandle(swim::makeCookie(0, block, false), 0));
        drop(store->recover(handles));
        for (uint64_t handle : handles) {
            ACE_Message_Block* message = nullptr;
            drop(store->read(handle, &message, "normal"));
            if (message) message->release();
        }
        drop(store->remove(handles[0]));
        store->cleanup(true);
    } catch (const VorException&) {
        delete vor::takeLastError();
    }
    return 0;
}
