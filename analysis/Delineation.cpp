#include "Delineation.h"

#include "BeatWavelet.h"
#include "SampleTime.h"

#include <algorithm>
#include <cmath>

namespace {

// Beats are aligned on their QRS complexes: each beat is moved by up to kMaxShift samples to
// match the median complex best over kAlignHalf samples either side.
constexpr int kAlignHalf = Ms(60);
constexpr int kMaxShift = Ms(20);
// A beat of the dominant form matches the median complex this closely (correlation) and its
// complex is of about the same size.
constexpr double kDominantCorrelation = 0.9;
constexpr double kDominantSizeRatio = 2.0;

double Correlation(const double* a, const double* b, int n) {
    double ma = 0.0, mb = 0.0;
    for (int i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The complexes of all leads around `at`, one after another.
constexpr int kAlignSpan = 2 * kAlignHalf + 1;
using AlignWindow = std::array<double, kLimbLeadCount * kAlignSpan>;
bool ComplexAt(const TraceSet& t, int at, AlignWindow& out) {
    if (at - kAlignHalf < 0 || at + kAlignHalf >= t.nSamples)
        return false;
    for (int lead = 0; lead < t.nLeads; ++lead)
        std::copy_n(t.leads[std::size_t(lead)] + at - kAlignHalf, kAlignSpan,
                    out.begin() + lead * kAlignSpan);
    return true;
}

double Spread(const double* x, int n) {
    const auto [lo, hi] = std::minmax_element(x, x + n);
    return *hi - *lo;
}

// The samples of `x` lying `offset` from the fiducial points of the dominant beats, into
// `gather`; how many there are (beats too near an end of the trace have none).
int GatherDominant(const double* x, int nSamples, const EcgDelineation& d, int offset,
                   std::array<double, kMaxBeats>& gather) {
    int m = 0;
    for (int b = 0; b < d.nBeats; ++b) {
        const int at = d.fiducials[std::size_t(b)] + offset;
        if (d.dominant[std::size_t(b)] && at >= 0 && at < nSamples)
            gather[std::size_t(m++)] = x[at];
    }
    return m;
}

// Aligns the beats on the median complex of those marked dominant and marks again which are.
void AlignBeats(const TraceSet& t, EcgDelineation& d, std::array<double, kMaxBeats>& gather) {
    const int nSpan = t.nLeads * kAlignSpan;
    AlignWindow median{}, complex{};
    for (int i = 0; i < nSpan; ++i) {
        const int lead = i / kAlignSpan, k = i % kAlignSpan - kAlignHalf;
        const int m = GatherDominant(t.leads[std::size_t(lead)], t.nSamples, d, k, gather);
        median[std::size_t(i)] = m > 0 ? Median(gather.data(), m) : 0.0;
    }
    const double medianSize = Spread(median.data(), nSpan);
    for (int b = 0; b < d.nBeats; ++b) {
        const int at = d.fiducials[std::size_t(b)];
        double best = -2.0;
        int bestShift = 0;
        for (int s = -kMaxShift; s <= kMaxShift; ++s) {
            if (!ComplexAt(t, at + s, complex))
                continue;
            const double c = Correlation(complex.data(), median.data(), nSpan);
            if (c > best) {
                best = c;
                bestShift = s;
            }
        }
        d.fiducials[std::size_t(b)] = at + bestShift;
        bool bDominant = best >= kDominantCorrelation;
        if (bDominant && ComplexAt(t, at + bestShift, complex)) {
            const double size = Spread(complex.data(), nSpan);
            bDominant =
                size <= kDominantSizeRatio * medianSize && size * kDominantSizeRatio >= medianSize;
        }
        d.dominant[std::size_t(b)] = bDominant;
    }
}

// The mean of the middle half of v[0..n) (all of them under four): as robust as the median
// against the odd beat, but without the median's steps on a trace of whole sample units.
double MiddleMean(double* v, int n) {
    if (n < 4) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += v[i];
        return n > 0 ? sum / n : 0.0;
    }
    std::sort(v, v + n);
    const int from = n / 4, to = n - n / 4;
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += v[i];
    return sum / (to - from);
}

// The representative beat of one lead, sample by sample over the dominant beats.
void MedianBeat(const double* x, int nSamples, const EcgDelineation& d,
                std::array<double, kMaxBeats>& gather, RepresentativeBeat& out) {
    out.nBeats = 0;
    for (int b = 0; b < d.nBeats; ++b)
        out.nBeats += d.dominant[std::size_t(b)] ? 1 : 0;
    double last = 0.0;
    for (int k = 0; k < kBeatSpan; ++k) {
        const int m = GatherDominant(x, nSamples, d, k - kBeatBefore, gather);
        last = m > 0 ? MiddleMean(gather.data(), m) : last;
        out.x[std::size_t(k)] = last;
    }
}

// Searching for the QRS: its largest slope lies this near the fiducial point; the slopes
// before and after it that belong to it are at least the given fractions of the largest and
// are not parted by kQrsQuiet samples of slopes under kQrsQuietShare of it.
constexpr int kQrsSearch = Ms(80);
constexpr int kQrsQuiet = Ms(12);
constexpr double kQrsQuietShare = 0.05;
constexpr double kQrsSignificantBefore = 0.06;
constexpr double kQrsSignificantAfter = 0.09;
// The onset lies where the slope before the first falls below this share of it; the end, after
// the last.
constexpr double kQrsOnsetFraction = 0.05;
constexpr double kQrsEndFraction = 0.125;
// ... and the trace comes back to its level before (after) the complex within these shares of
// the complex's size.
constexpr double kQrsOnsetLevel = 0.0125;
constexpr double kQrsEndLevel = 0.045;
// How far the trace may move an edge from the wavelet's: farther, the trace has no level
// stretch there (the wave runs into the next) and the wavelet's edge stands.
constexpr double kQrsRefineMs = 12.0;

// T wave: looked for from kTAfterQrs after the QRS to a share of the beat interval; its end is
// where the trapezium under the trace from its steepest descent is largest.
constexpr int kTAfterQrs = Ms(40);
constexpr double kTWindowOfRr = 0.7;
constexpr int kTWindowMax = kBeatAfter - 2;
constexpr double kTPartnerShare = 0.25;
constexpr double kTBiphasicShare = 0.3;
constexpr int kTTrapeziumMin = Ms(40);
constexpr double kTTrapeziumOfRr = 0.1;
constexpr double kTEndLevel = 0.05;
constexpr int kTEndLevelReach = Ms(10);
// P wave: looked for before the QRS, up to this share of the interval and never before the
// previous T wave ends; it must stand out of the baseline by kMinP millivolts.
constexpr double kPWindowOfRr = 0.75;
constexpr int kPWindowMax = Ms(500);
constexpr int kPBeforeQrs = Ms(10);
constexpr int kPMaxWidth = Ms(90);
constexpr double kPOnsetFraction = 0.5;
constexpr double kPEndFraction = 0.9;
constexpr double kMinPMv = 0.035;
constexpr double kPOnsetLevel = 0.04;
constexpr double kPEndLevel = 0.05;
constexpr double kPRefineMs = 25.0;

// The trace's edge where it lies near the wavelet's; the wavelet's where the trace has none
// near it (a wave that runs into the next without a level stretch between them).
double Refined(double wavelet, std::optional<double> trace, double reachMs) {
    return trace && std::fabs(*trace - wavelet) <= reachMs * kSamplesPerMs ? *trace : wavelet;
}

struct QrsFound {
    double on = 0.0, off = 0.0; // in beat samples
    double size = 0.0;          // its largest slope
    int first = 0, last = 0;    // its first and last slopes
};

std::optional<QrsFound> FindQrs(const BeatArray& w) {
    constexpr int f = kBeatBefore;
    const int main = LargestModulus(w, f - kQrsSearch, f + kQrsSearch);
    const double top = Modulus(w, main);
    if (top <= 0.0)
        return std::nullopt;
    // Outward from the steepest slope, slope by slope, until a quiet stretch: the QRS's slopes
    // follow each other closely, while the P and T waves lie beyond flat segments.
    auto extend = [&](int from, int step, double share) {
        int quiet = 0;
        for (int n = from + step; n > 0 && n < kBeatSpan - 1 && quiet < kQrsQuiet; n += step) {
            quiet = Modulus(w, n) < kQrsQuietShare * top ? quiet + 1 : 0;
            if (IsModulusMaximum(w, n) && Modulus(w, n) >= share * top)
                from = n;
        }
        return from;
    };
    const int first = extend(main, -1, kQrsSignificantBefore);
    const int last = extend(main, +1, kQrsSignificantAfter);
    QrsFound q;
    q.on = WaveEdge(w, first, -1, 0, kQrsOnsetFraction);
    q.off = WaveEdge(w, last, +1, kBeatSpan - 1, kQrsEndFraction);
    q.first = first;
    q.last = last;
    q.size = top;
    return q;
}

// The T wave's end by the trapezium: from the steepest point of its last limb (m), the point
// i up to r where (x[m] - x[i]) * (2r - i - m) is largest.
std::optional<double> FindTEnd(const BeatArray& x, const BeatArray& w4, double qrsOn, double qrsOff,
                               double rr, double& size) {
    const int from = int(std::ceil(qrsOff)) + kTAfterQrs;
    const int to = std::min(kBeatBefore + int(kTWindowOfRr * rr), kBeatBefore + kTWindowMax);
    if (to - from < Ms(40))
        return std::nullopt;
    // The T wave's two limbs: the steepest slope in the window and the steepest of the other
    // sign next to it; a biphasic wave has a third limb after them, back to the baseline.
    const int steepest = LargestModulus(w4, from, to);
    const double top = Modulus(w4, steepest);
    if (top <= 0.0)
        return std::nullopt;
    const int reach = std::max(Ms(100), int(0.3 * rr));
    const int partner = LargestOfOtherSign(w4, steepest, std::max(from, steepest - reach),
                                           std::min(to, steepest + reach));
    int m = steepest;
    if (partner >= 0 && Modulus(w4, partner) >= kTPartnerShare * top)
        m = std::max(steepest, partner);
    // A third limb counts when the trace between it and the second lies across the baseline
    // from the wave's peak: otherwise it is a U wave or drift after a T wave that had ended.
    const int third = LargestOfOtherSign(w4, m, m + 1, std::min(to, m + reach));
    if (third >= 0 && Modulus(w4, third) >= kTPartnerShare * top) {
        const double base = x[std::size_t(std::clamp(int(std::lround(qrsOn)), 0, kBeatSpan - 1))];
        const int first = std::min(steepest, partner >= 0 ? partner : steepest);
        double peak = 0.0, trough = 0.0;
        for (int i = first; i <= m; ++i)
            if (std::fabs(x[std::size_t(i)] - base) > std::fabs(peak))
                peak = x[std::size_t(i)] - base;
        for (int i = m; i <= third; ++i)
            if ((x[std::size_t(i)] - base) * peak < 0.0 &&
                std::fabs(x[std::size_t(i)] - base) > std::fabs(trough))
                trough = x[std::size_t(i)] - base;
        if (std::fabs(trough) >= kTBiphasicShare * std::fabs(peak))
            m = third;
    }
    // The trapezium's far end: past the end of any T wave that far from its steepest descent,
    // short of what follows.
    const int r = std::min(to, m + std::max(kTTrapeziumMin, int(kTTrapeziumOfRr * rr)));
    if (r <= m + 1)
        return std::nullopt;
    // w4[m] lies between samples m and m + 1: start from the later one.
    const int start = m + 1;
    const double xm = x[std::size_t(start)];
    const double sign = w4[std::size_t(m)] < 0.0 ? 1.0 : -1.0; // a falling limb: x drops
    int best = start;
    double bestArea = 0.0;
    for (int i = start; i <= r; ++i) {
        const double area = sign * (xm - x[std::size_t(i)]) * double(2 * r - i - start);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best == start || best == r)
        return std::nullopt;
    // The trapezium's corner lies at the end of a rounded T wave's tail; where the trace comes
    // back within a small share of the wave's height of its level after the wave just before
    // that, at a sharper end, that is the end.
    const double level = LevelOver(x, best, std::min(best + Ms(20), r));
    int peak = m;
    for (int i = std::max(from, m - reach); i <= m; ++i)
        if (std::fabs(x[std::size_t(i)] - level) > std::fabs(x[std::size_t(peak)] - level))
            peak = i;
    size = std::fabs(x[std::size_t(peak)] - level);
    if (const auto e =
            BackToLevel(x, peak, r, level, kTEndLevel * std::fabs(x[std::size_t(peak)] - level));
        e && *e >= best - kTEndLevelReach)
        return std::min(*e, double(best));
    return double(best);
}

struct PFound {
    double on = 0.0, off = 0.0;
};

std::optional<PFound> FindP(const BeatArray& x, const BeatArray& w4, double qrsOn, double rr,
                            std::optional<double> tEnd, double& size) {
    const int to = int(std::floor(qrsOn)) - kPBeforeQrs;
    int from = to - std::min(int(kPWindowOfRr * rr), kPWindowMax);
    if (tEnd)
        from = std::max(from, int(std::ceil(*tEnd - rr)) + Ms(10));
    from = std::max(from, 1);
    if (to - from < Ms(20))
        return std::nullopt;
    const int main = LargestModulus(w4, from, to);
    const double top = Modulus(w4, main);
    if (top <= 0.0)
        return std::nullopt;
    // Its partner: the largest slope of the other sign next to it, before or after.
    const int partner = LargestOfOtherSign(w4, main, std::max(from, main - kPMaxWidth),
                                           std::min(to, main + kPMaxWidth));
    if (partner < 0 || Modulus(w4, partner) < 0.25 * top)
        return std::nullopt;
    const int first = std::min(main, partner), last = std::max(main, partner);
    PFound p;
    p.on = WaveEdge(w4, first, -1, std::max(from - Ms(40), 0), kPOnsetFraction);
    p.off = WaveEdge(w4, last, +1, to, kPEndFraction);
    // Its height over the line joining its ends.
    const int a = std::clamp(int(std::lround(p.on)), 0, kBeatSpan - 1);
    const int b = std::clamp(int(std::lround(p.off)), 0, kBeatSpan - 1);
    if (b - a < 2)
        return std::nullopt;
    double height = 0.0;
    int peak = a;
    for (int i = a + 1; i < b; ++i) {
        const double base =
            x[std::size_t(a)] + (x[std::size_t(b)] - x[std::size_t(a)]) * (i - a) / double(b - a);
        if (std::fabs(x[std::size_t(i)] - base) > height) {
            height = std::fabs(x[std::size_t(i)] - base);
            peak = i;
        }
    }
    if (height < kMinPMv * kUnitsPerMv)
        return std::nullopt;
    size = height;
    // As for the QRS, the trace places the edges: where it comes back from the peak to the level
    // before (after) the wave, within a share of the wave's height.
    const double before = LevelOver(x, a - Ms(20), a - Ms(5));
    const double after = LevelOver(x, b + Ms(3), std::min(b + Ms(15), int(std::floor(qrsOn)) - 1));
    p.on = Refined(p.on,
                   BackToLevel(x, peak, a - Ms(30), before,
                               kPOnsetLevel * std::fabs(x[std::size_t(peak)] - before)),
                   kPRefineMs);
    p.off = Refined(p.off,
                    BackToLevel(x, peak, std::min(b + Ms(30), int(std::floor(qrsOn))), after,
                                kPEndLevel * std::fabs(x[std::size_t(peak)] - after)),
                    kPRefineMs);
    return p;
}

// Boundaries relative to the fiducial point.
std::optional<double> FromFiducial(std::optional<double> n) {
    if (!n)
        return std::nullopt;
    return *n - kBeatBefore;
}

// How clearly each wave shows in a lead: the QRS's steepest slope, the P and T waves' heights.
struct WaveSizes {
    double p = 0.0, qrs = 0.0, t = 0.0;
};

void DelineateBeat(LeadDelineation& lead, double rr, WaveSizes& sizes) {
    const BeatArray& x = lead.beat.x;
    BeatArray w2{}, w4{};
    WaveletScale(x, 2, w2);
    lead.bounds = {};
    sizes = {};
    std::optional<QrsFound> q = FindQrs(w2);
    if (!q)
        return;
    {
        // The wavelet finds the edges of the QRS; the trace places them: where it comes back to
        // the level before (after) the complex, within a small share of the complex's size.
        const int on = int(std::floor(q->on)), off = int(std::ceil(q->off));
        double lo = x[std::size_t(on)], hi = lo;
        for (int i = on; i <= off; ++i) {
            lo = std::min(lo, x[std::size_t(i)]);
            hi = std::max(hi, x[std::size_t(i)]);
        }
        const double before = LevelOver(x, on - Ms(25), on - Ms(8));
        const double after = LevelOver(x, off + Ms(8), off + Ms(25));
        q->on = Refined(
            q->on, BackToLevel(x, q->first + 1, on - Ms(25), before, kQrsOnsetLevel * (hi - lo)),
            kQrsRefineMs);
        q->off =
            Refined(q->off, BackToLevel(x, q->last, off + Ms(25), after, kQrsEndLevel * (hi - lo)),
                    kQrsRefineMs);
    }
    sizes.qrs = q->size;
    // The slow waves are looked for with the QRS bridged by a straight line: the wide filters
    // would otherwise carry its slopes far into the P and T waves' windows.
    BeatArray bridged = x;
    {
        const int a = std::clamp(int(std::floor(q->on)), 0, kBeatSpan - 1);
        const int b = std::clamp(int(std::ceil(q->off)), a, kBeatSpan - 1);
        for (int i = a + 1; i < b; ++i)
            bridged[std::size_t(i)] = x[std::size_t(a)] + (x[std::size_t(b)] - x[std::size_t(a)]) *
                                                              double(i - a) / double(b - a);
    }
    WaveletScale(bridged, 4, w4);
    const std::optional<double> tEnd = FindTEnd(x, w4, q->on, q->off, rr, sizes.t);
    const std::optional<PFound> p = FindP(x, w4, q->on, rr, tEnd, sizes.p);
    lead.bounds.qrsOn = FromFiducial(q->on);
    lead.bounds.qrsOff = FromFiducial(q->off);
    lead.bounds.tEnd = FromFiducial(tEnd);
    if (p) {
        lead.bounds.pOn = FromFiducial(p->on);
        lead.bounds.pOff = FromFiducial(p->off);
    }
}

// A lead counts toward a wave's global boundaries when the wave's largest slope there is at
// least this share of the largest in any lead: a lead that sees the heart's vector nearly
// side-on has no clear edges.
constexpr double kGlobalLeadShare = 0.3;
// P waves are small: only leads where it is at least half the largest place its edges.
constexpr double kGlobalPShare = 0.5;

} // namespace

void DelineateTraces(const TraceSet& traces, std::span<const int> beats, EcgDelineation& out,
                     MeasurementScratch& scratch) {
    (void)scratch;
    out.nBeats = 0;
    out.nLeads = 0;
    out.global = {};
    out.rrSamples = 0.0;
    if (beats.size() < 3 || traces.nLeads < 1 || traces.nLeads > kLimbLeadCount ||
        beats.size() > kMaxBeats)
        return;
    out.nLeads = traces.nLeads;
    out.nBeats = int(beats.size());
    for (int b = 0; b < out.nBeats; ++b) {
        out.fiducials[std::size_t(b)] = beats[std::size_t(b)];
        out.dominant[std::size_t(b)] = true;
    }
    std::array<double, kMaxBeats> gather{};
    AlignBeats(traces, out, gather);
    AlignBeats(traces, out, gather);
    int nDominant = 0;
    for (int b = 0; b < out.nBeats; ++b)
        nDominant += out.dominant[std::size_t(b)] ? 1 : 0;
    if (nDominant < 2)
        for (int b = 0; b < out.nBeats; ++b)
            out.dominant[std::size_t(b)] = true;

    // The beat interval: the median of the intervals between consecutive beats.
    int nRr = 0;
    for (int b = 1; b < out.nBeats; ++b)
        gather[std::size_t(nRr++)] =
            double(out.fiducials[std::size_t(b)] - out.fiducials[std::size_t(b - 1)]);
    out.rrSamples = Median(gather.data(), nRr);

    std::array<WaveSizes, kLimbLeadCount> sizes{};
    WaveSizes largest;
    for (int lead = 0; lead < out.nLeads; ++lead) {
        LeadDelineation& l = out.leads[std::size_t(lead)];
        MedianBeat(traces.leads[std::size_t(lead)], traces.nSamples, out, gather, l.beat);
        WaveSizes& s = sizes[std::size_t(lead)];
        DelineateBeat(l, out.rrSamples, s);
        largest.p = std::max(largest.p, l.bounds.pOn ? s.p : 0.0);
        largest.qrs = std::max(largest.qrs, s.qrs);
        largest.t = std::max(largest.t, l.bounds.tEnd ? s.t : 0.0);
    }
    // Over the leads where each wave shows clearly, the earliest onset and the latest end; with
    // three leads or more, the second earliest and second latest, so that one lead's stray
    // edge does not widen the wave.
    struct Edges {
        std::array<double, kLimbLeadCount> v{};
        int n = 0;
        void Add(std::optional<double> x) {
            if (x)
                v[std::size_t(n++)] = *x;
        }
        std::optional<double> Extreme(bool bEarliest) {
            if (n == 0)
                return std::nullopt;
            std::sort(v.begin(), v.begin() + n);
            const int k = n >= 3 ? 1 : 0;
            return bEarliest ? v[std::size_t(k)] : v[std::size_t(n - 1 - k)];
        }
    };
    Edges pOn, pOff, qrsOn, qrsOff, tEnd;
    for (int lead = 0; lead < out.nLeads; ++lead) {
        const WaveSizes& s = sizes[std::size_t(lead)];
        const WaveBoundaries& b = out.leads[std::size_t(lead)].bounds;
        if (s.p >= kGlobalPShare * largest.p) {
            pOn.Add(b.pOn);
            pOff.Add(b.pOff);
        }
        if (s.qrs >= kGlobalLeadShare * largest.qrs) {
            qrsOn.Add(b.qrsOn);
            qrsOff.Add(b.qrsOff);
        }
        if (s.t >= kGlobalLeadShare * largest.t)
            tEnd.Add(b.tEnd);
    }
    out.global.pOn = pOn.Extreme(true);
    out.global.pOff = pOff.Extreme(false);
    out.global.qrsOn = qrsOn.Extreme(true);
    out.global.qrsOff = qrsOff.Extreme(false);
    out.global.tEnd = tEnd.Extreme(false);
}
