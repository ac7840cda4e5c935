#include "SyntheticEcg.h"

#include <algorithm>
#include <cmath>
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
};

// A dog: mean axis about +70 degrees, R about 2 mV in II. A cat: smaller, faster, narrower.
constexpr AnimalProfile kDog = {{120.0, 40.0, 100.0, 50.0, 200.0},
                                3.0,
                                0.04,
                                0.015,
                                {0.14, 0.20, 0.05},
                                {-0.10, -0.28, 0.10},
                                {0.72, 1.97, -0.60},
                                {-0.06, -0.34, -0.20},
                                {0.20, 0.20, 0.15}};
constexpr AnimalProfile kCat = {{180.0, 35.0, 70.0, 35.0, 150.0},
                                2.2,
                                0.02,
                                0.012,
                                {0.06, 0.10, 0.02},
                                {-0.03, -0.08, 0.03},
                                {0.19, 0.72, -0.20},
                                {-0.02, -0.08, -0.05},
                                {0.06, 0.10, 0.05}};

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

// Every instant of a beat's waves, seconds.
struct WaveTimes {
    double pOn, pOff, qrsOn, qEnd, rEnd, qrsOff, tOn, tPeak, tEnd;
};

WaveTimes TimesOf(double qrsOn, double qt, const EcgIntervals& iv) {
    WaveTimes w;
    const double qrs = iv.dQrsMs / 1000.0;
    w.pOn = qrsOn - iv.dPrMs / 1000.0;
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
    // The first beat falls anywhere within one interval before the start, or as many more
    // intervals back as it takes for the T wave of the beat before it to end before the start.
    const double qt = m_intervals.dQtMs / 1000.0;
    const double back = std::floor(1.2 * qt / (0.7 * m_dMeanRr));
    m_beats[0] = {-(Uniform(m_nRandom) + back) * m_dMeanRr, 1.0, qt};
    m_nBeatsMade = 1;
}

EcgIntervals SyntheticEcg::DefaultIntervals(Animal animal) {
    return Profile(animal).intervals;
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

double SyntheticEcg::FirstOnset(const Beat& b) const {
    if (m_options.bAtrialFibrillation)
        return b.dQrsOn;
    return b.dQrsOn - m_intervals.dPrMs / 1000.0;
}

EcgBeatTruth SyntheticEcg::Truth(const Beat& b) const {
    const WaveTimes w = TimesOf(b.dQrsOn, b.dQt, m_intervals);
    EcgBeatTruth truth{};
    if (!m_options.bAtrialFibrillation) {
        truth.dPOn = w.pOn;
        truth.dPOff = w.pOff;
    }
    truth.dQrsOn = w.qrsOn;
    truth.dRPeak = 0.5 * (w.qEnd + w.rEnd);
    truth.dQrsOff = w.qrsOff;
    truth.dTOn = w.tOn;
    truth.dTEnd = w.tEnd;
    return truth;
}

std::vector<EcgBeatTruth> SyntheticEcg::Beats() const {
    std::vector<EcgBeatTruth> out;
    const double tLast = double(m_nInstant - 1) / kSampleRate;
    for (qint64 n = std::max<qint64>(0, m_nBeatsMade - kBeatHistory); n < m_nBeatsMade; ++n) {
        if (FirstOnset(BeatAt(n)) > tLast)
            break;
        out.push_back(Truth(BeatAt(n)));
    }
    return out;
}

void SyntheticEcg::ScheduleBeats(double t) {
    const AnimalProfile& p = Profile(m_options.animal);
    // Beats whose waves have all ended leave; the last beat stays, the next is made from it.
    const double pOffAfterQrsOn = (m_intervals.dPMs - m_intervals.dPrMs) / 1000.0;
    while (m_nFirstLive + 1 < m_nBeatsMade) {
        const Beat& b = BeatAt(m_nFirstLive);
        if (b.dQrsOn + std::max(b.dQt, pOffAfterQrsOn) >= t)
            break;
        ++m_nFirstLive;
    }
    // Beats come in until one begins after `t`: then every beat that may reach `t` is here.
    while (FirstOnset(BeatAt(m_nBeatsMade - 1)) <= t) {
        const Beat& last = BeatAt(m_nBeatsMade - 1);
        const double breath = std::sin(2.0 * pi * last.dQrsOn / m_dBreathPeriod);
        const double jitter = std::clamp(Gaussian(m_nRandom), -2.0, 2.0);
        double rr = m_dMeanRr * (1.0 - p.rrSwing * breath + p.rrJitter * jitter);
        if (m_options.bAtrialFibrillation)
            rr = m_dMeanRr * (1.0 + kFibrillationRr * (2.0 * Uniform(m_nRandom) - 1.0));
        if (m_options.bSteadyRate)
            rr = m_dMeanRr;
        Beat next;
        next.dQrsOn = last.dQrsOn + rr;
        next.dScale = 1.0 + 0.03 * breath + 0.01 * std::clamp(Gaussian(m_nRandom), -2.0, 2.0);
        next.dQt = m_intervals.dQtMs / 1000.0;
        if (!m_bFixedQt)
            next.dQt = std::max(next.dQt * std::sqrt(rr / m_dMeanRr),
                                (m_intervals.dQrsMs + kMinJtMs) / 1000.0);
        // Never reached with the intervals allowed, but a live beat must not be overwritten.
        if (m_nBeatsMade - m_nFirstLive >= kBeatHistory)
            ++m_nFirstLive;
        m_beats[size_t(m_nBeatsMade % kBeatHistory)] = next;
        ++m_nBeatsMade;
    }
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
        const WaveTimes w = TimesOf(b.dQrsOn, b.dQt, m_intervals);
        if (t <= std::min(w.pOn, w.qrsOn) || t >= std::max(w.pOff, w.tEnd))
            continue;
        if (!m_options.bAtrialFibrillation)
            add(b.dScale * HalfSine(t, w.pOn, w.pOff), p.p);
        add(b.dScale * HalfSine(t, w.qrsOn, w.qEnd), p.q);
        add(b.dScale * HalfSine(t, w.qEnd, w.rEnd), p.r);
        add(b.dScale * HalfSine(t, w.rEnd, w.qrsOff), p.s);
        add(b.dScale * SkewedLobe(t, w.tOn, w.tPeak, w.tEnd), p.t);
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
