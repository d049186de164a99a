#ifndef SERVERS_ORK_TEPCONN_TEPLOGLEVELBOOK_H
#define SERVERS_ORK_TEPCONN_TEPLOGLEVELBOOK_H

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>

// The logger levels the director set for each application's instance
// managers, remembered so that an instance manager that registers later is
// given them too. Safe to use from several threads.
class TepLogLevelBook {
public:
    // Logger name -> level, ordered by the name.
    typedef std::map<ACE_CString, int32_t> Levels;

    TepLogLevelBook() = default;
    TepLogLevelBook(const TepLogLevelBook&) = delete;
    TepLogLevelBook& operator=(const TepLogLevelBook&) = delete;

    void remember(const ACE_CString& application, const ACE_CString& loggerName, int32_t level);
    // Replaces the table with a copy of the application's levels; leaves it
    // alone when the application has none.
    void levelsOf(const ACE_CString& application, Levels& levels) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::map<ACE_CString, Levels> m_levels;
};

#endif
