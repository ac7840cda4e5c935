#include "SyntheticEcg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<EcgInstant> Record(const EcgOptions& options, int seconds) {
    SyntheticEcg ecg(options);
    std::vector<EcgInstant> out(size_t(seconds) * SyntheticEcg::kSampleRate);
    for (EcgInstant& inst : out)
        ecg.Next(&inst);
    return out;
}

// R peaks of a channel: local maxima above 60 % of the largest value, at least 150 ms apart.
std::vector<int> RPeaks(const std::vector<EcgInstant>& rec, int channel) {
    int top = 0;
    for (const EcgInstant& inst : rec)
        top = std::max(top, inst.units[channel]);
    std::vector<int> peaks;
    for (size_t n = 1; n + 1 < rec.size(); ++n) {
        const int v = rec[n].units[channel];
        if (v < 0.6 * top || v < rec[n - 1].units[channel] || v <= rec[n + 1].units[channel])
            continue;
        if (!peaks.empty() && int(n) - peaks.back() < 45)
            continue;
        peaks.push_back(int(n));
    }
    return peaks;
}

// The open spans of a beat's waves, seconds: P (if any), QRS, T.
std::vector<std::pair<double, double>> WaveSpans(const EcgBeatTruth& b) {
    std::vector<std::pair<double, double>> spans;
    if (b.dPOn)
        spans.emplace_back(*b.dPOn, *b.dPOff);
    spans.emplace_back(b.dQrsOn, b.dQrsOff);
    spans.emplace_back(b.dTOn, b.dTEnd);
    return spans;
}

double InstantTime(int k) {
    return double(k) / 300.0;
}

// How many waves of `beats` are under way at instant k.
int WavesAt(const std::vector<EcgBeatTruth>& beats, int k) {
    const double t = InstantTime(k);
    int n = 0;
    for (const EcgBeatTruth& b : beats)
        for (const auto& [on, off] : WaveSpans(b))
            n += t > on && t < off;
    return n;
}

} // namespace

TEST(SyntheticEcg, LimbLeadsComeFromOneVector) {
    // Whatever the disturbances, the six limb leads obey Einthoven's and Goldberger's
    // relations in the source, and III = II - I holds exactly for the integer samples.
    for (Animal animal : {Animal::Dog, Animal::Cat}) {
        for (int flags = 0; flags < 8; ++flags) {
            EcgOptions o;
            o.animal = animal;
            o.bNoise = flags & 1;
            o.bHum = flags & 2;
            o.bWander = flags & 4;
            o.nSeed = 100 + quint64(flags);
            SCOPED_TRACE(testing::Message()
                         << "cat " << (animal == Animal::Cat) << " flags " << flags);
            for (const EcgInstant& inst : Record(o, 5)) {
                const auto& s = inst.source;
                ASSERT_NEAR(s[kChIII], s[kChII] - s[kChI], 1e-9);
                ASSERT_NEAR(s[kChaVR], -(s[kChI] + s[kChII]) / 2.0, 1e-9);
                ASSERT_NEAR(s[kChaVL], s[kChI] - s[kChII] / 2.0, 1e-9);
                ASSERT_NEAR(s[kChaVF], s[kChII] - s[kChI] / 2.0, 1e-9);
                const auto& u = inst.units;
                ASSERT_EQ(u[kChIII], u[kChII] - u[kChI]);
                ASSERT_EQ(u[kChI], std::lround(s[kChI] * 33.0));
                ASSERT_EQ(u[kChII], std::lround(s[kChII] * 33.0));
            }
        }
    }
}

