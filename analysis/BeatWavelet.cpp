/*
 * Builds the five wavelet filters at compile time by repeated convolution and applies one to a
 * beat. The other functions search the resulting slopes for modulus maxima, edges and returns to a
 * level, or average the trace. Out-of-range positions are clamped or skipped, so callers may pass
 * windows that run off the beat.
 */
#include "BeatWavelet.h"

#include <algorithm>
#include <cmath>

namespace {

// The quadratic-spline wavelet at scales 2^1 to 2^5: the derivative of the trace smoothed by
// ever wider B-splines, made by the a-trous filters h = (1 3 3 1)/8 and g = (2 -2), each
// upsampled by the scale. kWavelets[k] is the filter of scale 2^(k+1), 2^(k+2) - 2 taps.
constexpr int kScales = 5;
constexpr int kMaxTaps = (1 << (kScales + 1)) - 2;
struct WaveletFilter {
    std::array<double, kMaxTaps> taps{};
    int nTaps = 0;
};

constexpr WaveletFilter Convolve(const WaveletFilter& a, const double* b, int nB, int step) {
    WaveletFilter out;
    out.nTaps = a.nTaps + (nB - 1) * step;
    for (int i = 0; i < a.nTaps; ++i)
        for (int j = 0; j < nB; ++j)
            out.taps[std::size_t(i + j * step)] += a.taps[std::size_t(i)] * b[j];
    return out;
}

constexpr std::array<WaveletFilter, kScales> MakeWaveletFilters() {
    constexpr double h[] = {1.0 / 8, 3.0 / 8, 3.0 / 8, 1.0 / 8};
    constexpr double g[] = {2.0, -2.0};
    std::array<WaveletFilter, kScales> filters{};
    WaveletFilter smooth; // the low-pass of the scales below
    smooth.taps[0] = 1.0;
    smooth.nTaps = 1;
    for (int k = 0; k < kScales; ++k) {
        filters[std::size_t(k)] = Convolve(smooth, g, 2, 1 << k);
        // The smoothing after the last scale is skipped: it would need 3 * 2^5 - 2 = 94 taps, more
        // than the kMaxTaps = 62 the array holds.
        if (k + 1 < kScales)
            smooth = Convolve(smooth, h, 4, 1 << k);
    }
    return filters;
}
constexpr std::array<WaveletFilter, kScales> kWavelets = MakeWaveletFilters();

} // namespace

void WaveletScale(const BeatArray& x, int scale, BeatArray& w) {
    const WaveletFilter& f = kWavelets[std::size_t(scale - 1)];
    // Reading x backwards from n + lead centres the filter on the gap after n. At scale 1 the taps
    // are (2, -2) and lead is 1, so w[n] = 2 x[n+1] - 2 x[n].
    const int lead = (1 << scale) - 1;
    for (int n = 0; n < kBeatSpan; ++n) {
        double sum = 0.0;
        for (int j = 0; j < f.nTaps; ++j) {
            // Taps that fall off the beat repeat its first or last sample.
            const int i = std::clamp(n + lead - j, 0, kBeatSpan - 1);
            sum += f.taps[std::size_t(j)] * x[std::size_t(i)];
        }
        w[std::size_t(n)] = sum;
    }
}

double Modulus(const BeatArray& w, int n) {
    return std::fabs(w[std::size_t(n)]);
}

bool IsModulusMaximum(const BeatArray& w, int n) {
    if (n <= 0 || n >= kBeatSpan - 1)
        return false;
    const double a = Modulus(w, n);
    // Using >= on the left and > on the right counts only the last sample of a flat top, so a
    // plateau gives one maximum.
    return a >= Modulus(w, n - 1) && a > Modulus(w, n + 1);
}

int LargestModulus(const BeatArray& w, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, kBeatSpan - 1);
    int best = from;
    // The strict comparison keeps the earliest of equal moduli.
    for (int n = from; n <= to; ++n)
        if (Modulus(w, n) > Modulus(w, best))
            best = n;
    return best;
}

// Example: |w| is 1.0 at from = 10, step is +1 and fraction is 0.5, so the level is 0.5. With
// |w[11]| = 0.8 and |w[12]| = 0.3, the level is crossed 0.6 of the way from 11 to 12, which gives
// 12.1.
double WaveEdge(const BeatArray& w, int from, int step, int limit, double fraction) {
    const double level = fraction * Modulus(w, from);
    int n = from;
    while (n != limit) {
        const int next = n + step;
        if (next < 0 || next >= kBeatSpan)
            break;
        const double a = Modulus(w, next);
        if (a < level) {
            const double b = Modulus(w, n);
            const double t = (b - level) / (b - a); // 0..1 of the way from n to next
            return double(n) + step * t + 0.5;
        }
        if (a > Modulus(w, n))
            return double(n) + 0.5; // a local minimum of the modulus
        n = next;
    }
    return double(n) + 0.5;
}

int LargestOfOtherSign(const BeatArray& w, int at, int from, int to) {
    // When w[at] is zero it counts as not positive, so then only strictly positive maxima qualify.
    const bool bPositive = w[std::size_t(at)] > 0.0;
    int best = -1;
    for (int n = std::max(from, 1); n <= std::min(to, kBeatSpan - 2); ++n)
        if ((w[std::size_t(n)] > 0.0) != bPositive && IsModulusMaximum(w, n) &&
            (best < 0 || Modulus(w, n) > Modulus(w, best)))
            best = n;
    return best;
}

std::optional<double> BackToLevel(const BeatArray& x, int steep, int far, double base,
                                  double delta) {
    steep = std::clamp(steep, 0, kBeatSpan - 1);
    far = std::clamp(far, 0, kBeatSpan - 1);
    const int step = far >= steep ? 1 : -1;
    auto out = [&](int i) { return std::fabs(x[std::size_t(i)] - base); };
    // Only a step from outside delta to inside counts, so a walk that starts inside must leave and
    // come back. Ends that clamp to the same sample give none.
    for (int i = steep; i != far; i += step) {
        const double a = out(i), b = out(i + step);
        if (a > delta && b <= delta)
            return double(i) + step * (a - delta) / (a - b);
    }
    return std::nullopt;
}

double LevelOver(const BeatArray& x, int from, int to) {
    from = std::clamp(from, 0, kBeatSpan - 1);
    // Raising `to` to at least `from` keeps one sample, so the division is never by zero.
    to = std::clamp(to, from, kBeatSpan - 1);
    double sum = 0.0;
    for (int i = from; i <= to; ++i)
        sum += x[std::size_t(i)];
    return sum / double(to - from + 1);
}
