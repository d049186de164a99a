// Journal records as recovery reads them back from the journal store: a
// task's record and the id generator's record. The first byte chooses the
// record, the second where its bytes are split over two blocks (a record
// read from the store may come in pieces); the rest is the record.
#include "FuzzSupport.h"
#include "OrkTask.h"
#include "UID.h"
#include "VorException.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool taskRecord = data[0] % 2 == 0;
    const size_t length = size - 2;
    const size_t split = std::min<size_t>(data[1], length);
    // Each piece in a block of exactly its size, so a read past it is caught.
    ACE_Message_Block first(split), second(length - split);
    first.copy(reinterpret_cast<const char*>(data + 2), split);
    second.copy(reinterpret_cast<const char*>(data + 2 + split), length - split);
    if (length > split) first.cont(&second);
    if (taskRecord) {
        Ref<Task> task(new Task(int64_t(7)));
        TaskJournalCounters counters{};
        if (task->deserialize(&first, counters) < 0) delete vor::takeLastError();
        // What recovery asks of a rebuilt task.
        TaskInfoList records;
        task->getTaskInfo(nullptr, records);
        task->getInputHandle();
        task->getOutputHandle();
    } else {
        UID generator(1);
        generator.deserialize(&first);
        generator.getId();
    }
    first.cont(nullptr);
    return 0;
}
