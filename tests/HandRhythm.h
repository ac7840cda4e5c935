#pragma once

#include "Rhythm.h"

#include <utility>
#include <vector>

// A rhythm of the beats given, in time order (recording samples, or ring indices that may
// wrap), with the counts of those of a class that exists.
inline BeatRhythm RhythmOf(const std::vector<std::pair<int, BeatClass>>& beats) {
    BeatRhythm r;
    for (const auto& [sample, cls] : beats) {
        r.samples[std::size_t(r.nBeats)] = sample;
        r.classes[std::size_t(r.nBeats++)] = cls;
        if (int(cls) < kBeatClassCount)
            ++r.counts[std::size_t(cls)];
    }
    return r;
}

// Beats N 100, V 400, V 560, N 900, S 1500, N 2400 (8 s): a V couplet from the second beat,
// a pause ending at the last, and a run naming a beat that is not there.
inline BeatRhythm HandRhythm() {
    BeatRhythm r = RhythmOf({{100, BeatClass::N},
                             {400, BeatClass::V},
                             {560, BeatClass::V},
                             {900, BeatClass::N},
                             {1500, BeatClass::S},
                             {2400, BeatClass::N}});
    r.runs[0] = {.nFirst = 1, .nLength = 2, .cls = BeatClass::V, .rateBpm = 112.5};
    r.runs[1] = {.nFirst = 99, .nLength = 3, .cls = BeatClass::S, .rateBpm = 150.0};
    r.nRuns = 2;
    r.pauses[0] = {.nBeat = 5, .ms = 3000.04};
    r.nPauses = 1;
    r.hrMinBpm = 40.04;
    r.hrMeanBpm = 90.56;
    r.hrMaxBpm = 112.46;
    r.rrSdMs = 34.6;
    r.findings = QStringList{"Sinus rhythm", "Ventricular couplets (1)"};
    return r;
}