TEST(SyntheticEcg, HeartRateAndAmplitudesOfEachAnimal) {
    struct Case {
        Animal animal;
        int minBeats, maxBeats; // R peaks in lead II over 10 s
        double minRMv, maxRMv;  // height of the R peaks in II
    };
    const Case cases[] = {
        {Animal::Dog, 17, 23, 1.5, 2.5}, // about 120 a minute
        {Animal::Cat, 26, 34, 0.5, 0.9}, // about 180 a minute
    };
    for (const Case& c : cases) {
        for (quint64 seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message()
                         << "cat " << (c.animal == Animal::Cat) << " seed " << seed);
            EcgOptions o;
            o.animal = c.animal;
            o.nSeed = seed;
            const std::vector<EcgInstant> rec = Record(o, 10);
            const std::vector<int> peaks = RPeaks(rec, kChII);
            EXPECT_GE(int(peaks.size()), c.minBeats);
            EXPECT_LE(int(peaks.size()), c.maxBeats);

            std::vector<int> intervals;
            for (size_t i = 1; i < peaks.size(); ++i) {
                const double mv = rec[peaks[i]].units[kChII] / 33.0;
                EXPECT_GE(mv, c.minRMv);
                EXPECT_LE(mv, c.maxRMv);
                // Deep S in V1 and a tall R in V6 at the R peak of II.
                EXPECT_LT(rec[peaks[i]].units[kChV1], 0);
                EXPECT_GT(rec[peaks[i]].units[kChV1 + 5], 0);
                intervals.push_back(peaks[i] - peaks[i - 1]);
            }
            // The rhythm varies a little from beat to beat, but not wildly.
            const auto [lo, hi] = std::minmax_element(intervals.begin(), intervals.end());
            EXPECT_GT(*hi, *lo);
            EXPECT_LT(*hi - *lo, *lo / 3);
        }
    }
}

TEST(SyntheticEcg, SamplesStayInsideTheByteRangeWithEveryDisturbance) {
    for (Animal animal : {Animal::Dog, Animal::Cat}) {
        for (quint64 seed = 1; seed <= 5; ++seed) {
            EcgOptions o;
            o.animal = animal;
            o.bNoise = o.bHum = o.bWander = true;
            o.nSeed = seed;
            int lo = 0, hi = 0;
            for (const EcgInstant& inst : Record(o, 60))
                for (int v : inst.units) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            // Well inside -126..127: nothing reaches the clamp.
            EXPECT_GT(lo, -110) << seed;
            EXPECT_LT(hi, 110) << seed;
        }
    }
}

