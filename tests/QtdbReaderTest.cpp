#include "QtdbEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace qtdb;

namespace {

using Bytes = std::vector<std::uint8_t>;

double Gauss(double x, double centre, double sigma) {
    const double u = (x - centre) / sigma;
    return std::exp(-0.5 * u * u);
}

// The vertex of the parabola through the largest sample and its neighbours.
double PeakPosition(const std::vector<double>& y) {
    std::size_t m = 1;
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
        if (y[i] > y[m])
            m = i;
    const double a = y[m - 1], b = y[m], c = y[m + 1];
    return double(m) + 0.5 * (a - c) / (a - 2.0 * b + c);
}

} // namespace

// ---- Format 212 ----

TEST(QtdbFormat212, GroupsDecodeToTwelveBitSamples) {
    struct Case {
        Bytes group;
        int first, second;
    };
    const Case cases[] = {
        {{0x23, 0xF1, 0x45}, 0x123, 0xF45 - 0x1000},          // 291, -187
        {{0x01, 0x8F, 0x7F}, 0xF01 - 0x1000, 0x87F - 0x1000}, // -255, -1921
        {{0xFF, 0x7F, 0x00}, -1, 0x700},                      // -1, 1792
        {{0x00, 0x08, 0xFF}, -2048, 0xFF},                    // the most negative, 255
        {{0xFF, 0x07, 0xFF}, 2047, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<std::vector<int>> s = DecodeFormat212(c.group, 2);
        ASSERT_EQ(s.size(), 2u);
        ASSERT_EQ(s[0].size(), 1u);
        EXPECT_EQ(s[0][0], c.first);
        EXPECT_EQ(s[1][0], c.second);
    }
}

TEST(QtdbFormat212, SamplesRunAcrossFramesAndPartFramesAreDropped) {
    const Bytes bytes = {0x23, 0xF1, 0x45, 0x01, 0x8F, 0x7F, 0x10};
    // Two channels: a frame per group; the odd byte at the end is no frame.
    const std::vector<std::vector<int>> two = DecodeFormat212(bytes, 2);
    EXPECT_EQ(two[0], (std::vector<int>{291, -255}));
    EXPECT_EQ(two[1], (std::vector<int>{-187, -1921}));
    // One signal: both samples of a group are consecutive samples of it.
    EXPECT_EQ(DecodeFormat212(bytes, 1)[0], (std::vector<int>{291, -187, -255, -1921}));
    // Three channels: the second frame would need a third group.
    const std::vector<std::vector<int>> three = DecodeFormat212(bytes, 3);
    EXPECT_EQ(three[0], (std::vector<int>{291}));
    EXPECT_EQ(three[2], (std::vector<int>{-255}));
    // A frame count from the header takes no more.
    EXPECT_EQ(DecodeFormat212(bytes, 2, 1)[1], (std::vector<int>{-187}));
}

TEST(QtdbFormat212, ChecksumIsTheSixteenBitSumReadSigned) {
    EXPECT_EQ(Checksum16(std::vector<int>{1, 2, -4}), -1);
    EXPECT_EQ(Checksum16(std::vector<int>{30000, 30000}), 60000 - 65536);
    EXPECT_EQ(
        Checksum16(std::vector<int>{-2048, -2048, -2048, -2048, -2048, -2048, -2048, -2048, -2048,
                                    -2048, -2048, -2048, -2048, -2048, -2048, -2048, -2048}),
        -34816 + 65536);
}

// ---- Header ----

TEST(QtdbHeader, SignalLinesGiveGainBaselineAndChecks) {
    struct Case {
        std::string line;
        double gain;
        bool bGainGiven;
        int baseline, adcZero, initial, checksum;
        std::string description;
    };
    const Case cases[] = {
        // A baseline in parentheses wins over the ADC zero.
        {"sel100.dat 212 200(0) 11 1024 945 -13873 0 MLII", 200, true, 0, 1024, 945, -13873,
         "MLII"},
        // Without one, the ADC zero is the baseline.
        {"s.dat 212 100 12 1024 -53 29461 0 ECG1", 100, true, 1024, 1024, -53, 29461, "ECG1"},
        // Gain 0 is uncalibrated: read as 200.
        {"s.dat 212 0 12 0 -16 12292 0 ECG1", 200, false, 0, 0, -16, 12292, "ECG1"},
        {"s.dat 212 400(-12)/mV 12 5 7 8 0 V1-V2 lead", 400, true, -12, 5, 7, 8, "V1-V2 lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const std::optional<Header> h = ParseHeader("r 1 250/360 225000\n" + c.line + "\n", error);
        ASSERT_TRUE(h) << error;
        EXPECT_EQ(h->frequency, 250.0);
        EXPECT_EQ(h->nSamples, 225000);
        ASSERT_EQ(h->channels.size(), 1u);
        const SignalSpec& s = h->channels[0];
        EXPECT_EQ(s.format, 212);
        EXPECT_EQ(s.gain, c.gain);
        EXPECT_EQ(s.bGainGiven, c.bGainGiven);
        EXPECT_EQ(s.baseline, c.baseline);
        EXPECT_EQ(s.adcZero, c.adcZero);
        EXPECT_EQ(s.initialValue, c.initial);
        EXPECT_EQ(s.checksum, c.checksum);
        EXPECT_EQ(s.description, c.description);
    }
}

TEST(QtdbHeader, CommentsAreSkippedAndMissingLinesRefused) {
    std::string error;
    const std::optional<Header> h =
        ParseHeader("# made by hand\r\nr 2 250\r\n\r\na.dat 212\r\n# between\r\na.dat 212 "
                    "50\r\n#Produced by xform\r\n",
                    error);
    ASSERT_TRUE(h) << error;
    EXPECT_EQ(h->recordName, "r");
    EXPECT_EQ(h->nSamples, 0);
    ASSERT_EQ(h->channels.size(), 2u);
    EXPECT_EQ(h->channels[0].gain, 200.0);
    EXPECT_EQ(h->channels[1].gain, 50.0);

    for (const char* text : {"r 2 250\na.dat 212\n", "", "# only a comment\n", "r\n",
                             "r 1 0\na.dat 212\n", "r 1 250\na.dat\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHeader(text, error));
        EXPECT_FALSE(error.empty());
        error.clear();
    }
}

// ---- Annotations ----

TEST(QtdbAnnotations, StreamWithSkipAuxAndModifiers) {
    const Bytes bytes = {
        0x0A, 0x9C,                         // '(' at 10
        0x0E, 0x04,                         // N at +14: 24
        0x03, 0xF4,                         // SUB 3, of the N
        0x00, 0xEC, 0x01, 0x00, 0xA0, 0x86, // SKIP 0x000186A0 = 100000
        0x05, 0x60,                         // p at +5: 100029
        0x03, 0xFC, 'a',  'b',  'c',  0x00, // AUX "abc", padded to even
        0x01, 0xF8,                         // CHAN 1, from the p on
        0xFF, 0x6F,                         // t at +1023: 101052
        0x07, 0xF0,                         // NUM 7, from the t on
        0x00, 0xA0,                         // ')' at +0
        0x00, 0x00,                         // the end
        0x0E, 0x04,                         // not read
    };
    std::string error;
    const std::optional<std::vector<Annotation>> a = ParseAnnotations(bytes, error);
    ASSERT_TRUE(a) << error;
    ASSERT_EQ(a->size(), 5u);
    struct Expected {
        long sample;
        int code, subtype, chan, num;
        std::string aux;
    };
    const Expected expected[] = {
        {10, kWaveOn, 0, 0, 0, ""},       {24, kNormal, 3, 0, 0, ""},
        {100029, kPWave, 0, 1, 0, "abc"}, {101052, kTWave, 0, 1, 7, ""},
        {101052, kWaveOff, 0, 1, 7, ""},
    };
    for (std::size_t i = 0; i < a->size(); ++i) {
        SCOPED_TRACE(i);
        const Annotation& got = (*a)[i];
        EXPECT_EQ(got.sample, expected[i].sample);
        EXPECT_EQ(got.code, expected[i].code);
        EXPECT_EQ(got.subtype, expected[i].subtype);
        EXPECT_EQ(got.chan, expected[i].chan);
        EXPECT_EQ(got.num, expected[i].num);
        EXPECT_EQ(got.aux, expected[i].aux);
    }
}

TEST(QtdbAnnotations, SkipIsSignedAndCutStreamsAreRefused) {
    std::string error;
    // N at 10, SKIP -5, N at +0: 5. No end word: the bytes' end ends it.
    const std::optional<std::vector<Annotation>> back =
        ParseAnnotations(Bytes{0x0A, 0x04, 0x00, 0xEC, 0xFF, 0xFF, 0xFB, 0xFF, 0x00, 0x04}, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].sample, 5);

    const Bytes refused[] = {
        {0x00, 0xEC, 0x01, 0x00},                         // cut inside a SKIP
        {0x0A, 0x04, 0x05, 0xFC, 'a', 'b'},               // an AUX of 5 with 2 bytes
        {0x00, 0xEC, 0xFF, 0xFF, 0xEC, 0xFF, 0x0A, 0x04}, // before the start: -20 + 10
    };
    for (const Bytes& b : refused) {
        error.clear();
        EXPECT_FALSE(ParseAnnotations(b, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(QtdbAnnotations, WaveMarksGroupIntoBeats) {
    std::vector<Annotation> marks;
    const auto add = [&](int code, long sample) {
        Annotation a;
        a.code = code;
        a.sample = sample;
        marks.push_back(a);
    };
    // A: every mark but the T onset.
    add(kWaveOn, 100), add(kPWave, 110), add(kWaveOff, 120);
    add(kWaveOn, 140), add(kNormal, 150), add(kWaveOff, 160);
    add(kTWave, 220), add(kWaveOff, 250);
    // B: no P wave; a T onset; then a U wave whose marks belong to nobody.
    add(kWaveOn, 340), add(5, 350), add(kWaveOff, 360);
    add(kWaveOn, 400), add(kTWave, 420), add(kWaveOff, 450);
    add(kWaveOn, 470), add(kUWave, 480), add(kWaveOff, 490);
    // C: peaks without most boundaries; a note between the P and the QRS changes nothing.
    add(kPWave, 500), add(kWaveOff, 510), add(22, 530), add(kNormal, 550), add(kTWave, 620);
    // D: after a gap: a P wave and a T wave too far from the QRS to be its own.
    add(kPWave, 1000), add(kNormal, 1300), add(kTWave, 1600);

    const std::vector<AnnotatedBeat> beats = BeatsOfWaveMarks(marks, 250);
    ASSERT_EQ(beats.size(), 4u);
    using M = std::optional<long>;
    struct Expected {
        long qrsPeak;
        int code;
        M pOn, pPeak, pOff, qrsOn, qrsOff, tOn, tPeak, tOff;
    };
    const M no;
    const Expected expected[] = {
        {150, kNormal, 100, 110, 120, 140, 160, no, 220, 250},
        {350, 5, no, no, no, 340, 360, 400, 420, 450},
        {550, kNormal, no, 500, 510, no, no, no, 620, no},
        {1300, kNormal, no, no, no, no, no, no, no, no},
    };
    for (std::size_t i = 0; i < beats.size(); ++i) {
        SCOPED_TRACE(i);
        const AnnotatedBeat& b = beats[i];
        const Expected& e = expected[i];
        EXPECT_EQ(b.qrsPeak, e.qrsPeak);
        EXPECT_EQ(b.qrs.peak, M(e.qrsPeak));
        EXPECT_EQ(b.code, e.code);
        EXPECT_EQ(b.p.on, e.pOn);
        EXPECT_EQ(b.p.peak, e.pPeak);
        EXPECT_EQ(b.p.off, e.pOff);
        EXPECT_EQ(b.qrs.on, e.qrsOn);
        EXPECT_EQ(b.qrs.off, e.qrsOff);
        EXPECT_EQ(b.t.on, e.tOn);
        EXPECT_EQ(b.t.peak, e.tPeak);
        EXPECT_EQ(b.t.off, e.tOff);
    }
}

// ---- The two records kept with the tests ----

TEST(QtdbRecords, SamplesMatchTheHeadersChecksumsAndFirstValues) {
    struct Case {
        const char* name;
        long nSamples;
        int baseline0;
    };
    for (const Case& c : {Case{"sel100", 225000, 0}, Case{"sel16265", 224999, 0}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<Record> r = LoadRecord(QTDB_DATA, c.name, error);
        ASSERT_TRUE(r) << error;
        EXPECT_EQ(r->header.nSamples, c.nSamples);
        EXPECT_EQ(r->header.frequency, 250.0);
        EXPECT_EQ(r->header.channels[0].baseline, c.baseline0);
        ASSERT_EQ(r->adc.size(), 2u);
        for (std::size_t s = 0; s < 2; ++s) {
            ASSERT_EQ(long(r->adc[s].size()), c.nSamples);
            EXPECT_EQ(r->adc[s][0], r->header.channels[s].initialValue);
            EXPECT_EQ(Checksum16(r->adc[s]), r->header.channels[s].checksum);
        }
    }
}

TEST(QtdbRecords, MarkedBeatsOfSel100) {
    std::string error;
    const std::optional<std::vector<Annotation>> marks =
        LoadAnnotations(std::string(QTDB_DATA) + "/sel100.q1c", error);
    ASSERT_TRUE(marks) << error;
    const std::vector<AnnotatedBeat> beats = BeatsOfWaveMarks(*marks, 250);
    ASSERT_EQ(beats.size(), 30u);
    // The first beat, as marked.
    const AnnotatedBeat& b = beats[0];
    EXPECT_EQ(b.p.on, 150272);
    EXPECT_EQ(b.p.peak, 150290);
    EXPECT_EQ(b.p.off, 150297);
    EXPECT_EQ(b.qrs.on, 150316);
    EXPECT_EQ(b.qrsPeak, 150330);
    EXPECT_EQ(b.qrs.off, 150334);
    EXPECT_EQ(b.t.peak, 150394);
    EXPECT_EQ(b.t.off, 150419);
    for (const AnnotatedBeat& beat : beats) {
        EXPECT_TRUE(beat.p.on && beat.p.off && beat.qrs.on && beat.qrs.off && beat.t.off);
        EXPECT_LT(*beat.p.off, *beat.qrs.on);
        EXPECT_LT(beat.qrsPeak, *beat.t.off);
    }
}

// ---- The recorder's path ----

TEST(QtdbRecorderPath, MillivoltsFromGainAndBaseline) {
    EXPECT_EQ(ToMillivolts(std::vector<int>{1224, 1024, 924}, 200.0, 1024),
              (std::vector<double>{1.0, 0.0, -0.5}));
}

TEST(QtdbRecorderPath, HighPassSettlesOnTheFirstSampleAndDecaysWithItsTimeConstant) {
    // 5 mV held from the start, then a 1-mV step at sample 100 (250 a second).
    std::vector<double> x(2000, 5.0);
    for (std::size_t i = 100; i < x.size(); ++i)
        x[i] = 6.0;
    HighPass(x, 0.05, 250.0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[99], 0.0);
    EXPECT_NEAR(x[100], 1.0, 1e-3);
    // One time constant, 1 / (2 pi 0.05) = 3.183 s, is 795.8 samples: e^-1 left.
    EXPECT_NEAR(x[100 + 796], std::exp(-796.0 / 250.0 / 3.18310), 5e-4);
    EXPECT_NEAR(x[100 + 1592], std::exp(-2.0 * 796.0 / 250.0 / 3.18310), 5e-4);
}

TEST(QtdbRecorderPath, ResamplerKeepsAConstantAndTheLength) {
    const Resampler r = Resampler250To300();
    for (const std::size_t n : {1u, 2u, 5u, 1000u}) {
        const std::vector<double> y = r.Run(std::vector<double>(n, 1.5));
        // floor((n - 1) * 6 / 5) + 1
        const std::size_t nOut = n == 1 ? 1 : n == 2 ? 2 : n == 5 ? 5 : 1199;
        ASSERT_EQ(y.size(), nOut);
        for (const double v : y)
            EXPECT_NEAR(v, 1.5, 1e-12);
    }
    EXPECT_TRUE(r.Run(std::vector<double>{}).empty());
}

TEST(QtdbRecorderPath, ResampledPeaksKeepTheirTime) {
    // A QRS-like peak (sigma 12 ms) at 250-Hz sample k lands at 300-Hz sample 1.2 k.
    const Resampler r = Resampler250To300();
    for (const double k : {100.0, 101.0, 402.5}) {
        SCOPED_TRACE(k);
        std::vector<double> x(500);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = Gauss(double(i), k, 3.0);
        const std::vector<double> y = r.Run(x);
        EXPECT_NEAR(PeakPosition(y), 1.2 * k, 0.01);
        // The whole wave, not only its top.
        for (std::size_t m = 0; m < y.size(); ++m)
            ASSERT_NEAR(y[m], Gauss(double(m) / 1.2, k, 3.0), 2e-4) << m;
    }
}

TEST(QtdbRecorderPath, ResamplerPassesTheEcgBandWithoutImages) {
    // A sine's images after up-sampling (250 - f Hz...) fold back below 150 Hz if they pass.
    const Resampler r = Resampler250To300();
    for (const double f : {1.0, 40.0, 90.0}) {
        SCOPED_TRACE(f);
        std::vector<double> x(2500);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2.0 * std::numbers::pi * f * double(i) / 250.0);
        const std::vector<double> y = r.Run(x);
        for (std::size_t m = 300; m + 300 < y.size(); ++m)
            ASSERT_NEAR(y[m], std::sin(2.0 * std::numbers::pi * f * double(m) / 300.0), 2e-3) << m;
    }
}

TEST(QtdbRecorderPath, QuantisingRoundsAndHoldsTheByteRange) {
    const std::vector<double> mv = {1.0, -1.0, 0.6 / 33.0, 0.4 / 33.0,  -0.6 / 33.0,
                                    3.9, -3.9, -3.8,       127.4 / 33.0};
    std::vector<std::int8_t> out(mv.size());
    EXPECT_EQ(Quantise(mv, 33.0, -126, 127, out), 2);
    EXPECT_EQ(out, (std::vector<std::int8_t>{33, -33, 1, 0, -1, 127, -126, -125, 127}));
}

TEST(QtdbRecorderPath, PeaksOfARecordLandAtTheRecordersTimes) {
    // Unit peaks (1 mV over a 1024 baseline) at 250-Hz samples 500, 1000 and 1505.
    Record r;
    r.header.nSamples = 2500;
    SignalSpec s;
    s.baseline = 1024;
    r.header.channels = {s};
    r.adc.assign(1, std::vector<int>(2500));
    for (std::size_t i = 0; i < 2500; ++i)
        r.adc[0][i] =
            int(std::lround(1024.0 + 200.0 * (Gauss(double(i), 500, 3) + Gauss(double(i), 1000, 3) +
                                              Gauss(double(i), 1505, 3))));
    const RecorderSignals out = RecorderSamples(r, 2, 0.05);
    ASSERT_EQ(out.leads.size(), 1u);
    ASSERT_EQ(out.leads[0].size(), 2999u); // floor(2499 * 6 / 5) + 1
    EXPECT_EQ(out.nClamped, 0);
    for (const std::size_t at : {600u, 1200u, 1806u}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(out.leads[0][at], 33);
        EXPECT_LT(out.leads[0][at - 2], 33);
        EXPECT_LT(out.leads[0][at + 2], 33);
    }
}

// ---- Scoring ----

TEST(QtdbScoring, SummaryAndMedian) {
    const Summary s = Summarise(std::vector<double>{2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0});
    EXPECT_EQ(s.n, 8);
    EXPECT_DOUBLE_EQ(s.mean, 5.0);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(32.0 / 7.0));
    EXPECT_EQ(Summarise(std::vector<double>{3.0}).sd, 0.0);
    EXPECT_EQ(Summarise(std::vector<double>{}).n, 0);
    EXPECT_EQ(Median({5.0, 1.0, 3.0}), 3.0);
    EXPECT_EQ(Median({4.0, 1.0, 3.0, 10.0}), 3.5);
}

TEST(QtdbScoring, BeatsMatchWithinTheTolerance) {
    struct Case {
        std::vector<double> reference, detected;
        long tp, fn, fp;
    };
    const Case cases[] = {
        {{1.0, 2.0, 3.0}, {1.1, 2.2, 3.0, 4.0}, 2, 1, 2},
        // Two detections of one beat: the nearer one counts, the other is false.
        {{1.0}, {0.9, 1.04}, 1, 0, 1},
        // Beats close together each take their own detection.
        {{1.0, 1.2}, {1.05, 1.19}, 2, 0, 0},
        {{1.0, 2.0}, {}, 0, 2, 0},
        {{}, {1.0}, 0, 0, 1},
        // Exactly 150 ms either side matches; 152 ms does not.
        {{1.0, 2.0}, {1.15, 1.85}, 2, 0, 0},
        {{1.0, 2.0}, {1.152, 1.848}, 0, 2, 2},
        // A detection between two beats goes to the nearer; the other beat is missed.
        {{1.0, 1.25}, {1.14}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const DetectionScore s = MatchBeats(c.reference, c.detected, 0.15);
        EXPECT_EQ(s.tp, c.tp);
        EXPECT_EQ(s.fn, c.fn);
        EXPECT_EQ(s.fp, c.fp);
    }
    DetectionScore s{98, 2, 1};
    EXPECT_DOUBLE_EQ(s.Sensitivity(), 0.98);
    EXPECT_DOUBLE_EQ(s.PositivePredictivity(), 98.0 / 99.0);
}

// Ectopic beats are scored over the matched pairs: a reference V named V is found, named
// otherwise or missed it is lost; a V named on a normal or supraventricular beat, or on no beat,
// is false; fusion and unclassifiable reference beats count neither way.
TEST(QtdbScoring, VentricularBeatsScoredOverTheMatchedPairs) {
    const std::vector<ClassedBeat> reference = {
        {1.0, 'N'}, {2.0, 'V'}, {3.0, 'V'}, {4.0, 'V'}, {5.0, 'N'},
        {6.0, 'S'}, {7.0, 'F'}, {8.0, 'Q'}, {9.0, 'V'},
    };
    const std::vector<ClassedBeat> detected = {
        {1.02, 'N'}, {2.05, 'V'}, {3.1, 'N'}, // 4.0 missed
        {5.0, 'V'},  {6.0, 'V'},  {7.0, 'V'}, {8.0, 'V'}, {8.5, 'V'}, {9.0, 'V'},
    };
    const DetectionScore v = ScoreClass(reference, detected, 0.15, 'V');
    EXPECT_EQ(v.tp, 2); // 2.0 and 9.0
    EXPECT_EQ(v.fn, 2); // 3.0 named N, 4.0 missed
    EXPECT_EQ(v.fp, 3); // on 5.0 (N), 6.0 (S) and 8.5 (no beat)
    // The one S beat, named V, is lost; no beat was named S.
    const DetectionScore sv = ScoreClass(reference, detected, 0.15, 'S');
    EXPECT_EQ(sv.tp, 0);
    EXPECT_EQ(sv.fn, 1);
    EXPECT_EQ(sv.fp, 0);
    EXPECT_EQ(AamiClassOf(1), 'N');
    EXPECT_EQ(AamiClassOf(5), 'V');
    EXPECT_EQ(AamiClassOf(8), 'S');
    EXPECT_EQ(AamiClassOf(6), 'F');
    EXPECT_EQ(AamiClassOf(13), 'Q');
}

namespace {

// Fiducial points at 600, 840 and 1200 of a window (the last of another form), with P from -60
// to -30, QRS from -12 to +24 and T ending at +120 samples (300 a second).
EcgDelineation HandDelineation() {
    EcgDelineation d;
    d.nBeats = 3;
    d.fiducials[0] = 600;
    d.fiducials[1] = 840;
    d.fiducials[2] = 1200;
    d.dominant[0] = d.dominant[1] = true;
    d.global.pOn = -60.0;
    d.global.pOff = -30.0;
    d.global.qrsOn = -12.0;
    d.global.qrsOff = 24.0;
    d.global.tEnd = 120.0;
    return d;
}

AnnotatedBeat MarkedBeat(long qrsPeak, std::optional<long> pOn, std::optional<long> pOff,
                         std::optional<long> qrsOn, std::optional<long> qrsOff,
                         std::optional<long> tEnd) {
    AnnotatedBeat b;
    b.qrsPeak = qrsPeak;
    b.qrs.peak = qrsPeak;
    b.p.on = pOn;
    b.p.off = pOff;
    b.qrs.on = qrsOn;
    b.qrs.off = qrsOff;
    b.t.off = tEnd;
    return b;
}

} // namespace

TEST(QtdbScoring, BoundaryErrorsInMillisecondsOnBothTimeBases) {
    const std::optional<long> no;
    // The window starts at 300-Hz sample 3000 (10 s); marks are 250-Hz samples (4 ms each).
    std::vector<AnnotatedBeat> beats = {
        // At 3601.2: fiducial 600. P onset 3540 (11800 ms) against 11792; QRS onset 3588
        // (11960) against 11960; QRS offset 3624 (12080) against 12088; T end 3720 (12400)
        // against 12420. Its P offset is not marked, its P wave is.
        MarkedBeat(3001, 2948, no, 2990, 3022, 3105),
        // At 3840: fiducial 840; no P marks, so the P boundaries given are extra.
        MarkedBeat(3200, no, no, 3190, 3221, 3300),
        // At 4200: fiducial 1200, another form: left out.
        MarkedBeat(3500, 3450, 3480, 3490, 3520, 3600),
        // At 4500: no fiducial within 45 samples: every marked boundary missed.
        MarkedBeat(3750, 3700, no, 3740, 3770, no),
        // Outside the scored part [3300, 5700).
        MarkedBeat(2700, 2650, 2670, 2690, 2710, 2800),
        MarkedBeat(4750, 4700, 4720, 4740, 4760, 4850),
    };
    beats[0].p.peak = 2960;
    Evaluation e;
    ScoreBeats(HandDelineation(), 3000, 3300, 5700, beats, 250.0, "hand", e);
    EXPECT_EQ(e.nAnnotatedBeats, 4);
    EXPECT_EQ(e.nOtherForm, 1);
    EXPECT_EQ(e.nUnmatched, 1);
    struct Expected {
        std::vector<double> errors;
        long nAnnotated, nMissed, nExtra;
    };
    const Expected expected[kBoundaryCount] = {
        {{8.0}, 2, 1, 1},        // P onset
        {{}, 0, 0, 1},           // P offset
        {{0.0, 0.0}, 3, 1, 0},   // QRS onset
        {{-8.0, -4.0}, 3, 1, 0}, // QRS offset
        {{-20.0, 0.0}, 2, 0, 0}, // T end
    };
    for (int b = 0; b < kBoundaryCount; ++b) {
        SCOPED_TRACE(kBoundaryNames[std::size_t(b)]);
        const BoundaryTally& t = e.boundaries[std::size_t(b)];
        ASSERT_EQ(t.errors.size(), expected[b].errors.size());
        for (std::size_t i = 0; i < t.errors.size(); ++i)
            EXPECT_NEAR(t.errors[i], expected[b].errors[i], 1e-9);
        EXPECT_EQ(t.nAnnotated, expected[b].nAnnotated);
        EXPECT_EQ(t.nMissed, expected[b].nMissed);
        EXPECT_EQ(t.nExtra, expected[b].nExtra);
    }
    ASSERT_EQ(e.beatErrors.size(), 7u);
    EXPECT_EQ(e.beatErrors[0].boundary, kPOn);
    EXPECT_NEAR(e.beatErrors[0].predictedMs, 11800.0, 1e-9);
    EXPECT_NEAR(e.beatErrors[0].annotatedMs, 11792.0, 1e-9);

    // Without a delineation every marked boundary of the scored beats is missed.
    Evaluation none;
    ScoreBeats(EcgDelineation{}, 3000, 3300, 5700, beats, 250.0, "hand", none);
    EXPECT_EQ(none.nUnmatched, 4);
    EXPECT_EQ(none.boundaries[kQrsOn].nAnnotated, 4);
    EXPECT_EQ(none.boundaries[kQrsOn].nMissed, 4);
    EXPECT_EQ(none.boundaries[kPOn].nExtra, 0);
    EXPECT_TRUE(none.beatErrors.empty());
}

TEST(QtdbScoring, GlobalIntervalsAgainstTheMarkedBeatsMedians) {
    EcgDelineation d = HandDelineation();
    d.global.pOn = -63.0;   // P 33 samples: 110 ms; PR 51: 170 ms
    d.global.qrsOff = 27.0; // QRS 39: 130 ms
    d.global.tEnd = 117.0;  // QT 129: 430 ms
    const std::vector<AnnotatedBeat> beats = {
        // P 100, PR 160, QRS 120, QT 440 ms
        MarkedBeat(3000, 2950, 2975, 2990, 3020, 3100),
        // P 108, PR 168, QRS 124, QT 440 ms
        MarkedBeat(3200, 3148, 3175, 3190, 3221, 3300),
        // P 92, PR 156, QRS 116, QT 448 ms
        MarkedBeat(3500, 3451, 3474, 3490, 3519, 3602),
        // At 3099.6, too near the window's start for a representative beat: left out.
        MarkedBeat(2583, 2400, 2583, 2500, 2583, 2583),
    };
    Evaluation e;
    ScoreIntervals(d, 3000, 3000, beats, 250.0, e);
    const double expected[kIntervalCount] = {10.0, 10.0, 10.0, -10.0};
    for (int i = 0; i < kIntervalCount; ++i) {
        SCOPED_TRACE(kIntervalNames[std::size_t(i)]);
        const IntervalTally& t = e.intervals[std::size_t(i)];
        EXPECT_EQ(t.nAnnotated, 1);
        EXPECT_EQ(t.nMissed, 0);
        ASSERT_EQ(t.errors.size(), 1u);
        EXPECT_NEAR(t.errors[0], expected[i], 1e-9);
    }

    Evaluation none;
    ScoreIntervals(EcgDelineation{}, 3000, 3000, beats, 250.0, none);
    for (const IntervalTally& t : none.intervals) {
        EXPECT_EQ(t.nAnnotated, 1);
        EXPECT_EQ(t.nMissed, 1);
        EXPECT_TRUE(t.errors.empty());
    }
}

TEST(QtdbScoring, EveryMarkedBeatIsScoredOnceAndBeatsAreFoundOnTime) {
    auto scratch = std::make_unique<MeasurementScratch>();
    for (const double seconds : {10.0, 40.0}) {
        for (const int nLeads : {1, 2}) {
            SCOPED_TRACE(seconds);
            SCOPED_TRACE(nLeads);
            EvalOptions options;
            options.windowSeconds = seconds;
            options.nLeads = nLeads;
            const RecordEvaluation r = EvaluateRecord(QTDB_DATA, "sel100", options, *scratch);
            ASSERT_TRUE(r.error.empty()) << r.error;
            EXPECT_EQ(r.eval.nAnnotatedBeats, 30);
            EXPECT_EQ(r.eval.nSamples, nLeads * 269999); // floor(224999 * 6 / 5) + 1
            // Every beat found, none more, where the time bases agree.
            const DetectionScore& d = r.eval.detection;
            // 1134 reference beats, 2 of them within 1 s of the record's ends.
            EXPECT_EQ(d.tp + d.fn, 1132);
            EXPECT_GE(d.Sensitivity(), 0.99);
            EXPECT_GE(d.PositivePredictivity(), 0.99);
        }
    }
}
