#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// The wave boundaries the user moved by hand, kept with the recording. Each is an offset in
// samples (fractions allowed) from `nAnchor`, the sample of the recording where one beat's
// fiducial point lay when the boundary was moved: whatever later finds the beats a little
// differently still puts the boundary at the same place in that beat.
enum class WaveBoundary { POn, POff, QrsOn, QrsOff, TEnd };
constexpr int kWaveBoundaryCount = 5;

struct BoundaryCorrections {
    qint32 nAnchor = -1; // none moved while below 0
    std::array<std::optional<double>, kWaveBoundaryCount> offsets{};

    bool IsEmpty() const {
        for (const std::optional<double>& o : offsets)
            if (o)
                return false;
        return true;
    }
    bool operator==(const BoundaryCorrections&) const = default;
};
