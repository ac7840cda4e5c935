#pragma once

#include "Measurements.h"

#include <array>
#include <optional>
#include <span>

// Wave boundaries of a recording's representative beats. Each lead's representative beat is
// the sample-by-sample median of its dominant beats, aligned on their QRS complexes, so that
// noise and the odd ectopic beat do not move it; its waves are found with a wavelet transform
// (quadratic-spline filters at dyadic scales) in search windows scaled by the beat interval.

// The representative beat's span around its fiducial point (the QRS), in samples: long enough
// for a horse's P wave before it and its T wave after it.
constexpr int kBeatBefore = 180; // 0.6 s
constexpr int kBeatAfter = 210;  // 0.7 s
constexpr int kBeatSpan = kBeatBefore + 1 + kBeatAfter;

// Boundaries in samples (fractions of one included) from the fiducial point; none where the
// wave was not found (no P wave in atrial fibrillation, say).
struct WaveBoundaries {
    std::optional<double> pOn, pOff, qrsOn, qrsOff, tEnd;
};

// One lead's representative beat: x[kBeatBefore] lies on the fiducial point.
struct RepresentativeBeat {
    std::array<double, kBeatSpan> x{};
    int nBeats = 0; // how many beats it is the median of; 0: none
};

struct LeadDelineation {
    RepresentativeBeat beat;
    WaveBoundaries bounds;
};

struct EcgDelineation {
    std::array<LeadDelineation, kLimbLeadCount> leads{};
    int nLeads = 0;
    // Over all leads: the earliest onset and the latest offset of each wave.
    WaveBoundaries global;
    // The beats' fiducial points in the trace, as aligned for the median, in time order, and
    // which of them are of the dominant form.
    std::array<int, kMaxBeats> fiducials{};
    std::array<bool, kMaxBeats> dominant{};
    int nBeats = 0;
    double rrSamples = 0.0; // the dominant beats' median interval; 0 without one
};

// Delineates `traces` (processed samples, 300 a second, 33 units to the millivolt) around
// `beats` (as DetectBeats finds them). Empty (nBeats 0) for fewer than three beats.
void DelineateTraces(const TraceSet& traces, std::span<const int> beats, EcgDelineation& out,
                     MeasurementScratch& scratch);
