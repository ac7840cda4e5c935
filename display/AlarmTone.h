#pragma once

#include "Alarms.h"

#include <cstdint>
#include <span>

// The alarm sound as samples: each pulse of a priority's burst a tone of its fundamental and
// four harmonics, shaped by a short rise and fall so that it does not click, and exact silence
// between the pulses. Plain functions, so that the audio output only copies what they give.

// The rise (and the fall) of every pulse, within the pulse's length.
constexpr int kAlarmPulseRampMs = 20;

// How loud the burst is `ms` after its start (0 to 1; the burst repeats every
// signal.nBurstEveryMs): 0 outside the pulses, rising and falling as a raised cosine.
double AlarmEnvelope(const AlarmSignal& signal, double ms);

// Writes `out.size() / nChannels` frames of the repeating burst, starting at frame `nFrom`
// of the sound, the same sample on every channel; `nPeak` is the loudest sample's magnitude.
void FillAlarmTone(const AlarmSignal& signal, int nSampleRate, int nChannels, std::int64_t nFrom,
                   std::int16_t nPeak, std::span<std::int16_t> out);
