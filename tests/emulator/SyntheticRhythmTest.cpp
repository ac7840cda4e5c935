// Scripted rhythms of the synthetic ECG: premature beats, blocked P waves, pauses, asystole and
// rate steps, against beat times worked out by hand; and the parsing of scripts and steps.
#include "RhythmScript.h"
#include "SyntheticEcg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Recording {
    std::vector<EcgInstant> rec;
    std::vector<EcgBeatTruth> beats;
    std::vector<EcgPWaveTruth> blocked;
};

Recording Record(const EcgOptions& options, int seconds) {
    SyntheticEcg ecg(options);
    Recording run;
    run.rec.resize(size_t(seconds) * SyntheticEcg::kSampleRate);
    for (EcgInstant& inst : run.rec)
        ecg.Next(&inst);
    run.beats = ecg.Beats();
    run.blocked = ecg.BlockedPWaves();
    return run;
}

// A dog at 120 a minute, every interval 0.5 s: PR 0.1 s, P 0.04 s, QRS 0.05 s, QT 0.2 s.
EcgOptions SteadyDog(const char* script) {
    EcgOptions o;
    o.nSeed = 17;
    o.bSteadyRate = true;
    o.rhythm = script;
    return o;
}

char Letter(EcgBeatKind kind) {
    return kind == EcgBeatKind::Ventricular        ? 'V'
           : kind == EcgBeatKind::Supraventricular ? 'S'
                                                   : 'N';
}

// Whether any wave of the run is under way at instant k.
bool WaveAt(const Recording& run, int k) {
    const double t = double(k) / 300.0;
    auto in = [t](double on, double off) { return t > on && t < off; };
    for (const EcgBeatTruth& b : run.beats)
        if ((b.dPOn && in(*b.dPOn, *b.dPOff)) || in(b.dQrsOn, b.dQrsOff) || in(b.dTOn, b.dTEnd))
            return true;
    for (const EcgPWaveTruth& p : run.blocked)
        if (in(p.dPOn, p.dPOff))
            return true;
    return false;
}

// Lead II at its largest magnitude within (on, off), with its sign.
double PeakIn(const Recording& run, double on, double off) {
    double peak = 0.0;
    for (int k = std::max(0, int(on * 300.0)); k <= int(off * 300.0) && k < int(run.rec.size());
         ++k)
        if (std::fabs(run.rec[size_t(k)].source[kChII]) > std::fabs(peak))
            peak = run.rec[size_t(k)].source[kChII];
    return peak;
}

// FNV-1a over the sample units, each as four bytes, lowest first.
quint64 UnitsHash(const std::vector<EcgInstant>& rec) {
    quint64 h = 0xcbf29ce484222325ull;
    for (const EcgInstant& inst : rec)
        for (int v : inst.units)
            for (int shift = 0; shift < 32; shift += 8) {
                h ^= (quint32(v) >> shift) & 0xFF;
                h *= 0x100000001b3ull;
            }
    return h;
}

} // namespace

