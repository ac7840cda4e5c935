#pragma once

#include "Delineation.h"
#include "Species.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// Every beat of a recording named, and the rhythm they make. There is no training data for
// animals, so the beats are named by rules a cardiologist would use: each beat against a
// template of the recording's dominant beat (the correlation of its complex, its QRS width
// against the dominant's and the species' range), its prematurity against the running beat
// interval, the pause after it, and whether the dominant beat's P wave comes before it.

// The classes of beats as ECG analysers name them (AAMI EC57): N the dominant (normal) rhythm,
// S supraventricular premature, V ventricular ectopic, F fusion of a ventricular and a normal
// beat, Q unclassifiable.
enum class BeatClass : std::uint8_t { N, S, V, F, Q };
constexpr int kBeatClassCount = 5;
// The letter a class is marked and reported with: 'N', 'S', 'V', 'F' or 'Q'.
constexpr char BeatClassLetter(BeatClass c) {
    return "NSVFQ"[int(c)];
}

// Consecutive beats of one ectopic class (S or V): two make a couplet, three or more a run of
// tachycardia.
struct BeatRun {
    int nFirst = 0;  // the index of its first beat
    int nLength = 0; // how many beats
    BeatClass cls = BeatClass::V;
    double rateBpm = 0.0; // from the intervals between its beats
};

// An interval between two beats over twice the dominant beat interval, or over 2 s.
struct RhythmPause {
    int nBeat = 0; // the index of the beat that ends it
    double ms = 0.0;
};

constexpr int kMaxRuns = 64;
constexpr int kMaxPauses = 64;

struct BeatRhythm {
    // The beats in time order: where each QRS lies in the recording's samples (the fiducial
    // point the beats were aligned on) and its class.
    int nBeats = 0;
    std::array<int, kMaxBeats> samples{};
    std::array<BeatClass, kMaxBeats> classes{};
    std::array<int, kBeatClassCount> counts{};

    // Couplets and runs in time order (past kMaxRuns, the rest are counted but not listed).
    std::array<BeatRun, kMaxRuns> runs{};
    int nRuns = 0;
    std::array<RhythmPause, kMaxPauses> pauses{};
    int nPauses = 0;
    // P waves of the dominant form with no QRS after them.
    int nBlockedP = 0;

    // Heart rate: the lowest and highest over four consecutive intervals, the mean as the status
    // bar gives it; none under three beats.
    std::optional<double> hrMinBpm, hrMeanBpm, hrMaxBpm;
    // The variability of the intervals between dominant beats: their standard deviation.
    std::optional<double> rrSdMs;

    // The findings in the vet's words, the underlying rhythm first ("Sinus rhythm"), then the
    // ectopic beats and blocked P waves; empty without beats.
    QStringList findings;

    int Count(BeatClass c) const { return counts[std::size_t(c)]; }
};

// Names the beats of `traces` that `d` delineated (its fiducial points) and sums up the
// rhythm, judged for `species` (its rate range and QRS limits); `rateBpm` is the recording's
// mean rate as the status bar gives it.
void ClassifyBeats(const TraceSet& traces, const EcgDelineation& d, Species species,
                   std::optional<double> rateBpm, BeatRhythm& out);

// The findings as one line: "Sinus rhythm; Ventricular premature complexes (3)".
QString RhythmLabel(const BeatRhythm& rhythm);
