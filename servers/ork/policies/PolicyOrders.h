#ifndef SERVERS_ORK_POLICYORDERS_H
#define SERVERS_ORK_POLICYORDERS_H

// The orders in which the policies' passes walk sessions and instance
// managers, for any schedule record with the usual fields. Each says
// whether a comes before b; the lists are sorted stably.
namespace policyorder {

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
