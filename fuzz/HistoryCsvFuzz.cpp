// A history table's CSV file, as the session manager's history queries read
// the files it wrote (and any a user left or damaged in the folder).
#include "servers/ork/history/CsvRecordRetriever.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::fileOf(data, size, "app_Task.kelodb");
    const std::string folder = path.substr(0, path.rfind('/'));
    CsvRecordRetriever records(folder, "app", "Task", ',');
    HistoryFields record;
    for (int i = 0; i < 100000 && records.getNextRecord(record) && !record.empty(); ++i) {
    }
    return 0;
}
