#ifndef SERVERS_ORK_FREETEPLIST_H
#define SERVERS_ORK_FREETEPLIST_H

#include "servers/ork/policies/PolicyOrders.h"

#include <cstddef>
#include <iterator>
#include <list>
#include <map>

// A policy's free instance managers in the order it binds them (front
// first) and gives them back (back first), with an index by the key that
// identifies an instance manager to the policy: asking whether one is free
// and taking one out find it without walking the list, which thousands of
// instance managers, each added or taken out in turn, made quadratic.
// Callers hold the policy's lock of its free list.
template <class Record, class Key, Key (*keyOf)(const Record&)>
class FreeTepList {
public:
    typedef typename std::list<Record>::const_iterator const_iterator;

    bool contains(const Key& key) const { return index_.count(key) != 0; }
    // Where policyorder::addFree puts it; a record whose key is already in
    // the list is not added (false).
    bool add(const Record& record, bool lastFreedFirst) {
        const Key key = keyOf(record);
        if (contains(key)) return false;
        policyorder::addFree(records_, record, lastFreedFirst);
        index_[key] = lastFreedFirst ? records_.begin() : std::prev(records_.end());
        return true;
    }
    // False when the key is not in the list.
    bool erase(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return false;
        records_.erase(found->second);
        index_.erase(found);
        return true;
    }
    const Record& front() const { return records_.front(); }
    const Record& back() const { return records_.back(); }
    void pop_front() {
        index_.erase(keyOf(records_.front()));
        records_.pop_front();
    }
    void pop_back() {
        index_.erase(keyOf(records_.back()));
        records_.pop_back();
    }
    // Every record, in order; the list is empty afterwards.
    std::list<Record> takeAll() {
        index_.clear();
        std::list<Record> all;
        all.swap(records_);
        return all;
    }
    void clear() {
        index_.clear();
        records_.clear();
    }
    // A stable sort; the index stays valid, as the records do not move.
    template <class Compare>
    void sort(Compare compare) {
        records_.sort(compare);
    }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

private:
    std::list<Record> records_;
    std::map<Key, typename std::list<Record>::iterator> index_;
};

#endif
