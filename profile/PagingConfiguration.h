#ifndef PROFILE_PAGINGCONFIGURATION_H
#define PROFILE_PAGINGCONFIGURATION_H

#include <ace/SString.h>

// The settings of one paging or journaling store as the application profile
// holds them. The profile hands out copies; each user works on its own.
class PagingConfiguration {
public:
    PagingConfiguration() = default;
    PagingConfiguration(const PagingConfiguration&) = default;
    PagingConfiguration& operator=(const PagingConfiguration&) = default;
    virtual ~PagingConfiguration() = default;

    // The directory that holds the store's files.
    const ACE_CString& getPath() const { return path_; }
    void setPath(const ACE_CString& path) { path_ = path; }

private:
    ACE_CString path_;
};

#endif
