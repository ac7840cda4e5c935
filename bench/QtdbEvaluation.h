#pragma once

// The program's beat finder and wave delineator run over QT Database records as the recorder
// would have given them, and scored against the cardiologist's marks (.q1c) and the reference
// beats (.atr).
//
// Each record becomes 300-Hz byte samples (see Qtdb.h), cut into windows as long as a recording
// (10 s: 12-lead; 40 s: monitoring) that overlap by 2 s, so that the part of each window more
// than 1 s from its edges follows on from the last one's: every beat is scored once, never near
// an edge. Each window is processed as a stopped recording is (the smoother, then the low-pass),
// its beats found and, where it holds marked beats, delineated.

#include "Delineation.h"
#include "Qtdb.h"
#include "Species.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace qtdb {

enum Boundary : int { kPOn, kPOff, kQrsOn, kQrsOff, kTEnd, kBoundaryCount };
constexpr std::array<const char*, kBoundaryCount> kBoundaryNames = {
    "P onset", "P offset", "QRS onset", "QRS offset", "T end"};
// The CSE referees' spread (2 SD) of each boundary, in ms.
constexpr std::array<double, kBoundaryCount> kCseTolerance = {10.2, 12.7, 6.5, 11.6, 30.6};

enum Interval : int { kPDuration, kPr, kQrs, kQt, kIntervalCount };
constexpr std::array<const char*, kIntervalCount> kIntervalNames = {"P", "PR", "QRS", "QT"};
// IEC 60601-2-25 limits on the global intervals' error, in ms: mean (absolute) and SD.
struct IntervalLimit {
    double mean, sd;
};
constexpr std::array<IntervalLimit, kIntervalCount> kIecLimits = {
    {{10.0, 15.0}, {10.0, 10.0}, {6.0, 10.0}, {12.0, 30.0}}};

// A detection or fiducial point matches a reference beat within this, in seconds.
constexpr double kMatchSeconds = 0.150;
// Scored beats keep this far from a window's edges, in seconds.
constexpr double kEdgeSeconds = 1.0;

struct EvalOptions {
    Species species = Species::Unknown; // what the beats are classified for
    double windowSeconds = 10.0;
    int nLeads = 2;         // 1: channel 0 alone
    double cutoff = 100.0;  // the "100Hz" filter class; 0: unfiltered
    double highPass = 0.05; // the recorder's AC coupling, Hz
    std::string dumpDir;    // where to write each delineated window's beats, to look at them
};

struct BoundaryTally {
    std::vector<double> errors; // predicted - annotated, ms
    long nAnnotated = 0;        // marked on scored beats
    long nMissed = 0;           // of them, none given
    long nExtra = 0;            // given on beats where that wave was not marked at all
};

struct IntervalTally {
    std::vector<double> errors; // the window's global interval - the marked beats' median, ms
    long nAnnotated = 0;        // windows with a median of marked beats
    long nMissed = 0;           // of them, none given
};

struct BeatError {
    std::string record;
    long qrsPeak = 0; // annotation sample
    Boundary boundary = kPOn;
    double annotatedMs = 0.0, predictedMs = 0.0;
};

struct Evaluation {
    std::array<BoundaryTally, kBoundaryCount> boundaries;
    std::array<IntervalTally, kIntervalCount> intervals;
    std::vector<BeatError> beatErrors;
    long nAnnotatedBeats = 0; // marked beats in the scored parts of the windows
    long nUnmatched = 0;      // of them, no fiducial point within kMatchSeconds
    long nOtherForm = 0;      // matched to a beat not of the dominant form: not scored
    long nWindows = 0;
    long nWindowsMarked = 0;         // windows whose scored part holds marked beats
    long nWindowsFewBeats = 0;       // of them, under three beats found
    long nWindowsEmpty = 0;          // of them, no delineation given
    long nSamples = 0;               // recorder samples made, all leads
    long nClamped = 0;               // of them, held at the byte range
    DetectionScore detection;        // against the reference beats, where there are some
    DetectionScore ventricular;      // ventricular ectopic beats named, against the reference
    DetectionScore supraventricular; // and supraventricular premature beats
    long nRecordsScoredForBeats = 0;

    void Add(const Evaluation& other);
};

struct RecordEvaluation {
    std::string name;
    std::string error; // the record could not be evaluated
    std::vector<std::string> notes;
    std::vector<std::string> leadNames;
    Evaluation eval;
};

// The recorder's byte samples (300 a second, 33 units per mV) of a record's first `nLeads`
// channels; `nClamped` counts the samples held at -126..127.
struct RecorderSignals {
    std::vector<std::vector<std::int8_t>> leads;
    long nClamped = 0;
};
RecorderSignals RecorderSamples(const Record& record, int nLeads, double highPass);

// Scores the marked beats of one window whose peaks lie in [scoreFrom, scoreTo) (300-Hz samples
// of the record) against the delineation `d` of the window starting at `windowStart`.
// `annotationRate` is the marks' sampling rate.
void ScoreBeats(const EcgDelineation& d, long windowStart, long scoreFrom, long scoreTo,
                std::span<const AnnotatedBeat> beats, double annotationRate,
                const std::string& record, Evaluation& into);

// Compares the global intervals of `d` (of the window starting at `windowStart`, `windowLength`
// samples) with the medians of the marked beats that fit a representative beat in it; `d`
// without beats counts as none given.
void ScoreIntervals(const EcgDelineation& d, long windowStart, long windowLength,
                    std::span<const AnnotatedBeat> beats, double annotationRate, Evaluation& into);

// Reads NAME.hea/.dat/.q1c (and .atr where present) from `dir` and scores the record.
RecordEvaluation EvaluateRecord(const std::string& dir, const std::string& name,
                                const EvalOptions& options, MeasurementScratch& scratch);

} // namespace qtdb
