#include "SyntheticEcg.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

using std::numbers::pi;

struct Vector {
    double x, y, z; // millivolts at the wave's peak
};

struct AnimalProfile {
    EcgIntervals intervals;
    double breathPeriod; // seconds
    double rrSwing;      // respiratory change of the beat interval, relative
    double rrJitter;     // random change of the beat interval, relative
    Vector p, q, r, s, t;
    // A ventricular premature beat: a small first deflection, a large main one pointing up
    // and to the right (negative in II), and a T wave opposite to it.
    Vector vFirst, vMain, vT;
};

// A dog: mean axis about +70 degrees, R about 2 mV in II. A cat: smaller, faster, narrower.
// Ventricular beats: about -2.9 mV in II for the dog, -1.1 mV for the cat.
constexpr AnimalProfile kDog = {{120.0, 40.0, 100.0, 50.0, 200.0},
                                3.0,
                                0.04,
                                0.015,
                                {0.14, 0.20, 0.05},
                                {-0.10, -0.28, 0.10},
                                {0.72, 1.97, -0.60},
                                {-0.06, -0.34, -0.20},
                                {0.20, 0.20, 0.15},
                                {0.30, 0.35, 0.20},
                                {-1.20, -2.70, 1.00},
                                {0.35, 0.80, -0.30}};
constexpr AnimalProfile kCat = {{180.0, 35.0, 70.0, 35.0, 150.0},
                                2.2,
                                0.02,
                                0.012,
                                {0.06, 0.10, 0.02},
                                {-0.03, -0.08, 0.03},
                                {0.19, 0.72, -0.20},
                                {-0.02, -0.08, -0.05},
                                {0.06, 0.10, 0.05},
                                {0.10, 0.12, 0.07},
                                {-0.45, -1.00, 0.35},
                                {0.13, 0.30, -0.10}};

const AnimalProfile& Profile(Animal a) {
    return a == Animal::Cat ? kCat : kDog;
}

// How the QRS is shared among Q, R and S, and how the time from the QRS offset to the T end
// is shared between the ST segment and the T wave, whose peak comes after 60 % of it.
constexpr double kQEnd = 0.2;
constexpr double kREnd = 0.7;
constexpr double kStShare = 0.25;
constexpr double kTRise = 0.6;
// In atrial fibrillation each beat interval lies within this much of the mean.
constexpr double kFibrillationRr = 0.25;
// The shortest stretch from the QRS offset to the T end.
constexpr double kMinJtMs = 10.0;

// Premature beats: coupling intervals as parts of the beat interval, the supraventricular
// beat's P wave (its size against the sinus P wave, its PR against the sinus PR), the
// ventricular beat's width against the usual QRS and where its main deflection peaks.
constexpr double kSupraventricularCoupling = 0.68;
constexpr double kSupraventricularP = -0.6;
constexpr double kSupraventricularPr = 0.8;
constexpr double kVentricularCoupling = 0.62;
constexpr double kVentricularWidth = 2.0;
constexpr double kVentricularPeak = 0.5;

// A half sine on (a, b), zero elsewhere: it leaves and meets the baseline at a slope.
double HalfSine(double t, double a, double b) {
    if (t <= a || t >= b)
        return 0.0;
    return std::sin(pi * (t - a) / (b - a));
}

// Two quarter sines on (a, b) meeting at their peak m: a slower rise and a quicker fall.
double SkewedLobe(double t, double a, double m, double b) {
    if (t <= a || t >= b)
        return 0.0;
    if (t < m)
        return std::sin(0.5 * pi * (t - a) / (m - a));
    return std::sin(0.5 * pi * (b - t) / (b - m));
}

