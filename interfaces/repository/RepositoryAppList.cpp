#include "interfaces/repository/RepositoryAppList.h"

#include "common/wire/CdrInput.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <time.h>

namespace {

// Every one of an entry's nine fields takes at least four bytes on the wire.
const size_t ENTRY_MIN_BYTES = 9 * 4;

template <class T>
T at(const std::vector<T>& column, int32_t i, const T& otherwise) {
    return i >= 0 && static_cast<size_t>(i) < column.size() ? column[i] : otherwise;
}

// The C library's ctime text of a time, line feed included.
std::string ctimeText(int32_t seconds) {
    char text[64] = {0};
    const time_t value = seconds;
    if (ctime_r(&value, text) == nullptr) return std::string();
    return text;
}

}  // namespace

void RepositoryAppList::addEntry(const ACE_CString& version, const ACE_CString& packageName, const Names& applications,
                                 const ACE_CString& consumerId, const ACE_CString& moduleFileName, uint32_t size,
                                 int32_t createTime, const ACE_CString& userName, bool removed) {
    ++count_;
    appendVersion(version);
    appendPackageName(packageName);
    beginApplications();
    for (const ACE_CString& application : applications) appendApplication(application);
    appendConsumerId(consumerId);
    appendUserName(userName);
    appendModuleName(moduleFileName);
    appendSize(size);
    appendCreateTime(createTime);
    appendRemoved(removed);
}

void RepositoryAppList::setEntry(int32_t i, const ACE_CString& version, const ACE_CString& packageName,
                                 const Names& applications, const ACE_CString& consumerId,
                                 const ACE_CString& moduleFileName, uint32_t size, int32_t createTime,
                                 const ACE_CString& userName, bool removed) {
    // A list read with fewer entries than its count has no slot to replace.
    if (!inRange(i) || static_cast<size_t>(i) >= removed_.size()) return;
    versions_[i] = version;
    packageNames_[i] = packageName;
    applications_[i] = applications;
    consumerIds_[i] = consumerId;
    moduleNames_[i] = moduleFileName;
    sizes_[i] = size;
    createTimes_[i] = createTime;
    userNames_[i] = userName;
    removed_[i] = removed;
}

template <class T>
void RepositoryAppList::appendTo(std::vector<T>& column, const T& value) {
    if (column.size() < static_cast<size_t>(std::max(count_, 0))) column.push_back(value);
}

void RepositoryAppList::appendVersion(const ACE_CString& value) { appendTo(versions_, value); }
void RepositoryAppList::appendPackageName(const ACE_CString& value) { appendTo(packageNames_, value); }
void RepositoryAppList::beginApplications() { appendTo(applications_, Names()); }
void RepositoryAppList::appendApplication(const ACE_CString& value) {
    if (!applications_.empty()) applications_.back().push_back(value);
}
void RepositoryAppList::appendConsumerId(const ACE_CString& value) { appendTo(consumerIds_, value); }
void RepositoryAppList::appendUserName(const ACE_CString& value) { appendTo(userNames_, value); }
void RepositoryAppList::appendModuleName(const ACE_CString& value) { appendTo(moduleNames_, value); }
void RepositoryAppList::appendSize(uint32_t value) { appendTo(sizes_, value); }
void RepositoryAppList::appendCreateTime(int32_t value) { appendTo(createTimes_, value); }
void RepositoryAppList::appendRemoved(bool value) {
    if (removed_.size() < static_cast<size_t>(std::max(count_, 0))) removed_.push_back(value);
}

ACE_CString RepositoryAppList::getVersion(int32_t i) const { return inRange(i) ? at(versions_, i, ACE_CString()) : ""; }
ACE_CString RepositoryAppList::getPackageName(int32_t i) const {
    return inRange(i) ? at(packageNames_, i, ACE_CString()) : "";
}
ACE_CString RepositoryAppList::getConsumerId(int32_t i) const {
    return inRange(i) ? at(consumerIds_, i, ACE_CString()) : "";
}
ACE_CString RepositoryAppList::getUserName(int32_t i) const {
    return inRange(i) ? at(userNames_, i, ACE_CString()) : "";
}
ACE_CString RepositoryAppList::getModuleName(int32_t i) const {
    return inRange(i) ? at(moduleNames_, i, ACE_CString()) : "";
}

int32_t RepositoryAppList::getApplicationCount(int32_t i) const {
    return inRange(i) ? static_cast<int32_t>(at(applications_, i, Names()).size()) : 0;
}

ACE_CString RepositoryAppList::getApplication(int32_t i, int32_t j) const {
    if (!inRange(i) || static_cast<size_t>(i) >= applications_.size()) return "";
    const Names& names = applications_[i];
    return j >= 0 && static_cast<size_t>(j) < names.size() ? names[j] : ACE_CString();
}

uint32_t RepositoryAppList::getSize(int32_t i) const { return inRange(i) ? at(sizes_, i, 0u) : 0; }
int32_t RepositoryAppList::getCreateTime(int32_t i) const { return inRange(i) ? at(createTimes_, i, -1) : -1; }

bool RepositoryAppList::isRemoved(int32_t i) const {
    return !inRange(i) || static_cast<size_t>(i) >= removed_.size() || removed_[i];
}

