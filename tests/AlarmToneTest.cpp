// The alarm sound's samples: pulses where the priority's burst has them, exact silence between,
// and the burst repeated without a seam.
#include "AlarmTone.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// At 8 kHz a millisecond is 8 frames.
constexpr int kRate = 8000;
constexpr int kPerMs = kRate / 1000;

// The runs of milliseconds holding any sound: {start ms, length ms}.
std::vector<TonePulse> SoundingRuns(const std::vector<std::int16_t>& samples) {
    std::vector<TonePulse> runs;
    const int nMs = int(samples.size()) / kPerMs;
    bool bIn = false;
    for (int ms = 0; ms < nMs; ++ms) {
        bool bSound = false;
        for (int i = 0; i < kPerMs; ++i)
            bSound = bSound || samples[std::size_t(ms * kPerMs + i)] != 0;
        if (bSound && !bIn)
            runs.push_back({ms, 0});
        if (bSound)
            ++runs.back().nLengthMs;
        bIn = bSound;
    }
    return runs;
}

} // namespace

TEST(AlarmTone, PulsesStartAndLastAsTheBurstSaysWithSilenceBetween) {
    struct Case {
        AlarmPriority priority;
        std::vector<TonePulse> pulses; // by hand, one burst
        int nBurstMs;
    };
    const Case cases[] = {
        {AlarmPriority::High,
         {{0, 150},
          {250, 150},
          {500, 150},
          {1000, 150},
          {1250, 150},
          {1900, 150},
          {2150, 150},
          {2400, 150},
          {2900, 150},
          {3150, 150}},
         7300},
        {AlarmPriority::Medium, {{0, 200}, {400, 200}, {800, 200}}, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.priority));
        const AlarmSignal signal = SignalOf(c.priority);
        // Two bursts, stereo: both channels the same.
        std::vector<std::int16_t> stereo(std::size_t(2 * c.nBurstMs * kPerMs * 2));
        FillAlarmTone(signal, kRate, 2, 0, 20000, stereo);
        std::vector<std::int16_t> left(stereo.size() / 2);
        for (std::size_t f = 0; f < left.size(); ++f) {
            left[f] = stereo[2 * f];
            ASSERT_EQ(stereo[2 * f + 1], left[f]) << f;
        }
        std::vector<TonePulse> expected = c.pulses;
        for (const TonePulse& p : c.pulses)
            expected.push_back({p.nStartMs + c.nBurstMs, p.nLengthMs});
        const std::vector<TonePulse> runs = SoundingRuns(left);
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].nStartMs, expected[i].nStartMs) << i;
            EXPECT_EQ(runs[i].nLengthMs, expected[i].nLengthMs) << i;
        }
        // Loud in the middle of a pulse: above a third of the peak.
        int loudest = 0;
        for (int i = 50 * kPerMs; i < 100 * kPerMs; ++i)
            loudest = std::max(loudest, std::abs(int(left[std::size_t(i)])));
        EXPECT_GT(loudest, 20000 / 3);
        EXPECT_LE(loudest, 20000);

        // Generated from the middle on, the same samples.
        std::vector<std::int16_t> part(std::size_t(3000 * kPerMs));
        FillAlarmTone(signal, kRate, 1, 5000 * kPerMs, 20000, part);
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], left[5000 * kPerMs + i]) << i;
    }
}

TEST(AlarmTone, EachPulseRisesAndFallsOverTwentyMilliseconds) {
    const AlarmSignal high = SignalOf(AlarmPriority::High);
    const AlarmSignal medium = SignalOf(AlarmPriority::Medium);
    struct Case {
        const AlarmSignal* signal;
        double ms;
        double envelope; // 0.5 - 0.5 cos(pi * edge / 20)
    };
    const Case cases[] = {
        {&high, 0.0, 0.0},
        {&high, 10.0, 0.5},
        {&high, 20.0, 1.0},
        {&high, 75.0, 1.0},
        {&high, 140.0, 0.5},
        {&high, 150.0, 0.0},
        {&high, 200.0, 0.0},
        {&high, 260.0, 0.5},
        {&high, 7310.0, 0.5},
        {&high, 5000.0, 0.0},
        {&medium, 5.0, 0.5 - 0.5 * 0.7071067811865476},
        {&medium, 100.0, 1.0},
        {&medium, 300.0, 0.0},
        {&medium, 990.0, 0.5},
        {&medium, 4000.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AlarmEnvelope(*c.signal, c.ms), c.envelope, 1e-9) << c.ms;
}