// Electrode directions as the dipole sees them. The limb electrodes form an equilateral
// triangle around the heart (so their mean is zero, and so is Wilson's terminal for the heart's
// part); the chest electrodes lie around the chest from the right (V1) to the left side (V6).
constexpr double kSqrt3 = 1.7320508075688772;
constexpr std::array<double, 3> kLimbDir[3] = {
    {-0.5, -kSqrt3 / 6.0, 0.0}, // RA
    {0.5, -kSqrt3 / 6.0, 0.0},  // LA
    {0.0, kSqrt3 / 3.0, 0.0},   // LL
};
constexpr double kChestAngleDeg[kChestChannelCount] = {120.0, 100.0, 80.0, 60.0, 30.0, 0.0};
constexpr double kChestTilt = 0.15;
constexpr double kChestGain = 1.5; // the chest electrodes sit closer to the heart

constexpr double kNoiseMv = 0.015;
constexpr double kHumHz = 50.0;
constexpr double kDriftHz = 0.07;

// Fibrillation waves: amplitudes in II of three components of 5 to 8 Hz, each swaying by
// about 1 Hz either way every five seconds, so that they run between 4 and 9 Hz.
constexpr double kFibrillationMv[3] = {0.03, 0.02, 0.015};
constexpr double kFibrillationSwayHz = 0.2;
constexpr double kFibrillationSway = 5.0; // phase swing, radians: 5 x 0.2 Hz = 1 Hz either way

int Quantise(double mv) {
    const long v = std::lround(mv * SyntheticEcg::kUnitsPerMillivolt);
    return int(std::clamp<long>(v, SyntheticEcg::kMinUnits, SyntheticEcg::kMaxUnits));
}

EcgIntervals EffectiveIntervals(const EcgOptions& o) {
    const EcgIntervals& d = Profile(o.animal).intervals;
    auto pick = [](double v, double fallback, double lo, double hi) {
        return v > 0.0 ? std::clamp(v, lo, hi) : fallback; // NaN too takes the fallback
    };
    EcgIntervals iv{pick(o.dRateBpm, d.dRateBpm, 10.0, 600.0), pick(o.dPMs, d.dPMs, 1.0, 1000.0),
                    pick(o.dPrMs, d.dPrMs, 1.0, 1000.0), pick(o.dQrsMs, d.dQrsMs, 1.0, 1000.0),
                    pick(o.dQtMs, d.dQtMs, 1.0, 1000.0)};
    iv.dQtMs = std::max(iv.dQtMs, iv.dQrsMs + kMinJtMs);
    return iv;
}

} // namespace

SyntheticEcg::SyntheticEcg(const EcgOptions& options)
    : m_options(options), m_intervals(EffectiveIntervals(options)), m_bFixedQt(options.dQtMs > 0.0),
      m_nRandom(options.nSeed), m_nNoiseRandom(~options.nSeed),
      m_dMeanRr(60.0 / m_intervals.dRateBpm), m_dBreathPeriod(Profile(options.animal).breathPeriod),
      m_beats(kBeatHistory) {
    if (!IsRhythmScript(m_options.rhythm))
        m_options.rhythm.clear();
    std::vector<EcgRateStep>& steps = m_options.rateSteps;
    std::erase_if(steps, [](const EcgRateStep& s) {
        return !std::isfinite(s.dSeconds) || !std::isfinite(s.dRateBpm) || !(s.dRateBpm > 0.0);
    });
    std::stable_sort(steps.begin(), steps.end(), [](const EcgRateStep& a, const EcgRateStep& b) {
        return a.dSeconds < b.dSeconds;
    });
    for (EcgRateStep& s : steps)
        s.dRateBpm = std::clamp(s.dRateBpm, 10.0, 600.0);
    for (int e = 0; e < kElectrodeCount; ++e) {
        m_humAmp[e] = 0.03 + 0.09 * Uniform(m_nRandom);
        m_humPhase[e] = 0.3 * Uniform(m_nRandom);
        m_wanderAmp[e] = (Uniform(m_nRandom) * 2.0 - 1.0) * 0.12;
        m_wanderPhase[e] = 2.0 * pi * Uniform(m_nRandom);
        m_driftAmp[e] = 0.10 * Uniform(m_nRandom);
        m_driftPhase[e] = 2.0 * pi * Uniform(m_nRandom);
    }
    for (int k = 0; k < kFibrillationParts; ++k) {
        m_fibHz[k] = 5.0 + 3.0 * Uniform(m_nRandom);
        m_fibPhase[k] = 2.0 * pi * Uniform(m_nRandom);
        m_fibSwayPhase[k] = 2.0 * pi * Uniform(m_nRandom);
    }
    // The first beat, a sinus beat, falls anywhere within one interval before the start, or as
    // many more intervals back as it takes for the T wave of the beat before it to end before
    // the start. The script begins with the beat after it.
    const double qt = m_intervals.dQtMs / 1000.0;
    const double back = std::floor(1.2 * qt / (0.7 * m_dMeanRr));
    m_beats[0] = {-(Uniform(m_nRandom) + back) * m_dMeanRr, 1.0, qt};
    m_nBeatsMade = 1;
    m_dSlotQrs = m_dSinusQrs = m_beats[0].dQrsOn;
    if (InAsystole(FirstOnset(m_beats[0])))
        m_nBeatsMade = m_nFirstLive = 0;
}

