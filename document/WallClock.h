#pragma once

#include <cstdint>
#include <functional>

// The time of day as the program reads it wherever it stamps or waits on one (the recording
// time): seconds since 1970-01-01 00:00 UTC from the system clock, or from a clock a test sets.
std::int64_t WallClockNow();
// Makes WallClockNow read `now`; an empty function puts the system clock back.
void SetWallClock(std::function<std::int64_t()> now);
