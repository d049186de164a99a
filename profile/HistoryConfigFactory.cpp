#include "profile/HistoryConfigFactory.h"

#include <atomic>

namespace {
std::atomic<vor::HistoryConfigMaker> installedMaker{nullptr};
}  // namespace

namespace vor {

void setHistoryConfigMaker(HistoryConfigMaker maker) { installedMaker.store(maker); }

Ref<IHistoryConfig> createHistoryConfig() {
    HistoryConfigMaker maker = installedMaker.load();
    return Ref<IHistoryConfig>(maker ? maker() : nullptr);
}

}  // namespace vor