bool RepositoryAppList::hasEntry(const ACE_CString& packageName, const ACE_CString& version) const {
    for (int32_t i = 0; i < count_; ++i)
        if (!isRemoved(i) && getPackageName(i) == packageName && getVersion(i) == version) return true;
    return false;
}

ACE_CString RepositoryAppList::findVersion(const ACE_CString& packageName) const {
    for (int32_t i = 0; i < count_; ++i)
        if (getPackageName(i) == packageName) return getVersion(i);
    return "0";
}

template <class Field>
size_t RepositoryAppList::widest(Field field) const {
    size_t width = 0;
    for (int32_t i = 0; i < count_; ++i)
        if (!isRemoved(i)) width = std::max(width, field(i));
    return width;
}

size_t RepositoryAppList::getConsumerIdWidth() const {
    return widest([this](int32_t i) { return getConsumerId(i).length(); });
}
size_t RepositoryAppList::getUserNameWidth() const {
    return widest([this](int32_t i) { return getUserName(i).length(); });
}
size_t RepositoryAppList::getPackageNameWidth() const {
    return widest([this](int32_t i) { return getPackageName(i).length(); });
}
size_t RepositoryAppList::getModuleNameWidth() const {
    return widest([this](int32_t i) { return getModuleName(i).length(); });
}
size_t RepositoryAppList::getApplicationWidth() const {
    return widest([this](int32_t i) {
        size_t width = 0;
        for (int32_t j = 0; j < getApplicationCount(i); ++j) width = std::max(width, getApplication(i, j).length());
        return width;
    });
}
size_t RepositoryAppList::getSizeWidth() const {
    const uint32_t largest = static_cast<uint32_t>(widest([this](int32_t i) { return size_t(getSize(i)); }));
    return std::to_string(largest).size();
}
size_t RepositoryAppList::getCreateTimeWidth() const {
    return count_ > 0 ? ctimeText(getCreateTime(0)).size() : 0;
}

void RepositoryAppList::print(std::ostream& out) const {
    out << "Total Packages =  '" << count_ << "'" << std::endl;
    for (int32_t i = 0; i < count_; ++i) {
        out << "\tPackage     '" << getPackageName(i).c_str() << "'\n "
            << "\tModule      '" << getModuleName(i).c_str() << "'\n "
            << "\tCreated at  '" << ctimeText(getCreateTime(i)) << "'" << std::endl;
    }
}

bool operator<<(ACE_OutputCDR& out, const RepositoryAppList* list) {
    if (list == nullptr) return false;
    const int32_t count = list->getCount();
    if (!out.write_long(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t applications = list->getApplicationCount(i);
        bool good = out.write_string(list->getVersion(i)) && out.write_string(list->getPackageName(i)) &&
                    out.write_long(applications);
        for (int32_t j = 0; good && j < applications; ++j) good = out.write_string(list->getApplication(i, j));
        good = good && out.write_string(list->getConsumerId(i)) && out.write_string(list->getUserName(i)) &&
               out.write_string(list->getModuleName(i)) && out.write_ulong(list->getSize(i)) &&
               out.write_ulong(static_cast<ACE_CDR::ULong>(list->getCreateTime(i))) &&
               out.write_ulong(list->isRemoved(i) ? 1 : 0);
        if (!good) return false;
    }
    return out.good_bit();
}

namespace {

bool readEntry(ACE_InputCDR& in, RepositoryAppList& list) {
    ACE_CString text;
    if (!vor::readText(in, text)) return false;
    list.appendVersion(text);
    if (!vor::readText(in, text)) return false;
    list.appendPackageName(text);
    ACE_CDR::Long applications = 0;
    if (!in.read_long(applications) || applications < 0 ||
        !vor::fitsInStream(in, static_cast<uint64_t>(applications), 4))
        return false;
    list.beginApplications();
    for (ACE_CDR::Long j = 0; j < applications; ++j) {
        if (!vor::readText(in, text)) return false;
        list.appendApplication(text);
    }
    if (!vor::readText(in, text)) return false;
    list.appendConsumerId(text);
    if (!vor::readText(in, text)) return false;
    list.appendUserName(text);
    if (!vor::readText(in, text)) return false;
    list.appendModuleName(text);
    ACE_CDR::ULong size = 0, createTime = 0, removed = 0;
    if (!in.read_ulong(size) || !in.read_ulong(createTime) || !in.read_ulong(removed)) return false;
    list.appendSize(size);
    list.appendCreateTime(static_cast<int32_t>(createTime));
    list.appendRemoved(removed != 0);
    return true;
}

}  // namespace

bool operator>>(ACE_InputCDR& in, RepositoryAppList*& list) {
    list = nullptr;
    std::unique_ptr<RepositoryAppList> read(new (std::nothrow) RepositoryAppList());
    if (!read) {
        errno = ENOMEM;
        return false;
    }
    ACE_CDR::Long count = 0;
    if (!in.read_long(count) || count < 0 || !vor::fitsInStream(in, static_cast<uint64_t>(count), ENTRY_MIN_BYTES))
        return false;
    read->setCount(count);
    try {
        for (ACE_CDR::Long i = 0; i < count; ++i)
            if (!readEntry(in, *read)) return false;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    if (!in.good_bit()) return false;
    list = read.release();
    return true;
}
