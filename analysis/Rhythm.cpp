#include "Rhythm.h"

#include "Measurements.h"
#include "SampleTime.h"
#include "SpeciesReference.h"

#include <algorithm>
#include <cmath>

namespace {

// A beat's complex is compared with the template over this much either side of its fiducial
// point (as the beats were aligned), and its QRS width is measured over the wider span.
constexpr int kComplexHalf = Ms(60);
constexpr int kWidthHalf = Ms(100);
// A QRS lasts while its slope energy stays above this share of its largest.
constexpr double kWidthShare = 0.05;

// The form of a beat against the dominant beat's. Of the same form: its complex correlates at
// least kSameForm and is no more than kWiderBy (plus kWiderSlack) wider. Ventricular: it
// correlates under kOtherForm, or under kSameForm while wider. A fusion beat's form lies
// between, on time and after its P wave.
constexpr double kSameForm = 0.85;
constexpr double kOtherForm = 0.7;
constexpr double kFusionFrom = 0.5;
constexpr double kWiderBy = 1.35;
constexpr double kWiderSlack = Ms(8);
// A complex under this share of the dominant's size, or over its inverse, is not of its form;
// under kArtefactSize it is no beat one can name (noise, a twitch).
constexpr double kSizeRatio = 0.5;
constexpr double kArtefactSize = 0.4;
constexpr double kSmallOtherForm = 0.7;

// A beat is premature when it comes before this share of the running beat interval (the
// median of the last kRunningIntervals between dominant beats); a beat on time comes after
// kOnTime of it.
constexpr double kPremature = 0.8;
constexpr double kLate = 1.15;
// A compensatory pause: the interval before a beat and the one after it make at least this many
// running intervals.
constexpr double kCompensated = 1.9;
constexpr int kRunningIntervals = 8;

// The dominant P wave is before a beat when the beat's samples where it lies correlate at
// least kPCorrelation with it and are of about its size: noise makes a wave look larger, not
// smaller, so an ectopic P wave of three quarters the size or less is not the dominant one.
constexpr double kPCorrelation = 0.7;
constexpr double kPSizeFrom = 0.75;
constexpr double kPSizeTo = 2.0;
// A blocked P wave matches the dominant P this closely.
constexpr double kBlockedPCorrelation = 0.75;

// A pause: an interval over kPauseRatio times the dominant interval, or over kPauseMs. An
// interval over kLongInterval times it may hide a P wave that was not conducted.
constexpr double kPauseRatio = 2.0;
constexpr double kPauseMs = 2000.0;
constexpr double kLongInterval = 1.5;
// The rhythm varies (sinus arrhythmia, or irregular without P waves) when the dominant
// intervals' standard deviation is over this share of their mean.
constexpr double kVaryingShare = 0.1;
// The lowest and highest rates are over this many consecutive intervals.
constexpr int kRateIntervals = 4;

// Sums over the leads of one stretch of two signals, for a correlation and a size ratio.
struct Comparison {
    double sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0;
    int n = 0;
    double loA = 0.0, hiA = 0.0, loB = 0.0, hiB = 0.0; // over all leads, after each lead's mean

