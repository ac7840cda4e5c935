#pragma once

#include "Rhythm.h"

#include <QString>

#include <optional>

// The rhythm's figures in words, the same on the panel, the page and the command line. Every
// index into the beats is checked: a run or pause naming a beat that is not there is left out.

// How many runs and pauses are listed (past kMaxRuns and kMaxPauses they are only counted).
int ListedRuns(const BeatRhythm& rhythm);
int ListedPauses(const BeatRhythm& rhythm);
// The sample of beat `b`, or none for an index outside the beats.
std::optional<int> BeatSample(const BeatRhythm& rhythm, int b);

// A time in the recording: "6.20 s".
QString BeatTimeText(int sample);
// "N 38, S 1, V 3, F 0, Q 0".
QString RhythmCountsText(const BeatRhythm& rhythm);
// "V couplet at 3.20 s, 150 bpm", "S run of 5 at 3.20 s, 180 bpm"; empty for a run that names
// no beat.
QString RhythmRunText(const BeatRhythm& rhythm, const BeatRun& run);
// "1350 ms, ending at 6.20 s"; empty for a pause that names no beat.
QString RhythmPauseText(const BeatRhythm& rhythm, const RhythmPause& pause);
// The lowest, mean and highest heart rate: "62 / 120 / 148 bpm", "—" without them.
QString RhythmRatesText(const BeatRhythm& rhythm);
// The standard deviation of the dominant beats' intervals: "35 ms", "—" without it.
QString RhythmRrSdText(const BeatRhythm& rhythm);