bool SyntheticEcg::InAsystole(double t) const {
    return m_options.dAsystoleSeconds && t >= *m_options.dAsystoleSeconds &&
           !(m_options.dAsystoleEndSeconds && t >= *m_options.dAsystoleEndSeconds);
}

EcgIntervals SyntheticEcg::DefaultIntervals(Animal animal) {
    return Profile(animal).intervals;
}

bool SyntheticEcg::IsRhythmScript(std::string_view script) {
    return script.find_first_not_of(kRhythmLetters) == std::string_view::npos;
}

double SyntheticEcg::Uniform(quint64& state) {
    // SplitMix64: small, fast and the same on every platform.
    quint64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

double SyntheticEcg::Gaussian(quint64& state) {
    const double u1 = 1.0 - Uniform(state); // in (0, 1]
    const double u2 = Uniform(state);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * pi * u2);
}

bool SyntheticEcg::HasP(const Beat& b) const {
    return !m_options.bAtrialFibrillation && b.slot != Slot::Ventricular;
}

SyntheticEcg::WaveTimes SyntheticEcg::TimesOf(const Beat& b) const {
    const EcgIntervals& iv = m_intervals;
    double prMs = iv.dPrMs;
    double qrsMs = iv.dQrsMs;
    double qt = b.dQt;
    if (b.slot == Slot::Supraventricular)
        prMs *= kSupraventricularPr;
    if (b.slot == Slot::Ventricular)
        qrsMs *= kVentricularWidth; // dQt holds the extra width already
    WaveTimes w;
    const double qrs = qrsMs / 1000.0;
    const double qrsOn = b.dQrsOn;
    w.pOn = qrsOn - prMs / 1000.0;
    w.pOff = w.pOn + iv.dPMs / 1000.0;
    w.qrsOn = qrsOn;
    w.qEnd = qrsOn + kQEnd * qrs;
    w.rEnd = qrsOn + kREnd * qrs;
    w.qrsOff = qrsOn + qrs;
    w.tEnd = qrsOn + qt;
    w.tOn = w.qrsOff + kStShare * (w.tEnd - w.qrsOff);
    w.tPeak = w.tOn + kTRise * (w.tEnd - w.tOn);
    return w;
}

double SyntheticEcg::FirstOnset(const Beat& b) const {
    if (!HasP(b))
        return b.dQrsOn;
    if (b.slot == Slot::Supraventricular)
        return TimesOf(b).pOn;
    return b.dQrsOn - m_intervals.dPrMs / 1000.0;
}

double SyntheticEcg::LastEnd(const Beat& b) const {
    const double pOffAfterQrsOn = (m_intervals.dPMs - m_intervals.dPrMs) / 1000.0;
    switch (b.slot) {
    case Slot::Sinus:
        return b.dQrsOn + std::max(b.dQt, pOffAfterQrsOn);
    case Slot::Blocked:
        return TimesOf(b).pOff;
    default: {
        const WaveTimes w = TimesOf(b);
        return std::max(w.pOff, w.tEnd);
    }
    }
}