TEST(SyntheticRhythm, ScriptedBeatsComeWhereTheScriptPutsThem) {
    // Times after the first beat (which lies before instant 0 and is no letter of the script):
    // the QRS onset of N, S and V, the P onset of B. The interval is 0.5 s, so an S comes
    // 0.68 x 0.5 = 0.34 s and a V 0.62 x 0.5 = 0.31 s after the beat before it.
    struct Event {
        char letter;
        double t;
    };
    struct Case {
        const char* script;
        std::vector<Event> events;
    };
    const std::vector<Case> cases = {
        // Full compensatory pause: the N after the V two intervals after the N before it.
        {"NNVN",
         {{'N', 0.5},
          {'N', 1.0},
          {'V', 1.31},
          {'N', 2.0},
          {'N', 2.5},
          {'N', 3.0},
          {'V', 3.31},
          {'N', 4.0}}},
        // The sinus node reset: the N one interval after the S.
        {"NS", {{'N', 0.5}, {'S', 0.84}, {'N', 1.34}, {'S', 1.68}, {'N', 2.18}, {'S', 2.52}}},
        // A couplet: the sinus firings at 1.0 and 1.5 come within an interval of a V.
        {"NVV",
         {{'N', 0.5}, {'V', 0.81}, {'V', 1.12}, {'N', 2.0}, {'V', 2.31}, {'V', 2.62}, {'N', 3.5}}},
        // A supraventricular run, each beat coupled to the one before it.
        {"SSSN", {{'S', 0.34}, {'S', 0.68}, {'S', 1.02}, {'N', 1.52}, {'S', 1.86}, {'S', 2.20}}},
        // 3:2 block: the third P wave at its sinus time (a QRS would have come at 1.5).
        {"NNB",
         {{'N', 0.5}, {'N', 1.0}, {'B', 1.4}, {'N', 2.0}, {'N', 2.5}, {'B', 2.9}, {'N', 3.5}}},
        // A pause of one interval, and a V coupled to where the pause's beat would have been.
        {"N-V", {{'N', 0.5}, {'V', 1.31}, {'N', 2.0}, {'V', 2.81}, {'N', 3.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Recording run = Record(SteadyDog(c.script), 5);
        ASSERT_GE(run.beats.size(), 2u);
        const EcgBeatTruth first = run.beats.front();
        EXPECT_EQ(first.kind, EcgBeatKind::Sinus);
        EXPECT_LE(first.dQrsOn, 0.0);
        EXPECT_GT(first.dQrsOn, -0.5);

        // Beats and blocked P waves in time order, after the first beat.
        std::vector<Event> got;
        for (size_t i = 1; i < run.beats.size(); ++i)
            got.push_back({Letter(run.beats[i].kind), run.beats[i].dQrsOn - first.dQrsOn});
        for (const EcgPWaveTruth& p : run.blocked)
            got.push_back({'B', p.dPOn - first.dQrsOn});
        std::sort(got.begin(), got.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
        ASSERT_GE(got.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].letter, c.events[i].letter);
            EXPECT_NEAR(got[i].t, c.events[i].t, 1e-9);
        }

        // The waves of each kind: PR 0.1 s for N and 0.08 s for S, no P for V and a QRS twice
        // the 0.05 s of the others.
        double sinusR = 0.0;
        for (const EcgBeatTruth& b : run.beats)
            if (b.kind == EcgBeatKind::Sinus && b.dQrsOn > 0.0)
                sinusR = std::max(sinusR, PeakIn(run, b.dQrsOn, b.dQrsOff));
        for (const EcgBeatTruth& b : run.beats) {
            SCOPED_TRACE(b.dQrsOn);
            const bool bV = b.kind == EcgBeatKind::Ventricular;
            ASSERT_EQ(b.dPOn.has_value(), !bV);
            if (!bV) {
                const double pr = b.kind == EcgBeatKind::Supraventricular ? 0.08 : 0.1;
                EXPECT_NEAR(b.dQrsOn - *b.dPOn, pr, 1e-9);
                EXPECT_NEAR(*b.dPOff - *b.dPOn, 0.04, 1e-9);
            }
            EXPECT_NEAR(b.dQrsOff - b.dQrsOn, bV ? 0.1 : 0.05, 1e-9);
            EXPECT_GT(b.dRPeak, b.dQrsOn);
            EXPECT_LT(b.dRPeak, b.dQrsOff);
            EXPECT_GT(b.dTOn, b.dQrsOff);
            EXPECT_LT(b.dTOn, b.dTEnd);
            if (bV && b.dQrsOn > 0.0) {
                // Larger than the sinus R and the other way up in II, its T wave opposite.
                const double qrs = PeakIn(run, b.dQrsOn, b.dQrsOff);
                EXPECT_LT(qrs, -1.2 * sinusR);
                EXPECT_GT(PeakIn(run, b.dTOn, b.dTEnd), 0.3 * sinusR);
            }
        }
        for (const EcgPWaveTruth& p : run.blocked)
            EXPECT_NEAR(p.dPOff - p.dPOn, 0.04, 1e-9);

        // Noise-free: exactly the baseline wherever no reported wave is under way, so a blocked
        // P wave has no QRS after it and a pause is empty.
        for (int k = 0; k < int(run.rec.size()); ++k) {
            if (WaveAt(run, k))
                continue;
            for (double v : run.rec[size_t(k)].source)
                ASSERT_EQ(v, 0.0) << "instant " << k;
        }
        for (const EcgPWaveTruth& p : run.blocked) {
            if (p.dPOn > 0.0) {
                EXPECT_NE(PeakIn(run, p.dPOn, p.dPOff), 0.0);
            }
        }
    }
}

TEST(SyntheticRhythm, SinusScriptsLeaveTheEcgAsItWas) {
    // Units of 60 s recorded before scripts existed: their hash, and two instants spelled out.
    struct Case {
        const char* what;
        EcgOptions options;
        quint64 hash;
        int instant;
        std::array<int, kEcgChannelCount> units;
    };
    EcgOptions noisyDog;
    noisyDog.bNoise = noisyDog.bHum = noisyDog.bWander = true;
    noisyDog.nSeed = 7;
    EcgOptions fibrillatingCat;
    fibrillatingCat.animal = Animal::Cat;
    fibrillatingCat.bAtrialFibrillation = true;
    fibrillatingCat.nSeed = 3;
    EcgOptions steadyDog;
    steadyDog.bSteadyRate = true;
    steadyDog.dRateBpm = 150.0;
    steadyDog.dQtMs = 190.0;
    steadyDog.bWander = true;
    const Case cases[] = {
        {"noisy dog, seed 7",
         noisyDog,
         0x23019dd88556de2bull,
         1000,
         {6, 5, -1, -5, 3, 2, -1, -3, -2, 4, 5, 8}},
        {"cat in AF, seed 3",
         fibrillatingCat,
         0x5012773db3f8cd42ull,
         9000,
         {2, 4, 2, -3, 0, 3, 1, 2, 3, 4, 4, 4}},
        {"steady dog at 150",
         steadyDog,
         0xbab3c46d99fa8c3dull,
         150,
         {7, 9, 2, -8, 2, 5, 0, 5, 7, 3, 11, 8}},
    };
    // All sinus, or not a script at all (which is not used).
    for (const char* script : {"", "N", "NNNN", "NNX", "v"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", script '" << script << "'");
            EcgOptions o = c.options;
            o.rhythm = script;
            SyntheticEcg ecg(o);
            EXPECT_EQ(ecg.Rhythm(), SyntheticEcg::IsRhythmScript(script) ? script : "");
            std::vector<EcgInstant> rec(60 * 300);
            for (EcgInstant& inst : rec)
                ecg.Next(&inst);
            EXPECT_EQ(rec[size_t(c.instant)].units, c.units);
            EXPECT_EQ(UnitsHash(rec), c.hash);
            for (const EcgBeatTruth& b : ecg.Beats())
                ASSERT_EQ(b.kind, EcgBeatKind::Sinus);
            EXPECT_TRUE(ecg.BlockedPWaves().empty());
        }
    }
}

TEST(SyntheticRhythm, AsystoleStopsTheBeatsButNotTheDisturbances) {
    EcgOptions o;
    o.nSeed = 4;
    o.rhythm = "NNV";
    o.bNoise = o.bHum = o.bWander = true;
    const Recording beating = Record(o, 6);
    // Asystole between the P wave and the QRS of the first sinus beat after 2 s: that beat
    // has begun, so it ends as usual; none comes after it.
    size_t last = 0;
    while (last < beating.beats.size() &&
           (beating.beats[last].dQrsOn < 2.0 || !beating.beats[last].dPOn))
        ++last;
    ASSERT_LT(last + 1, beating.beats.size());
    const double asystole = beating.beats[last].dQrsOn - 0.05;
    o.dAsystoleSeconds = asystole;
    const Recording stopping = Record(o, 6);
    o.dAsystoleSeconds = -10.0; // before every beat: the disturbances alone
    const Recording flat = Record(o, 6);
    EXPECT_TRUE(flat.beats.empty());

    ASSERT_EQ(stopping.beats.size(), last + 1);
    for (size_t i = 0; i <= last; ++i) {
        EXPECT_EQ(stopping.beats[i].dQrsOn, beating.beats[i].dQrsOn);
        EXPECT_EQ(stopping.beats[i].kind, beating.beats[i].kind);
    }
    const double end = stopping.beats[last].dTEnd;

    // Until the next beat would have begun the ECG is the beating one; once the last wave has
    // ended it is noise, hum and wander as if there were no heart.
    const EcgBeatTruth& next = beating.beats[last + 1];
    const double nextOn = next.dPOn.value_or(next.dQrsOn);
    for (int k = 0; k < 6 * 300; ++k) {
        const double t = k / 300.0;
        if (t < nextOn) {
            ASSERT_EQ(stopping.rec[size_t(k)].source, beating.rec[size_t(k)].source) << k;
        }
        if (t > end) {
            ASSERT_EQ(stopping.rec[size_t(k)].source, flat.rec[size_t(k)].source) << k;
        }
    }
}

TEST(SyntheticRhythm, RateStepsChangeTheIntervalsThatFollowThem) {
    // 120 a minute, 60 from 1 s, 200 from 3 s: each interval has the rate in force at the beat
    // it starts from. Left to itself the QT follows: 0.2 s at 120, 0.2 x sqrt(2) at 60 and
    // 0.2 x sqrt(0.6) at 200. Steps given out of order, or unusable, come to the same.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<EcgRateStep>> givens = {
        {{1.0, 60.0}, {3.0, 200.0}},
        {{3.0, 200.0}, {nan, 80.0}, {1.0, 60.0}, {2.0, 0.0}},
    };
    for (const std::vector<EcgRateStep>& steps : givens) {
        SCOPED_TRACE(steps.size());
        EcgOptions o = SteadyDog("");
        o.rateSteps = steps;
        const Recording run = Record(o, 6);
        ASSERT_GE(run.beats.size(), 10u);
        int seen60 = 0, seen200 = 0;
        for (size_t i = 1; i < run.beats.size(); ++i) {
            SCOPED_TRACE(i);
            const double from = run.beats[i - 1].dQrsOn;
            const double rr = from < 1.0 ? 0.5 : from < 3.0 ? 1.0 : 0.3;
            const double qt = from < 1.0 ? 0.2 : from < 3.0 ? 0.2828427 : 0.1549193;
            EXPECT_NEAR(run.beats[i].dQrsOn - from, rr, 1e-9);
            EXPECT_NEAR(run.beats[i].dTEnd - run.beats[i].dQrsOn, qt, 1e-6);
            seen60 += rr == 1.0;
            seen200 += rr == 0.3;
        }
        EXPECT_EQ(seen60, 2);
        EXPECT_GE(seen200, 8);
    }
}

