#pragma once

#include "Delineation.h"
#include "EcgValues.h"
#include "SampleTime.h"

// Intervals and amplitudes from a delineation. `bounds` are the global boundaries to measure
// by: the delineation's own, or the user's corrections of them. `lead0` is the limb lead the
// delineation's first lead is (I in 12-lead recordings, the monitored lead otherwise); the
// amplitudes of each lead are measured on its representative beat. The rate, RR and axis are
// left empty: they are measured on the beats, not on the representative beat.
EcgValues IntervalsAndAmplitudes(const EcgDelineation& d, const WaveBoundaries& bounds, int lead0);
