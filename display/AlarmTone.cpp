#include "AlarmTone.h"

#include <cmath>
#include <numbers>

namespace {

// The harmonics' weights after the fundamental's: four of them, falling, so that the tone is
// easy to place and still heard by an ear that misses part of the range.
constexpr double kHarmonics[] = {1.0, 0.5, 0.35, 0.25, 0.2};
constexpr double kHarmonicSum = 1.0 + 0.5 + 0.35 + 0.25 + 0.2;

} // namespace

double AlarmEnvelope(const AlarmSignal& signal, double ms) {
    if (signal.nBurstEveryMs <= 0)
        return 0.0;
    const double t = std::fmod(ms, double(signal.nBurstEveryMs));
    for (const TonePulse& p : signal.pulses) {
        const double into = t - p.nStartMs;
        if (into < 0.0 || into >= p.nLengthMs)
            continue;
        const double ramp = std::min<double>(kAlarmPulseRampMs, p.nLengthMs / 2.0);
        const double edge = std::min(into, p.nLengthMs - into);
        if (edge >= ramp)
            return 1.0;
        return 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
    }
    return 0.0;
}

void FillAlarmTone(const AlarmSignal& signal, int nSampleRate, int nChannels, std::int64_t nFrom,
                   std::int16_t nPeak, std::span<std::int16_t> out) {
    if (nSampleRate <= 0 || nChannels <= 0)
        return;
    const std::int64_t nBurst = std::int64_t(signal.nBurstEveryMs) * nSampleRate / 1000;
    const std::size_t nFrames = out.size() / std::size_t(nChannels);
    for (std::size_t f = 0; f < nFrames; ++f) {
        // Within the burst, so that the phase stays exact however long the sound runs.
        const std::int64_t n = nBurst > 0 ? (nFrom + std::int64_t(f)) % nBurst : 0;
        const double seconds = double(n) / nSampleRate;
        const double envelope = AlarmEnvelope(signal, seconds * 1000.0);
        double value = 0.0;
        if (envelope > 0.0) {
            for (std::size_t h = 0; h < std::size(kHarmonics); ++h)
                value += kHarmonics[h] * std::sin(2.0 * std::numbers::pi * double(h + 1) *
                                                  signal.nToneHz * seconds);
            value *= envelope / kHarmonicSum;
        }
        const auto sample = std::int16_t(std::lround(value * nPeak));
        for (int c = 0; c < nChannels; ++c)
            out[f * std::size_t(nChannels) + std::size_t(c)] = sample;
    }
}