TEST(SyntheticRhythm, VentricularBeatsInAtrialFibrillation) {
    // No sinus node: the V at 0.62 of a drawn interval (0.75 to 1.25 x 0.5 s) after the beat
    // before it, the next beat one drawn interval after the V; B leaves out one beat.
    EcgOptions o;
    o.nSeed = 8;
    o.bAtrialFibrillation = true;
    o.bFibrillationWaves = false;
    o.rhythm = "NNVNB";
    const Recording run = Record(o, 30);
    EXPECT_TRUE(run.blocked.empty());
    ASSERT_GE(run.beats.size(), 40u);
    const char cycle[] = "NNVN";
    for (size_t i = 1; i < run.beats.size(); ++i) {
        SCOPED_TRACE(i);
        const EcgBeatTruth& b = run.beats[i];
        const double rr = b.dQrsOn - run.beats[i - 1].dQrsOn;
        const char letter = cycle[(i - 1) % 4];
        EXPECT_EQ(Letter(b.kind), letter);
        EXPECT_FALSE(b.dPOn.has_value());
        EXPECT_NEAR(b.dQrsOff - b.dQrsOn, letter == 'V' ? 0.1 : 0.05, 1e-9);
        if (letter == 'V') {
            EXPECT_GE(rr, 0.62 * 0.375 - 1e-9);
            EXPECT_LE(rr, 0.62 * 0.625 + 1e-9);
        } else if ((i - 1) % 4 == 0 && i > 1) { // after the left-out beat: two intervals
            EXPECT_GE(rr, 0.75 - 1e-9);
            EXPECT_LE(rr, 1.25 + 1e-9);
        } else {
            EXPECT_GE(rr, 0.375 - 1e-9);
            EXPECT_LE(rr, 0.625 + 1e-9);
        }
    }
}

