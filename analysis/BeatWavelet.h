#pragma once

#include "Delineation.h"

#include <array>
#include <optional>

// The tools the delineator reads a representative beat with: a quadratic-spline wavelet (the
// derivative of the beat smoothed by ever wider B-splines, at scales 2^1 to 2^5) and walks along
// its slopes and along the trace itself. Positions are beat samples, kBeatBefore on the
// fiducial point.
using BeatArray = std::array<double, kBeatSpan>;

// One scale (1 to 5) of the wavelet transform of `x`. w[n] is the slope at n + 0.5, between
// samples n and n + 1 (the filters' delay, 2^scale - 1.5 samples, taken out). The beat's ends
// are held for the filters.
void WaveletScale(const BeatArray& x, int scale, BeatArray& w);

// |w[n]|.
double Modulus(const BeatArray& w, int n);
// Whether |w| has a local maximum at n.
bool IsModulusMaximum(const BeatArray& w, int n);
// The largest |w| in [from, to].
int LargestModulus(const BeatArray& w, int from, int to);
// The largest modulus maximum in [from, to] of the other sign than w[at]; -1 for none.
int LargestOfOtherSign(const BeatArray& w, int at, int from, int to);

// Walking from the maximum at `from` in direction `step` (no further than `limit`), where |w|
// first falls below `fraction` of its value there, or stops falling, whichever comes first.
// The time returned lies between samples (w's own time base, n + 0.5 for w[n]), interpolated
// across the threshold.
double WaveEdge(const BeatArray& w, int from, int step, int limit, double fraction);

// Walking from `steep` (on the wave) toward `far`, where the trace comes back within `delta` of
// `base`: interpolated between the last sample outside and the first inside. None when it never
// does.
std::optional<double> BackToLevel(const BeatArray& x, int steep, int far, double base,
                                  double delta);
// The mean level of the trace over [from, to] (held inside the beat).
double LevelOver(const BeatArray& x, int from, int to);
