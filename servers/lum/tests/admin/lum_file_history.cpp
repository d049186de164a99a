// The director for tests that need a session or task history: its history
// queries are served from files in the folder named by LUM_TEST_HISTORY.
//   records        the rendered session records, one a line, read in order
//   task_records   the same for task queries ("FROM task")
//   queries        each query text the director makes a querier for, appended
// Without the variable it is the plain director.
#include "servers/ork/history/IHistoryQuerier.h"
#include "servers/lum/daemon/LumDaemon.h"
#include "servers/ork/history/Querier.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The records of the file, handed out in order; version 3 once any was read.
class FileQuerier : public IHistoryQuerier {
public:
    explicit FileQuerier(std::vector<std::string> records) : records_(std::move(records)) {}
    int32_t getMaxVorUInt(const ACE_CString&, uint32_t& value) override {
        value = 0;
        return 0;
    }
    int32_t getNextQueryResults(int32_t maxCount, ACE_CString& text, int32_t& count) override {
        for (; next_ < records_.size() && (maxCount < 1 || count < maxCount); ++next_, ++count)
            text += records_[next_].c_str();
        if (next_ > 0) version_ = 3;
        return 0;
    }
    int32_t getProtocolVersion() override { return version_; }

private:
    std::vector<std::string> records_;
    size_t next_ = 0;
    int32_t version_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("LUM_TEST_HISTORY");
    if (folder && *folder) {
        const std::string base(folder);
        setHistoryQuerierMaker([base](const Ref<IHistoryConfig>&, const ACE_CString& query) {
            std::ofstream(base + "/queries", std::ios::app) << query.c_str() << "\n";
            std::vector<std::string> records;
            const bool tasks = std::string(query.c_str()).find(" FROM task ") != std::string::npos;
            std::ifstream in(base + (tasks ? "/task_records" : "/records"));
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) records.push_back(line);
            return new FileQuerier(std::move(records));
        });
    }
    VorGenericDaemon::setInstance(new LumDaemon());
    return VorGenericDaemon::processMain(argc, argv);
}
