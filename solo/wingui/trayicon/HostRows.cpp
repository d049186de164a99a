#include "solo/wingui/trayicon/HostRows.h"

#include <algorithm>

namespace kelotray {

void HostRows::widen(const std::string& status)
{
    statusWidth_ = std::max(statusWidth_, static_cast<int>(status.size()));
}

int HostRows::update(const std::string& name, const std::string& type, const std::string& status)
{
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
        if (!sameHost_(row->name, name))
            continue;
        if (!type.empty())
            row->type = type;
        row->status = status;
        widen(status);
        return 0;
    }
    return -1;
}

void HostRows::addOrUpdate(const std::string& name, const std::string& type, const std::string& status)
{
    if (update(name, type, status) == 0)
        return;
    rows_.push_back({name, type, status, false});
    widen(status);
}

void HostRows::sync(const std::vector<std::string>* names)
{
    statusWidth_ = kInitialStatusWidth;
    if (names == nullptr) {
        rows_.clear();
        return;
    }
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](const HostRow& row) {
                                   return std::find(names->begin(), names->end(), row.name) == names->end();
                               }),
                rows_.end());
}

bool HostRows::isSelected(const std::string& name) const
{
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row)
        if (row->name == name)
            return row->selected;
    return false;
}

void HostRows::select(const std::vector<std::string>& names)
{
    for (HostRow& row : rows_)
        row.selected = std::find(names.begin(), names.end(), row.name) != names.end();
}

}  // namespace kelotray
