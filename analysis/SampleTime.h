#pragma once

#include "RecordingConstants.h"

#include <algorithm>

// Samples and milliseconds at the recorder's rate, and the median the measurements take of
// their gathered values.

constexpr double kSamplesPerMs = kSampleRate / 1000.0;

// Whole samples nearest `ms`.
constexpr int Ms(double ms) {
    return int(ms * kSamplesPerMs + 0.5);
}

// Milliseconds from samples.
constexpr double MsOfSamples(double samples) {
    return samples * 1000.0 / kSampleRate;
}

// The median of v[0..n), reordering them; 0 for none.
inline double Median(double* v, int n) {
    if (n <= 0)
        return 0.0;
    double* mid = v + n / 2;
    std::nth_element(v, mid, v + n);
    if (n % 2 == 1)
        return *mid;
    return 0.5 * (*mid + *std::max_element(v, mid));
}
