#ifndef SOLO_WINGUI_TRAYICON_HOSTROWS_H
#define SOLO_WINGUI_TRAYICON_HOSTROWS_H

/* The status window's host list (name, type, status per row) and its row rules. */

#include <functional>
#include <string>
#include <vector>

namespace kelotray {

struct HostRow {
    std::string name;
    std::string type;
    std::string status;
    bool selected = false;
};

class HostRows {
public:
    static constexpr int kInitialStatusWidth = 12;
    using SameHost = std::function<bool(const std::string&, const std::string&)>;

    explicit HostRows(SameHost sameHost) : sameHost_(std::move(sameHost)) {}

    /* The last row naming the same host takes the status (and the type when
     * given); 0, or -1 when no row names that host. */
    int update(const std::string& name, const std::string& type, const std::string& status);
    void addOrUpdate(const std::string& name, const std::string& type, const std::string& status);
    /* Drops the rows whose name no listed name equals exactly; null clears all.
     * The status column narrows back to its first width. */
    void sync(const std::vector<std::string>* names);
    /* Decided by the last row whose name equals exactly. */
    bool isSelected(const std::string& name) const;
    /* Selects exactly the rows with these names. */
    void select(const std::vector<std::string>& names);

    int statusWidth() const { return statusWidth_; }
    const std::vector<HostRow>& rows() const { return rows_; }

private:
    void widen(const std::string& status);

    SameHost sameHost_;
    std::vector<HostRow> rows_;
    int statusWidth_ = kInitialStatusWidth;
};

}  // namespace kelotray

#endif