EcgBeatTruth SyntheticEcg::Truth(const Beat& b) const {
    const WaveTimes w = TimesOf(b);
    EcgBeatTruth truth{};
    if (HasP(b)) {
        truth.dPOn = w.pOn;
        truth.dPOff = w.pOff;
    }
    truth.dQrsOn = w.qrsOn;
    truth.dRPeak = 0.5 * (w.qEnd + w.rEnd);
    truth.dQrsOff = w.qrsOff;
    truth.dTOn = w.tOn;
    truth.dTEnd = w.tEnd;
    truth.kind = EcgBeatKind::Sinus;
    if (b.slot == Slot::Supraventricular)
        truth.kind = EcgBeatKind::Supraventricular;
    if (b.slot == Slot::Ventricular) {
        truth.kind = EcgBeatKind::Ventricular;
        truth.dRPeak = w.qrsOn + kVentricularPeak * (w.qrsOff - w.qrsOn);
    }
    return truth;
}

std::vector<EcgBeatTruth> SyntheticEcg::Beats() const {
    std::vector<EcgBeatTruth> out;
    const double tLast = double(m_nInstant - 1) / kSampleRate;
    for (qint64 n = std::max<qint64>(0, m_nBeatsMade - kBeatHistory); n < m_nBeatsMade; ++n) {
        const Beat& b = BeatAt(n);
        if (b.slot != Slot::Blocked && FirstOnset(b) <= tLast)
            out.push_back(Truth(b));
    }
    return out;
}

std::vector<EcgPWaveTruth> SyntheticEcg::BlockedPWaves() const {
    std::vector<EcgPWaveTruth> out;
    const double tLast = double(m_nInstant - 1) / kSampleRate;
    for (qint64 n = std::max<qint64>(0, m_nBeatsMade - kBeatHistory); n < m_nBeatsMade; ++n) {
        const Beat& b = BeatAt(n);
        if (b.slot == Slot::Blocked && FirstOnset(b) <= tLast) {
            const WaveTimes w = TimesOf(b);
            out.push_back({w.pOn, w.pOff});
        }
    }
    return out;
}

double SyntheticEcg::MeanRrAt(double t) const {
    const std::vector<EcgRateStep>& steps = m_options.rateSteps;
    const auto after =
        std::upper_bound(steps.begin(), steps.end(), t,
                         [](double v, const EcgRateStep& s) { return v < s.dSeconds; });
    return after == steps.begin() ? m_dMeanRr : 60.0 / std::prev(after)->dRateBpm;
}

SyntheticEcg::Slot SyntheticEcg::NextSlot() {
    const std::string& script = m_options.rhythm;
    if (script.empty())
        return Slot::Sinus;
    switch (script[size_t(m_nSlots++ % qint64(script.size()))]) {
    case 'S':
        return Slot::Supraventricular;
    case 'V':
        return Slot::Ventricular;
    case 'B':
        return m_options.bAtrialFibrillation ? Slot::Pause : Slot::Blocked;
    case '-':
        return Slot::Pause;
    default:
        return Slot::Sinus;
    }
}