TEST(RhythmScript, ScriptsAndNames) {
    struct Case {
        const char* text;
        const char* script; // null: refused
        const char* error;  // in the message when refused
    };
    const Case cases[] = {
        {"NNVN", "NNVN", nullptr},
        {"N-SBV", "N-SBV", nullptr},
        {"-", "-", nullptr},
        {"vt", "NNNNNNNNVVVVVV", nullptr},
        {"av-block", "NNB", nullptr},
        {"sinus", "", nullptr},
        {"", nullptr,
         "--rhythm needs a pattern of the letters N (sinus), S (supraventricular "
         "premature), V (ventricular premature), B (blocked P wave) and - (pause), "
         "or a named rhythm: sinus, vpc, "},
        {"NNXN", nullptr,
         "--rhythm: 'X' (letter 3 of 'NNXN') is not a beat; a rhythm is a "
         "pattern of the letters N (sinus)"},
        {"N N", nullptr, "--rhythm: ' ' (letter 2 of 'N N') is not a beat"},
        {"nnv", nullptr, "--rhythm: 'nnv' is not a named rhythm (sinus, vpc, bigeminy, "},
        {"VT", nullptr, "--rhythm: 'T' (letter 2 of 'VT') is not a beat"},
        {"N\xc3\xa9", nullptr, "--rhythm: letter 2 of 'N\xc3\xa9' is not a beat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string script = "unchanged", error;
        const bool ok = ParseRhythm("--rhythm", c.text, &script, &error);
        EXPECT_EQ(ok, c.script != nullptr);
        if (ok) {
            EXPECT_EQ(script, c.script);
        } else {
            EXPECT_EQ(script, "unchanged");
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Every name gives its own script, which the ECG plays.
    std::vector<std::string> names;
    for (const RhythmPreset& p : RhythmPresets()) {
        SCOPED_TRACE(p.name);
        std::string script, error;
        EXPECT_TRUE(ParseRhythm("--rhythm", p.name, &script, &error));
        EXPECT_EQ(script, p.script);
        EXPECT_TRUE(SyntheticEcg::IsRhythmScript(script));
        EXPECT_EQ(std::count(names.begin(), names.end(), p.name), 0);
        names.push_back(p.name);
    }
}

TEST(RhythmScript, RateSteps) {
    struct Case {
        const char* text;
        std::vector<EcgRateStep> steps; // empty: refused
        const char* error;
    };
    const Case cases[] = {
        {"10:180", {{10.0, 180.0}}, nullptr},
        {"0:30,2.5:300,60:90.5", {{0.0, 30.0}, {2.5, 300.0}, {60.0, 90.5}}, nullptr},
        {"",
         {},
         "--rate-changes needs steps SECONDS:BPM separated by commas, such as "
         "10:180,20:120, not ''"},
        {"10", {}, "not '10'"},
        {"10:180,", {}, "not ''"},
        {"10:fast", {}, "not '10:fast'"},
        {" 10:180", {}, "not ' 10:180'"},
        {"10:inf", {}, "not '10:inf'"},
        {"10:301", {}, "--rate-changes: the rate of '10:301' is not from 30 to 300 beats a minute"},
        {"-1:100", {}, "--rate-changes: the time of '-1:100' is not from 0 to 1000000 s"},
        {"10:180,10:120", {}, "--rate-changes: the times must rise, but 10 s comes after 10 s"},
        {"10:180,5:120", {}, "the times must rise, but 5 s comes after 10 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<EcgRateStep> steps = {{99.0, 99.0}};
        std::string error;
        const bool ok = ParseRateSteps("--rate-changes", c.text, 30.0, 300.0, &steps, &error);
        EXPECT_EQ(ok, !c.steps.empty());
        if (!ok) {
            EXPECT_EQ(steps.size(), 1u); // untouched
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].dSeconds, c.steps[i].dSeconds);
            EXPECT_EQ(steps[i].dRateBpm, c.steps[i].dRateBpm);
        }
    }
}

// An asystole that ends: the beats that would have begun in it are missing, and the heart goes
// on from where the sinus node stood, beat for beat as if it had never stopped.
TEST(SyntheticRhythm, AnAsystoleThatEndsLeavesOutOnlyItsBeats) {
    EcgOptions o;
    o.dRateBpm = 120.0;
    o.bSteadyRate = true;
    const Recording beating = Record(o, 12);
    o.dAsystoleSeconds = 3.0;
    o.dAsystoleEndSeconds = 7.0;
    const Recording recovering = Record(o, 12);
    std::vector<double> expected;
    for (const EcgBeatTruth& b : beating.beats) {
        const double first = b.dPOn.value_or(b.dQrsOn);
        if (first < 3.0 || first >= 7.0)
            expected.push_back(b.dQrsOn);
    }
    std::vector<double> got;
    for (const EcgBeatTruth& b : recovering.beats)
        got.push_back(b.dQrsOn);
    EXPECT_EQ(got, expected);
    // At 120 a minute the beats are 0.5 s apart: eight of them fall in the 4 s.
    EXPECT_EQ(beating.beats.size() - recovering.beats.size(), 8u);
}

// The scripted anaesthesia: 120 a minute, 80 from 1 min, 55 from 2 min, no beat from 3 min to
// 3 min 15 s, then 100 a minute.
TEST(SyntheticRhythm, ScriptedAnaesthesia) {
    EcgOptions o;
    ApplyAnaesthesia(&o);
    o.bSteadyRate = true;
    const Recording r = Record(o, 240);
    // Between `from` and `to` every interval is `rr`, but for the sinus pauses (twice as long).
    const auto expectIntervals = [&](double from, double to, double rr) {
        int nPauses = 0, n = 0;
        for (std::size_t i = 1; i < r.beats.size(); ++i) {
            if (r.beats[i - 1].dQrsOn < from || r.beats[i].dQrsOn >= to)
                continue;
            const double gap = r.beats[i].dQrsOn - r.beats[i - 1].dQrsOn;
            ++n;
            if (std::abs(gap - 2.0 * rr) < 1e-6)
                ++nPauses;
            else
                EXPECT_NEAR(gap, rr, 1e-6) << r.beats[i].dQrsOn;
        }
        EXPECT_GT(n, 20);
        EXPECT_LE(nPauses, n / 29 + 1);
    };
    expectIntervals(5.0, 55.0, 0.5);
    expectIntervals(65.0, 115.0, 0.75);
    expectIntervals(125.0, 175.0, 60.0 / 55.0);
    expectIntervals(200.0, 235.0, 0.6);
    for (const EcgBeatTruth& b : r.beats)
        EXPECT_FALSE(b.dQrsOn > 180.0 + 0.2 && b.dQrsOn < 195.0) << b.dQrsOn;
}