    // With bDetrend, each stretch's least-squares line is taken off rather than its mean: a
    // small wave is compared on the baseline it sits on.
    void Add(const double* a, const double* b, int count, bool bDetrend = false) {
        double ma = 0.0, mb = 0.0;
        for (int i = 0; i < count; ++i) {
            ma += a[i];
            mb += b[i];
        }
        ma /= count;
        mb /= count;
        const double mid = 0.5 * (count - 1);
        double slopeA = 0.0, slopeB = 0.0, sii = 0.0;
        if (bDetrend) {
            for (int i = 0; i < count; ++i) {
                slopeA += (i - mid) * (a[i] - ma);
                slopeB += (i - mid) * (b[i] - mb);
                sii += (i - mid) * (i - mid);
            }
            if (sii > 0.0) {
                slopeA /= sii;
                slopeB /= sii;
            }
        }
        for (int i = 0; i < count; ++i) {
            const double x = a[i] - ma - slopeA * (i - mid);
            const double y = b[i] - mb - slopeB * (i - mid);
            sab += x * y;
            saa += x * x;
            sbb += y * y;
            if (n == 0 && i == 0)
                loA = hiA = x, loB = hiB = y;
            loA = std::min(loA, x), hiA = std::max(hiA, x);
            loB = std::min(loB, y), hiB = std::max(hiB, y);
        }
        n += count;
    }
    double Correlation() const { return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0; }
    // The size of b against a's.
    double SizeRatio() const { return hiA > loA ? (hiB - loB) / (hiA - loA) : 0.0; }
};

// The stretch [from, to] around a beat's fiducial point, clipped to both the trace and the
// representative beat; empty (to < from) where too little is left.
struct Stretch {
    int from, to;
};
Stretch Clip(int fiducial, int from, int to, int nSamples) {
    from = std::max({from, -fiducial, -kBeatBefore});
    to = std::min({to, nSamples - 1 - fiducial, kBeatAfter});
    return {from, to};
}

// Compares the beat at `fiducial` with the representative beats over [from, to] samples
// around the fiducial point, in the leads `use` selects.
Comparison CompareWithTemplate(const TraceSet& t, const EcgDelineation& d, int fiducial, int from,
                               int to, const std::array<bool, kLimbLeadCount>& use,
                               bool bDetrend = false) {
    Comparison c;
    const Stretch s = Clip(fiducial, from, to, t.nSamples);
    const int count = s.to - s.from + 1;
    if (count < (to - from + 1) * 2 / 3)
        return c;
    for (int lead = 0; lead < t.nLeads; ++lead)
        if (use[std::size_t(lead)])
            c.Add(d.leads[std::size_t(lead)].beat.x.data() + kBeatBefore + s.from,
                  t.leads[std::size_t(lead)] + fiducial + s.from, count, bDetrend);
    return c;
}

// The QRS width of the complex at `fiducial` in samples: around the largest slope within
// kComplexHalf of it, the span where the slope energy over all leads (summed over five samples,
// so that the turn at a peak does not end it) stays above kWidthShare of that largest.
double ComplexWidth(const TraceSet& t, int fiducial) {
    const Stretch s = Clip(fiducial, -kWidthHalf, kWidthHalf, t.nSamples);
    std::array<double, 2 * kWidthHalf + 1> energy{};
    for (int k = s.from + 1; k <= s.to - 1; ++k) {
        double e = 0.0;
        for (int lead = 0; lead < t.nLeads; ++lead) {
            const double* x = t.leads[std::size_t(lead)] + fiducial;
            const double slope = x[k + 1] - x[k - 1];
            e += slope * slope;
        }
        energy[std::size_t(k + kWidthHalf)] = e;
    }
    std::array<double, 2 * kWidthHalf + 1> smooth{};
    for (int i = 2; i + 2 < int(energy.size()); ++i)
        for (int j = -2; j <= 2; ++j)
            smooth[std::size_t(i)] += energy[std::size_t(i + j)];
    int peak = kWidthHalf;
    for (int i = kWidthHalf - kComplexHalf; i <= kWidthHalf + kComplexHalf; ++i)
        if (smooth[std::size_t(i)] > smooth[std::size_t(peak)])
            peak = i;
    const double floor = kWidthShare * smooth[std::size_t(peak)];
    if (floor <= 0.0)
        return 0.0;
    int from = peak, to = peak;
    while (from > 0 && smooth[std::size_t(from - 1)] >= floor)
        --from;
    while (to + 1 < int(smooth.size()) && smooth[std::size_t(to + 1)] >= floor)
        ++to;
    return to - from;
}

// What one beat looks like against the dominant beat.
struct BeatFeatures {
    double correlation = 1.0;
    double sizeRatio = 1.0;
    double width = 0.0; // samples
    bool bComplete = false;
    std::optional<bool> pBefore; // none without a dominant P wave
};

struct TemplateLeads {
    std::array<bool, kLimbLeadCount> all{};
    std::array<bool, kLimbLeadCount> withP{};
    bool bP = false;
    int pFrom = 0, pTo = 0; // the dominant P wave, from the fiducial point
};

TemplateLeads LeadsOf(const EcgDelineation& d) {
    TemplateLeads l;
    for (int lead = 0; lead < d.nLeads; ++lead)
        l.all[std::size_t(lead)] = true;
    const WaveBoundaries& g = d.global;
    if (!g.pOn || !g.pOff || *g.pOff - *g.pOn < 2.0)
        return l;
    l.pFrom = int(std::floor(*g.pOn));
    l.pTo = int(std::ceil(*g.pOff));
    for (int lead = 0; lead < d.nLeads; ++lead) {
        const LeadDelineation& ld = d.leads[std::size_t(lead)];
        l.withP[std::size_t(lead)] = ld.bounds.pOn.has_value();
        l.bP = l.bP || ld.bounds.pOn.has_value();
    }
    return l;
}

bool MatchesP(const Comparison& c, double minCorrelation) {
    return c.n > 0 && c.Correlation() >= minCorrelation && c.SizeRatio() >= kPSizeFrom &&
           c.SizeRatio() <= kPSizeTo;
}

BeatFeatures FeaturesOf(const TraceSet& t, const EcgDelineation& d, const TemplateLeads& leads,
                        int fiducial) {
    BeatFeatures f;
    const Comparison c =
        CompareWithTemplate(t, d, fiducial, -kComplexHalf, kComplexHalf, leads.all);
    f.bComplete = c.n > 0;
    if (f.bComplete) {
        f.correlation = c.Correlation();
        f.sizeRatio = c.SizeRatio();
    }
    f.width = ComplexWidth(t, fiducial);
    if (leads.bP)
        f.pBefore =
            MatchesP(CompareWithTemplate(t, d, fiducial, leads.pFrom, leads.pTo, leads.withP, true),
                     kPCorrelation);
    return f;
}

// Whether the P wave of the dominant form lies at `at` (where the fiducial point of a beat
// conducted from it would lie).
bool PWaveAt(const TraceSet& t, const EcgDelineation& d, const TemplateLeads& leads, int at) {
    return MatchesP(CompareWithTemplate(t, d, at, leads.pFrom, leads.pTo, leads.withP, true),
                    kBlockedPCorrelation);
}

// P waves of the dominant form with no QRS after them, between the beats at `from` and `to`:
// where a P wave would stand a whole dominant interval, or several, after the last one, after
// the first beat's T wave.
int BlockedPWaves(const TraceSet& t, const EcgDelineation& d, const TemplateLeads& leads, int from,
                  int to, double rr) {
    if (!leads.bP || rr <= 0.0)
        return 0;
    const int tEnd = d.global.tEnd ? int(std::ceil(*d.global.tEnd)) : 0;
    const int search = std::max(1, int(0.2 * rr));
    int n = 0;
    for (int k = 1;; ++k) {
        const int expected = from + int(std::lround(k * rr));
        if (expected + leads.pTo >= to + leads.pFrom - Ms(40))
            break;
        bool bFound = false;
        for (int s = -search; s <= search && !bFound; ++s) {
            const int at = expected + s;
            if (at + leads.pFrom > from + tEnd && at + leads.pTo < to + leads.pFrom)
                bFound = PWaveAt(t, d, leads, at);
        }
        n += bFound ? 1 : 0;
    }
    return n;
}

// How early a beat came and how long the heart waited after it, as shares of the running
// beat interval; none at the ends of the recording.
struct BeatTiming {
    std::optional<double> prematurity, pause;
};

BeatClass ClassOf(const BeatFeatures& f, double dominantWidth, const BeatTiming& timing,
                  double qrsLimit) {
    if (!f.bComplete)
        return BeatClass::N;
    if (f.sizeRatio < kArtefactSize)
        return BeatClass::Q;
    const bool bPremature = timing.prematurity && *timing.prematurity < kPremature;
    const bool bLate = timing.prematurity && *timing.prematurity > kLate;
    // A premature beat followed by a full compensatory pause: the sinus rhythm went on
    // undisturbed, as it does around a ventricular beat.
    const bool bCompensated =
        bPremature && timing.pause && *timing.prematurity + *timing.pause >= kCompensated;
    const bool bWider = f.width > kWiderBy * dominantWidth + kWiderSlack;
    // Wider than the species allows where the dominant beat is not.
    const bool bTooWide = qrsLimit > 0.0 && f.width > qrsLimit && dominantWidth <= qrsLimit;
    const bool bSized = f.sizeRatio >= kSizeRatio && f.sizeRatio <= 1.0 / kSizeRatio;
    const bool bNoP = f.pBefore && !*f.pBefore;
    if (f.correlation >= kSameForm && bSized)
        return bPremature && bNoP ? BeatClass::S : BeatClass::N;
    // Small and of another form: noise the beat finder took for a beat, more likely than an
    // ectopic beat, which is rarely smaller than the dominant one.
    if (f.sizeRatio < kSmallOtherForm)
        return BeatClass::Q;
    // Of another form: ventricular where it is far from the dominant form, wider, or much
    // larger; close to it otherwise.
    const bool bVentricularForm =
        f.correlation < kOtherForm || bWider || bTooWide || f.sizeRatio > 1.0 / kSizeRatio;
    if (bPremature)
        return bVentricularForm || bCompensated ? BeatClass::V : BeatClass::S;
    if (bLate || !bVentricularForm)
        // An escape beat, or a complex that changed a little (the animal moved).
        return bVentricularForm ? BeatClass::V : BeatClass::N;
    // On time and of a ventricular form: after the dominant P wave, a fusion of the two.
    if (f.pBefore && *f.pBefore)
        return f.correlation >= kFusionFrom ? BeatClass::F : BeatClass::N;
    return BeatClass::V;
}

// The median of the last intervals between consecutive N beats before beat `b`, or `fallback`
// where there are too few.
double RunningInterval(const BeatRhythm& r, int b, double fallback) {
    std::array<double, kRunningIntervals> v{};
    int n = 0;
    for (int k = b - 1; k >= 1 && n < kRunningIntervals; --k)
        if (r.classes[std::size_t(k)] == BeatClass::N &&
            r.classes[std::size_t(k - 1)] == BeatClass::N)
            v[std::size_t(n++)] = double(r.samples[std::size_t(k)] - r.samples[std::size_t(k - 1)]);
    return n >= 3 ? Median(v.data(), n) : fallback;
}

void Summarise(const TraceSet& t, const EcgDelineation& d, const TemplateLeads& leads,
               Species species, std::optional<double> rateBpm, double dominantRr, BeatRhythm& r) {
    auto at = [&](int b) { return double(r.samples[std::size_t(b)]); };
    for (int b = 0; b < r.nBeats; ++b)
        ++r.counts[std::size_t(r.classes[std::size_t(b)])];

    // Couplets and runs of S or V beats.
    for (int b = 0; b < r.nBeats;) {
        const BeatClass c = r.classes[std::size_t(b)];
        int e = b + 1;
        while (e < r.nBeats && r.classes[std::size_t(e)] == c)
            ++e;
        if ((c == BeatClass::S || c == BeatClass::V) && e - b >= 2 && r.nRuns < kMaxRuns)
            r.runs[std::size_t(r.nRuns++)] = {
                b, e - b, c, 60000.0 / MsOfSamples((at(e - 1) - at(b)) / (e - b - 1))};
        b = e;
    }

    // Pauses and the P waves blocked in long intervals; neither counts as the rhythm varying.
    std::array<bool, kMaxBeats> interrupted{};
    for (int b = 1; b < r.nBeats; ++b) {
        const double rr = at(b) - at(b - 1);
        if (rr > kPauseRatio * dominantRr || MsOfSamples(rr) > kPauseMs) {
            interrupted[std::size_t(b)] = true;
            if (r.nPauses < kMaxPauses)
                r.pauses[std::size_t(r.nPauses++)] = {b, MsOfSamples(rr)};
        }
        if (rr > kLongInterval * dominantRr) {
            const int nBlocked = BlockedPWaves(t, d, leads, r.samples[std::size_t(b - 1)],
                                               r.samples[std::size_t(b)], dominantRr);
            r.nBlockedP += nBlocked;
            interrupted[std::size_t(b)] = interrupted[std::size_t(b)] || nBlocked > 0;
        }
    }

    // Rates over a few consecutive intervals, and the spread of the dominant intervals.
    const int nIntervals = r.nBeats - 1;
    if (nIntervals >= 2) {
        const int span = std::min(kRateIntervals, nIntervals);
        for (int b = 0; b + span < r.nBeats; ++b) {
            const double rate = 60000.0 / MsOfSamples((at(b + span) - at(b)) / span);
            r.hrMinBpm = std::min(r.hrMinBpm.value_or(rate), rate);
            r.hrMaxBpm = std::max(r.hrMaxBpm.value_or(rate), rate);
        }
        r.hrMeanBpm = rateBpm;
    }
    double sum = 0.0, sum2 = 0.0;
    int nNormal = 0;
    for (int b = 1; b < r.nBeats; ++b)
        if (r.classes[std::size_t(b)] == BeatClass::N &&
            r.classes[std::size_t(b - 1)] == BeatClass::N && !interrupted[std::size_t(b)]) {
            const double ms = MsOfSamples(at(b) - at(b - 1));
            sum += ms;
            sum2 += ms * ms;
            ++nNormal;
        }
    std::optional<double> meanRr;
    if (nNormal >= 2) {
        meanRr = sum / nNormal;
        r.rrSdMs = std::sqrt(std::max(0.0, (sum2 - sum * sum / nNormal) / (nNormal - 1)));
    }

    // The findings, the underlying rhythm first.
    const bool bVarying = meanRr && r.rrSdMs && *r.rrSdMs > kVaryingShare * *meanRr;
    if (r.Count(BeatClass::N) >= 3) {
        if (!leads.bP) {
            if (bVarying)
                r.findings << QStringLiteral(
                    "Irregular rhythm without P waves — consider atrial fibrillation");
        } else if (const std::optional<bool> inRange = RateInReference(species, rateBpm);
                   inRange && !*inRange) {
            const SpeciesReference& ref = ReferenceOf(species);
            r.findings << (*rateBpm > ref.nRateHi ? QStringLiteral("Sinus tachycardia")
                                                  : QStringLiteral("Sinus bradycardia"));
        } else {
            r.findings << (bVarying ? QStringLiteral("Sinus arrhythmia")
                                    : QStringLiteral("Sinus rhythm"));
        }
    }
    if (const int n = r.Count(BeatClass::V))
        r.findings << QStringLiteral("Ventricular premature complexes (%1)").arg(n);
    if (const int n = r.Count(BeatClass::S))
        r.findings << QStringLiteral("Supraventricular premature complexes (%1)").arg(n);
    if (r.nBlockedP > 0)
        r.findings << QStringLiteral("P waves not conducted (%1) — consider second-degree AV block")
                          .arg(r.nBlockedP);
}

} // namespace