TEST(SyntheticEcg, DisturbancesShowWhereTheyShould) {
    // Each disturbance adds a visible but moderate difference to the clean ECG of the same
    // seed, and only the mains hum adds it at 50 Hz.
    EcgOptions clean;
    clean.nSeed = 9;
    const std::vector<EcgInstant> base = Record(clean, 10);
    struct Case {
        const char* what;
        bool bNoise, bHum, bWander;
    };
    const Case cases[] = {
        {"noise", true, false, false}, {"hum", false, true, false}, {"wander", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EcgOptions o = clean;
        o.bNoise = c.bNoise;
        o.bHum = c.bHum;
        o.bWander = c.bWander;
        const std::vector<EcgInstant> rec = Record(o, 10);
        double power = 0.0, re = 0.0, im = 0.0;
        for (size_t n = 0; n < rec.size(); ++n) {
            const double d = rec[n].source[kChII] - base[n].source[kChII];
            power += d * d;
            const double phase = 2.0 * std::numbers::pi * 50.0 * double(n) / 300.0;
            re += d * std::cos(phase);
            im += d * std::sin(phase);
        }
        power /= double(rec.size());
        // Amplitude at 50 Hz over two: 0.707 of the RMS for a pure tone.
        const double fiftyHz = std::hypot(re, im) / double(rec.size());
        EXPECT_GT(power, 1e-5); // visible
        EXPECT_LT(power, 0.1);  // but no more than about 0.3 mV
        if (c.bHum)
            EXPECT_GT(fiftyHz, 0.3 * std::sqrt(power));
        else
            EXPECT_LT(fiftyHz, 0.1 * std::sqrt(power));
    }
}

TEST(SyntheticEcg, WavesBeginAndEndExactlyWhereItsBeatsSay) {
    // Noise-free: outside the waves the ECG is exactly the baseline, just inside every onset
    // and end it is not, and every beat has the intervals asked for (0 takes the animal's).
    struct Case {
        const char* what;
        Animal animal;
        EcgIntervals asked;
        bool bSteady, bFibrillation;
        EcgIntervals expected;
        int seconds;
    };
    const Case cases[] = {
        {"dog as usual", Animal::Dog, {}, false, false, {120, 40, 100, 50, 200}, 10},
        {"cat as usual, steady", Animal::Cat, {}, true, false, {180, 35, 70, 35, 150}, 10},
        {"slow dog", Animal::Dog, {60, 30, 120, 45, 220}, false, false, {60, 30, 120, 45, 220}, 15},
        {"fast cat", Animal::Cat, {240, 30, 60, 30, 130}, true, false, {240, 30, 60, 30, 130}, 10},
        // A horse's long waves at the slowest rate: the beats must come early and stay late.
        {"horse", Animal::Dog, {30, 120, 300, 120, 500}, true, false, {30, 120, 300, 120, 500}, 20},
        // PR + QT beyond the beat interval: the T wave runs into the next P wave.
        {"dog at 300", Animal::Dog, {300, 0, 0, 0, 0}, true, false, {300, 40, 100, 50, 200}, 5},
        {"dog, AF", Animal::Dog, {0, 0, 0, 0, 180}, false, true, {120, 40, 100, 50, 180}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EcgOptions o;
        o.animal = c.animal;
        o.nSeed = 21;
        o.dRateBpm = c.asked.dRateBpm;
        o.dPMs = c.asked.dPMs;
        o.dPrMs = c.asked.dPrMs;
        o.dQrsMs = c.asked.dQrsMs;
        o.dQtMs = c.asked.dQtMs;
        o.bSteadyRate = c.bSteady;
        o.bAtrialFibrillation = c.bFibrillation;
        o.bFibrillationWaves = false;
        SyntheticEcg ecg(o);
        std::vector<EcgInstant> rec(size_t(c.seconds) * 300);
        for (EcgInstant& inst : rec)
            ecg.Next(&inst);
        const EcgIntervals& e = c.expected;
        const EcgIntervals& in = ecg.Intervals();
        EXPECT_EQ(in.dRateBpm, e.dRateBpm);
        EXPECT_EQ(in.dPMs, e.dPMs);
        EXPECT_EQ(in.dPrMs, e.dPrMs);
        EXPECT_EQ(in.dQrsMs, e.dQrsMs);
        EXPECT_EQ(in.dQtMs, e.dQtMs);

        const std::vector<EcgBeatTruth> beats = ecg.Beats();
        const double rr = 60.0 / e.dRateBpm;
        ASSERT_GE(double(beats.size()), c.seconds / rr - 2.0);
        ASSERT_LE(double(beats.size()), c.seconds / rr + 3.0);
        const bool bExactQt = c.asked.dQtMs > 0.0 || c.bSteady;
        double qtLo = 1.0, qtHi = 0.0;
        for (size_t i = 0; i < beats.size(); ++i) {
            SCOPED_TRACE(i);
            const EcgBeatTruth& b = beats[i];
            ASSERT_EQ(b.dPOn.has_value(), !c.bFibrillation);
            ASSERT_EQ(b.dPOff.has_value(), !c.bFibrillation);
            if (b.dPOn) {
                EXPECT_NEAR(b.dQrsOn - *b.dPOn, e.dPrMs / 1000.0, 1e-9);
                EXPECT_NEAR(*b.dPOff - *b.dPOn, e.dPMs / 1000.0, 1e-9);
            }
            EXPECT_NEAR(b.dQrsOff - b.dQrsOn, e.dQrsMs / 1000.0, 1e-9);
            EXPECT_GT(b.dRPeak, b.dQrsOn);
            EXPECT_LT(b.dRPeak, b.dQrsOff);
            EXPECT_GT(b.dTOn, b.dQrsOff); // an ST segment
            EXPECT_LT(b.dTOn, b.dTEnd);
            const double qt = b.dTEnd - b.dQrsOn;
            if (bExactQt)
                EXPECT_NEAR(qt, e.dQtMs / 1000.0, 1e-9);
            qtLo = std::min(qtLo, qt);
            qtHi = std::max(qtHi, qt);
            if (i == 0)
                continue;
            const double interval = b.dQrsOn - beats[i - 1].dQrsOn;
            const double swing = c.bSteady ? 1e-9 : c.bFibrillation ? 0.25 : 0.1;
            EXPECT_NEAR(interval, rr, swing * rr);
        }
        // Left to itself, the QT follows the beat interval a little.
        if (!bExactQt) {
            EXPECT_GT(qtHi - qtLo, 0.005);
            EXPECT_GT(qtLo, 0.9 * e.dQtMs / 1000.0);
            EXPECT_LT(qtHi, 1.15 * e.dQtMs / 1000.0);
        }

        // The baseline outside every wave; lead II inside every edge where no other wave is.
        for (int k = 0; k < int(rec.size()); ++k)
            if (WavesAt(beats, k) == 0)
                for (double v : rec[size_t(k)].source)
                    ASSERT_EQ(v, 0.0) << "instant " << k;
        int edges = 0;
        for (const EcgBeatTruth& b : beats) {
            for (const auto& [on, off] : WaveSpans(b)) {
                int first = int(std::floor(on * 300.0));
                while (InstantTime(first) <= on)
                    ++first;
                int last = int(std::ceil(off * 300.0));
                while (InstantTime(last) >= off)
                    --last;
                for (int k : {first, last}) {
                    if (k < 0 || k >= int(rec.size()) || WavesAt(beats, k) != 1)
                        continue;
                    EXPECT_NE(rec[size_t(k)].source[kChII], 0.0) << "instant " << k;
                    ++edges;
                }
            }
        }
        EXPECT_GT(edges, int(beats.size())); // most edges were free to be checked

        // A steady rhythm shows its rate in the R peaks too.
        if (c.bSteady) {
            const std::vector<int> peaks = RPeaks(rec, kChII);
            ASSERT_GE(double(peaks.size()), c.seconds / rr - 2.0);
            for (size_t i = 1; i < peaks.size(); ++i)
                EXPECT_NEAR(peaks[i] - peaks[i - 1], 300.0 * rr, 1.0) << "peak " << i;
        }
    }
}

TEST(SyntheticEcg, AtrialFibrillationHasNoPWavesAndAnIrregularRhythm) {
    // Beat intervals drawn independently within 25 % of the mean change a lot from one beat
    // to the next; the sinus rhythm of the same seed changes little. The fibrillation waves
    // alone are what switching them on adds.
    for (Animal animal : {Animal::Dog, Animal::Cat}) {
        SCOPED_TRACE(animal == Animal::Cat ? "cat" : "dog");
        struct Rhythm {
            double meanRr = 0.0, meanStep = 0.0, lo = 1e9, hi = 0.0;
        };
        auto rhythmOf = [](const std::vector<EcgBeatTruth>& beats) {
            Rhythm r;
            for (size_t i = 1; i < beats.size(); ++i) {
                const double rr = beats[i].dQrsOn - beats[i - 1].dQrsOn;
                r.meanRr += rr;
                r.lo = std::min(r.lo, rr);
                r.hi = std::max(r.hi, rr);
                if (i > 1)
                    r.meanStep += std::fabs(rr - (beats[i - 1].dQrsOn - beats[i - 2].dQrsOn));
            }
            r.meanRr /= double(beats.size() - 1);
            r.meanStep /= double(beats.size() - 2);
            return r;
        };
        EcgOptions o;
        o.animal = animal;
        o.nSeed = 5;
        o.bAtrialFibrillation = true;
        o.bFibrillationWaves = false;
        SyntheticEcg flat(o);
        o.bFibrillationWaves = true;
        SyntheticEcg waves(o);
        o.bAtrialFibrillation = false;
        SyntheticEcg sinus(o);
        const double rr = animal == Animal::Cat ? 60.0 / 180.0 : 60.0 / 120.0;
        double top = 0.0;
        int crossings = 0;
        double last = 0.0;
        constexpr int kSeconds = 60;
        for (int k = 0; k < kSeconds * 300; ++k) {
            EcgInstant a, b, s;
            flat.Next(&a);
            waves.Next(&b);
            sinus.Next(&s);
            const double f = b.source[kChII] - a.source[kChII];
            top = std::max(top, std::fabs(f));
            crossings += (f > 0.0) != (last > 0.0);
            last = f;
        }
        const std::vector<EcgBeatTruth> beats = flat.Beats();
        for (const EcgBeatTruth& b : beats)
            ASSERT_FALSE(b.dPOn.has_value());
        const Rhythm af = rhythmOf(beats);
        EXPECT_NEAR(af.meanRr, rr, 0.04 * rr);
        EXPECT_GE(af.lo, 0.75 * rr - 1e-9);
        EXPECT_LE(af.hi, 1.25 * rr + 1e-9);
        EXPECT_GT(af.hi - af.lo, 0.35 * rr);
        EXPECT_GT(af.meanStep, 0.1 * rr);
        const Rhythm sr = rhythmOf(sinus.Beats());
        EXPECT_LT(sr.meanStep, 0.04 * rr);
        // About 0.05 mV at 4 to 9 Hz: two crossings a cycle.
        EXPECT_GT(top, 0.03);
        EXPECT_LT(top, 0.07);
        EXPECT_GT(crossings, 2 * 4 * kSeconds);
        EXPECT_LT(crossings, 2 * 9 * kSeconds);
    }
}
