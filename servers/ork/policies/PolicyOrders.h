#ifndef SERVERS_ORK_POLICYORDERS_H
#define SERVERS_ORK_POLICYORDERS_H

// The orders in which the policies' passes walk sessions and instance
// managers, for any schedule record with the usual fields. Each comparison
// says whether a comes before b; the lists are sorted stably.
namespace policyorder {

// A freed instance manager joins the free list, whose front is bound first
// and whose back is given back first: at the back, so that the one free
// longest is bound first, or, with lastFreedFirst, at the front, so that the
// one freed last is (its service and caches still warm) and the coldest
// goes back.
template <class FreeList, class TepInfo>
void addFree(FreeList& free, const TepInfo& record, bool lastFreedFirst) {
    if (lastFreedFirst)
        free.push_front(record);
    else
        free.push_back(record);
}

// The largest unserved fraction of a share first, then the higher
// priority, then the lower session id.
template <class SessionInfo>
bool compareShare(const SessionInfo& a, const SessionInfo& b) {
    const float left = a.m_share - static_cast<float>(a.m_eligibleTeps);
    const float right = b.m_share - static_cast<float>(b.m_eligibleTeps);
    if (left != right) return left > right;
    if (a.m_priority != b.m_priority) return a.m_priority > b.m_priority;
    return a.m_ssn->getId() < b.m_ssn->getId();
}

// The higher priority first, then the lower session id.
template <class SessionInfo>
bool comparePriority(const SessionInfo& a, const SessionInfo& b) {
    if (a.m_priority != b.m_priority) return a.m_priority > b.m_priority;
    return a.m_ssn->getId() < b.m_ssn->getId();
}

// The faster instance manager first.
template <class TepInfo>
bool compareCpuFactor(const TepInfo& a, const TepInfo& b) {
    return a.m_cpuFactor > b.m_cpuFactor;
}

}  // namespace policyorder

#endif