void SyntheticEcg::MakeSlot() {
    const AnimalProfile& p = Profile(m_options.animal);
    const double meanRr = MeanRrAt(m_dSlotQrs);
    const double breath = std::sin(2.0 * pi * m_dSlotQrs / m_dBreathPeriod);
    const double jitter = std::clamp(Gaussian(m_nRandom), -2.0, 2.0);
    double rr = meanRr * (1.0 - p.rrSwing * breath + p.rrJitter * jitter);
    if (m_options.bAtrialFibrillation)
        rr = meanRr * (1.0 + kFibrillationRr * (2.0 * Uniform(m_nRandom) - 1.0));
    if (m_options.bSteadyRate)
        rr = meanRr;
    Beat next;
    next.slot = NextSlot();
    switch (next.slot) {
    case Slot::Supraventricular:
        next.dQrsOn = m_dSlotQrs + kSupraventricularCoupling * rr;
        m_dSinusQrs = next.dQrsOn; // the sinus node is reset
        break;
    case Slot::Ventricular:
        next.dQrsOn = m_dSlotQrs + kVentricularCoupling * rr;
        // Sinus firings up to one interval after it find the ventricles refractory.
        while (m_dSinusQrs < next.dQrsOn)
            m_dSinusQrs += rr;
        break;
    default:
        next.dQrsOn = m_dSinusQrs + rr;
        m_dSinusQrs = next.dQrsOn;
        break;
    }
    if (m_options.bAtrialFibrillation)
        m_dSinusQrs = next.dQrsOn; // no sinus node: the next beat follows this one
    m_dSlotQrs = next.dQrsOn;
    next.dScale = 1.0 + 0.03 * breath + 0.01 * std::clamp(Gaussian(m_nRandom), -2.0, 2.0);
    next.dQt = m_intervals.dQtMs / 1000.0;
    if (!m_bFixedQt)
        next.dQt = std::max(next.dQt * std::sqrt(rr / m_dMeanRr),
                            (m_intervals.dQrsMs + kMinJtMs) / 1000.0);
    if (next.slot == Slot::Ventricular)
        next.dQt += (kVentricularWidth - 1.0) * m_intervals.dQrsMs / 1000.0;
    if (next.slot == Slot::Pause || InAsystole(FirstOnset(next)))
        return;
    // Never reached with the intervals allowed, but a live beat must not be overwritten.
    if (m_nBeatsMade - m_nFirstLive >= kBeatHistory)
        ++m_nFirstLive;
    m_beats[size_t(m_nBeatsMade % kBeatHistory)] = next;
    ++m_nBeatsMade;
}

void SyntheticEcg::ScheduleBeats(double t) {
    // Beats whose waves have all ended leave.
    while (m_nFirstLive < m_nBeatsMade && LastEnd(BeatAt(m_nFirstLive)) < t)
        ++m_nFirstLive;
    // Letters are played until one begins after `t`: every later one begins later still, since
    // each QRS time lies after the one before and no wave begins more than a PR before it.
    const double lead = m_options.bAtrialFibrillation ? 0.0 : m_intervals.dPrMs / 1000.0;
    while (m_dSlotQrs - lead <= t)
        MakeSlot();
}

SyntheticEcg::Vec3 SyntheticEcg::HeartVector(double t) const {
    const AnimalProfile& p = Profile(m_options.animal);
    Vec3 v{0.0, 0.0, 0.0};
    auto add = [&v](double g, const Vector& w) {
        v.x += g * w.x;
        v.y += g * w.y;
        v.z += g * w.z;
    };
    for (qint64 n = m_nFirstLive; n < m_nBeatsMade; ++n) {
        const Beat& b = BeatAt(n);
        const WaveTimes w = TimesOf(b);
        if (t <= std::min(w.pOn, w.qrsOn) || t >= std::max(w.pOff, w.tEnd))
            continue;
        switch (b.slot) {
        case Slot::Blocked:
            add(b.dScale * HalfSine(t, w.pOn, w.pOff), p.p);
            break;
        case Slot::Ventricular: {
            const double peak = w.qrsOn + kVentricularPeak * (w.qrsOff - w.qrsOn);
            add(b.dScale * HalfSine(t, w.qrsOn, w.qEnd), p.vFirst);
            add(b.dScale * SkewedLobe(t, w.qEnd, peak, w.qrsOff), p.vMain);
            add(b.dScale * SkewedLobe(t, w.tOn, w.tPeak, w.tEnd), p.vT);
            break;
        }
        default:
            if (HasP(b)) {
                const double g = b.slot == Slot::Supraventricular ? kSupraventricularP : 1.0;
                add(g * b.dScale * HalfSine(t, w.pOn, w.pOff), p.p);
            }
            add(b.dScale * HalfSine(t, w.qrsOn, w.qEnd), p.q);
            add(b.dScale * HalfSine(t, w.qEnd, w.rEnd), p.r);
            add(b.dScale * HalfSine(t, w.rEnd, w.qrsOff), p.s);
            add(b.dScale * SkewedLobe(t, w.tOn, w.tPeak, w.tEnd), p.t);
            break;
        }
    }
    if (m_options.bAtrialFibrillation && m_options.bFibrillationWaves) {
        // Along the P wave's direction, scaled to millivolts in II.
        double f = 0.0;
        for (int k = 0; k < kFibrillationParts; ++k)
            f += kFibrillationMv[k] *
                 std::sin(2.0 * pi * m_fibHz[k] * t + m_fibPhase[k] +
                          kFibrillationSway *
                              std::sin(2.0 * pi * kFibrillationSwayHz * t + m_fibSwayPhase[k]));
        const double inII = 0.5 * p.p.x + 0.5 * kSqrt3 * p.p.y;
        add(f / inII, p.p);
    }
    return v;
}

