#include "Rhythm.h"

void ClassifyBeats(const TraceSet& traces, const EcgDelineation& d, Species species,
                   std::optional<double> rateBpm, BeatRhythm& out) {
    (void)traces;
    (void)species;
    out = {};
    out.nBeats = d.nBeats;
    for (int b = 0; b < d.nBeats; ++b) {
        out.samples[std::size_t(b)] = d.fiducials[std::size_t(b)];
        out.classes[std::size_t(b)] = BeatClass::N;
    }
    out.counts[std::size_t(BeatClass::N)] = d.nBeats;
    out.hrMeanBpm = rateBpm;
}

QString RhythmLabel(const BeatRhythm& rhythm) {
    return rhythm.findings.join(QStringLiteral("; "));
}
