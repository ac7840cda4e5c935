#include "Intervals.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> Between(std::optional<double> from, std::optional<double> to) {
    if (!from || !to || *to < *from)
        return std::nullopt;
    return MsOfSamples(*to - *from);
}

// Beat sample index of a boundary (relative to the fiducial), inside the beat.
int At(double fromFiducial) {
    return std::clamp(int(std::lround(fromFiducial)) + kBeatBefore, 0, kBeatSpan - 1);
}

double Mean(const RepresentativeBeat& beat, int from, int to) {
    double sum = 0.0;
    for (int i = from; i <= to; ++i)
        sum += beat.x[std::size_t(i)];
    return sum / double(to - from + 1);
}

// The largest deviation from `base` in [from, to], with its sign.
double Extreme(const RepresentativeBeat& beat, int from, int to, double base) {
    double best = 0.0;
    for (int i = from; i <= to; ++i) {
        const double v = beat.x[std::size_t(i)] - base;
        if (std::fabs(v) > std::fabs(best))
            best = v;
    }
    return best;
}

constexpr double Mv(double units) {
    return units / kUnitsPerMv;
}

// The baseline before the QRS: the PR segment, or where there is no P wave (or no room
// between it and the QRS) the 30 ms that end 5 ms before the QRS.
double Baseline(const RepresentativeBeat& beat, const WaveBoundaries& b) {
    const int qrsOn = At(*b.qrsOn);
    if (b.pOff) {
        const int from = At(*b.pOff), to = qrsOn - 1;
        if (to - from >= 1)
            return Mean(beat, from, to);
    }
    const int to = std::max(qrsOn - int(0.005 * kSampleRate), 0);
    return Mean(beat, std::max(to - int(0.030 * kSampleRate), 0), to);
}

LeadAmplitudes AmplitudesOf(const RepresentativeBeat& beat, const WaveBoundaries& b) {
    LeadAmplitudes a;
    if (beat.nBeats == 0 || !b.qrsOn || !b.qrsOff)
        return a;
    const double base = Baseline(beat, b);
    const int on = At(*b.qrsOn), off = std::max(At(*b.qrsOff), on);
    int peak = on;
    for (int i = on; i <= off; ++i)
        if (beat.x[std::size_t(i)] > beat.x[std::size_t(peak)])
            peak = i;
    const double r = beat.x[std::size_t(peak)] - base;
    a.rMv = Mv(std::max(r, 0.0));
    auto depth = [&](int from, int to) {
        double low = 0.0;
        for (int i = from; i <= to; ++i)
            low = std::min(low, beat.x[std::size_t(i)] - base);
        return Mv(-low);
    };
    if (r > 0.0) {
        a.qMv = depth(on, peak);
        a.sMv = depth(peak, off);
    } else {
        // No R wave: the whole complex is one negative deflection, counted as Q.
        a.qMv = depth(on, off);
        a.sMv = 0.0;
    }
    a.stMv = Mv(beat.x[std::size_t(off)] - base);
    if (b.pOn && b.pOff)
        a.pMv = Mv(Extreme(beat, At(*b.pOn), At(*b.pOff), base));
    if (b.tEnd && At(*b.tEnd) > off)
        a.tMv = Mv(Extreme(beat, off + 1, At(*b.tEnd), base));
    return a;
}

} // namespace

EcgValues IntervalsAndAmplitudes(const EcgDelineation& d, const WaveBoundaries& bounds, int lead0) {
    EcgValues v;
    if (d.nBeats == 0)
        return v;
    v.pMs = Between(bounds.pOn, bounds.pOff);
    v.prMs = Between(bounds.pOn, bounds.qrsOn);
    v.qrsMs = Between(bounds.qrsOn, bounds.qrsOff);
    v.qtMs = Between(bounds.qrsOn, bounds.tEnd);
    v.bTwelveLead = d.nLeads == kLimbLeadCount;
    v.nJudgedLead = v.bTwelveLead ? kLeadII : SafeLimbLead(lead0);
    for (int lead = 0; lead < d.nLeads; ++lead) {
        const int slot = v.bTwelveLead ? lead : v.nJudgedLead;
        v.leads[std::size_t(slot)] = AmplitudesOf(d.leads[std::size_t(lead)].beat, bounds);
    }
    return v;
}