void ClassifyBeats(const TraceSet& traces, const EcgDelineation& d, Species species,
                   std::optional<double> rateBpm, BeatRhythm& out) {
    out = {};
    if (d.nBeats < 1 || d.nBeats > kMaxBeats || d.nLeads != traces.nLeads)
        return;
    out.nBeats = d.nBeats;
    std::copy_n(d.fiducials.begin(), d.nBeats, out.samples.begin());
    const TemplateLeads leads = LeadsOf(d);

    // The dominant beats' width and interval.
    std::array<double, kMaxBeats> gather{};
    int n = 0;
    for (int b = 0; b < d.nBeats; ++b)
        if (d.dominant[std::size_t(b)])
            gather[std::size_t(n++)] = ComplexWidth(traces, d.fiducials[std::size_t(b)]);
    const double dominantWidth = Median(gather.data(), n);
    n = 0;
    for (int b = 1; b < d.nBeats; ++b)
        if (d.dominant[std::size_t(b)] && d.dominant[std::size_t(b - 1)])
            gather[std::size_t(n++)] =
                double(d.fiducials[std::size_t(b)] - d.fiducials[std::size_t(b - 1)]);
    const double dominantRr = n > 0 ? Median(gather.data(), n) : d.rrSamples;
    const std::optional<double> qrsLimit = ReferenceOf(species).standard.qrsMs.hi;
    const double qrsLimitSamples = qrsLimit ? *qrsLimit * kSamplesPerMs : 0.0;

    for (int b = 0; b < d.nBeats; ++b) {
        const int fiducial = d.fiducials[std::size_t(b)];
        BeatTiming timing;
        const double running = RunningInterval(out, b, dominantRr);
        if (b > 0 && running > 0.0)
            timing.prematurity = double(fiducial - d.fiducials[std::size_t(b - 1)]) / running;
        if (b + 1 < d.nBeats && running > 0.0)
            timing.pause = double(d.fiducials[std::size_t(b + 1)] - fiducial) / running;
        out.classes[std::size_t(b)] =
            ClassOf(FeaturesOf(traces, d, leads, fiducial), dominantWidth, timing, qrsLimitSamples);
    }
    Summarise(traces, d, leads, species, rateBpm, dominantRr, out);
}

QString RhythmLabel(const BeatRhythm& rhythm) {
    return rhythm.findings.join(QStringLiteral("; "));
}