void SyntheticEcg::Next(EcgInstant* out) {
    const double t = double(m_nInstant) / kSampleRate;
    ++m_nInstant;
    ScheduleBeats(t);
    const Vec3 h = HeartVector(t);

    // Potentials of RA, LA, LL and the six chest electrodes.
    std::array<double, kElectrodeCount> phi{};
    for (int e = 0; e < 3; ++e)
        phi[e] = h.x * kLimbDir[e][0] + h.y * kLimbDir[e][1] + h.z * kLimbDir[e][2];
    for (int k = 0; k < kChestChannelCount; ++k) {
        const double a = kChestAngleDeg[k] * pi / 180.0;
        phi[3 + k] = kChestGain * (h.x * std::cos(a) + h.y * kChestTilt + h.z * std::sin(a));
    }
    for (int e = 0; e < kElectrodeCount; ++e) {
        if (m_options.bNoise)
            phi[e] += kNoiseMv * Gaussian(m_nNoiseRandom);
        if (m_options.bHum)
            phi[e] += m_humAmp[e] * std::sin(2.0 * pi * kHumHz * t + m_humPhase[e]);
        if (m_options.bWander)
            phi[e] += m_wanderAmp[e] * std::sin(2.0 * pi * t / m_dBreathPeriod + m_wanderPhase[e]) +
                      m_driftAmp[e] * std::sin(2.0 * pi * kDriftHz * t + m_driftPhase[e]);
    }

    const double ra = phi[0], la = phi[1], ll = phi[2];
    const double wilson = (ra + la + ll) / 3.0;
    std::array<double, kEcgChannelCount>& s = out->source;
    s[kChI] = la - ra;
    s[kChII] = ll - ra;
    s[kChIII] = ll - la;
    s[kChaVR] = ra - (la + ll) / 2.0;
    s[kChaVL] = la - (ra + ll) / 2.0;
    s[kChaVF] = ll - (ra + la) / 2.0;
    for (int k = 0; k < kChestChannelCount; ++k)
        s[kChV1 + k] = phi[3 + k] - wilson;

    std::array<int, kEcgChannelCount>& u = out->units;
    u[kChI] = Quantise(s[kChI]);
    u[kChII] = Quantise(s[kChII]);
    for (int lead = kChIII; lead <= kChaVF; ++lead)
        u[lead] = std::clamp(DeriveLimbLead(lead, u[kChI], u[kChII]), kMinUnits, kMaxUnits);
    for (int k = 0; k < kChestChannelCount; ++k)
        u[kChV1 + k] = Quantise(s[kChV1 + k]);
}

int SyntheticEcg::DeriveLimbLead(int lead, int nI, int nII) {
    const int nIII = nII - nI;
    switch (lead) {
    case kChI:
        return nI;
    case kChII:
        return nII;
    case kChIII:
        return nIII;
    case kChaVR:
        return -((nI + nII) / 2);
    case kChaVL:
        return (nI - nIII) / 2;
    case kChaVF:
        return (nII + nIII) / 2;
    default:
        return 0;
    }
}
