#ifndef SERVERS_TEP_DAEMON_CONTROLCODES_H
#define SERVERS_TEP_DAEMON_CONTROLCODES_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

namespace tep {

// A control-code list, read once when the configuration is: every task's
// return code is matched against the lists of its method, so the numbers are
// not converted again each time. A list is comma-separated tokens, each a
// code n or a range a:b (either order), optionally preceded by one "^" that
// negates the whole list; "^" alone holds every code, an empty list none.
// Each number is read where it stands in the list, as strtol reads it.
class ControlCodeSet {
public:
    ControlCodeSet() = default;
    explicit ControlCodeSet(const ACE_CString& codes);

    bool contains(int32_t code) const;

private:
    struct Range {
        int32_t low;
        int32_t high;
    };

    std::vector<Range> ranges_;
    bool negated_ = false;
};

}  // namespace tep

#endif
