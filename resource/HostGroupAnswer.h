#ifndef RESOURCE_HOSTGROUPANSWER_H
#define RESOURCE_HOSTGROUPANSWER_H

#include "solo/librud/rud.h"

#include <cstdlib>

// The records of one rud_gethostgroupinfo answer, freed with the answer as
// the library asks: the array and each record's texts with free().
class HostGroupAnswer {
public:
    HostGroupAnswer(rud_handle* handle, char** groups) {
        void* infos = nullptr;
        const int count = rud_gethostgroupinfo(handle, groups, &infos);
        records_ = static_cast<rud_hostgroupinfo*>(infos);
        count_ = records_ && count > 0 ? count : 0;
    }
    ~HostGroupAnswer() {
        for (int i = 0; i < count_; ++i) {
            std::free(records_[i].name);
            std::free(records_[i].hosts);
        }
        std::free(records_);
    }
    HostGroupAnswer(const HostGroupAnswer&) = delete;
    HostGroupAnswer& operator=(const HostGroupAnswer&) = delete;

    int count() const { return count_; }
    const rud_hostgroupinfo& operator[](int i) const { return records_[i]; }

private:
    rud_hostgroupinfo* records_ = nullptr;
    int count_ = 0;
};

#endif
