/*
 * Reads the time from a clock function a test may set, and falls back to std::time when none is
 * set.
 */
#include "WallClock.h"

#include <ctime>

namespace {

std::function<std::int64_t()>& Clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

} // namespace

std::int64_t WallClockNow() {
    return Clock() ? Clock()() : std::int64_t(std::time(nullptr));
}

void SetWallClock(std::function<std::int64_t()> now) {
    Clock() = std::move(now);
}
