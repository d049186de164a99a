#ifndef SERVERS_LUM_LUMORKSTATEPINGING_H
#define SERVERS_LUM_LUMORKSTATEPINGING_H

#include "LumOrkStateStarting.h"

// A Starting that checks a session manager that already runs (entered after
// a reclaim that keeps it running, with a ping sent). A registration leads
// back to Creating Application.
class OrkStatePinging : public OrkStateStarting {
public:
    static OrkStatePinging* instance();

    // Drops the manager's link when there is one, then as Starting.
    int32_t timeOut(Ork& ork) override;
    const char* getName() const override { return "Pinging"; }
};

#endif
