#ifndef COMMON_VORANKUTILS_H
#define COMMON_VORANKUTILS_H

#include <cstdint>

// What the orchestration layer under this process is: the full layer (grid
// mode) or the single-host library that accepts everything, which version it
// has, and whether that version offers a shared top directory. Each answer is
// found once and kept.
class VorAnkUtils {
public:
    static VorAnkUtils* instance();

    bool isGridMode();
    // false when the version could not be read (the outputs then hold 1.2.3).
    bool getAnkVersion(uint32_t& major, uint32_t& minor, uint32_t& patch);
    bool isAnkSharedTopAvailable();

    // Major, minor and patch from the layer's identification: the whole part
    // of the version number, its first decimal (to the nearest tenth) and the
    // integer that follows it.
    static void versionFromIdentification(float version, int32_t build, uint32_t& major, uint32_t& minor,
                                          uint32_t& patch);
    // True from version 2, for minor above 2, and for 1.2 from patch 3.
    static bool offersSharedTop(uint32_t major, uint32_t minor, uint32_t patch);

private:
    VorAnkUtils() = default;

    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    uint32_t patch_ = 0;
    bool probed_ = false;
    bool gridMode_ = true;
};

#endif
