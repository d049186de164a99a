// Journal records as recovery reads them back from the journal store: a
// task's record and the id generator's record. The first byte chooses the
// record, the second where its bytes are split over two blocks (a record
// read from the store may come in pieces); the rest is the record.
#include "fuzz/FuzzSupport.h"
#include "servers/ork/sessions/OrkTask.h"
#include "servers/ork/sessions/UID.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool taskRecord = data[0] % 2 == 0;
    fuzz::TwoBlocks record(data + 2, size - 2, data[1]);
    ACE_Message_Block& first = record.first;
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
    return 0;
}
