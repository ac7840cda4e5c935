#pragma once

#include "BoundaryCorrections.h"
#include "Delineation.h"
#include "EcgValues.h"
#include "Judgement.h"
#include "Rhythm.h"

#include <array>
#include <optional>

class CZM540Doc;

// Everything read from a recording, as the window, the page, the command line and the
// catalogue show it. Large (the representative beats): keep one with whoever shows it.
struct EcgAnalysis {
    EcgDelineation delineation; // the representative beats and the boundaries found
    // The global boundaries the values are measured by, from the fiducial point: those found,
    // or the user's where they moved one.
    WaveBoundaries bounds;
    std::array<bool, kWaveBoundaryCount> edited{};
    EcgValues values;
    Judgement judgement;
    // The values the boundaries found give, judged alike: the same as `values` where the user
    // moved nothing. A corrected value is compared with these.
    EcgValues foundValues;
    Judgement foundJudgement;
    BeatRhythm rhythm; // every beat named, and the rhythm they make
};

// Analyses the document's recording with its corrections, judged for `species` and `weightKg`.
void AnalyseRecording(const CZM540Doc& doc, Species species, std::optional<double> weightKg,
                      EcgAnalysis& out, MeasurementScratch& scratch);
// The same for the species and weight of the recording's details.
void AnalyseRecording(const CZM540Doc& doc, EcgAnalysis& out, MeasurementScratch& scratch);

// A running session's last 10 s: its rate and its beats named as they come. Large (a
// delineation): keep one with whoever shows it.
struct LiveAnalysis {
    std::optional<double> rateBpm; // none until three beats
    EcgDelineation delineation;
    // The beats named; their `samples` are indices in the session's ring (the monitoring ring,
    // or the limb leads' rings in 12-lead mode), not samples of a recording.
    BeatRhythm rhythm;
};
// Analyses the document's rings as a session at `nHead` with `nValid` samples leaves them,
// judged for the species of the recording's details. Empty for rings that make no sense.
void AnalyseLive(const CZM540Doc& doc, int nHead, int nValid, LiveAnalysis& out,
                 MeasurementScratch& scratch);

// The boundaries value `m` is measured from, as bits (1 << WaveBoundary): an interval's ends, an
// amplitude's wave. The baseline the amplitudes are measured against (the PR segment) is not
// counted: moving it changes them only a little.
constexpr unsigned BoundaryBit(WaveBoundary b) {
    return 1u << unsigned(b);
}
unsigned BoundariesOf(Measure m);
// Whether value `m` was measured and is measured from a boundary the user moved: the window,
// the page and the command line mark it as edited.
bool IsEdited(const EcgAnalysis& analysis, Measure m);

// A boundary of the analysis and its place in the global boundaries.
std::optional<double>& BoundaryOf(WaveBoundary which, WaveBoundaries& bounds);
std::optional<double> BoundaryOf(WaveBoundary which, const WaveBoundaries& bounds);

// `corrections` with boundary `which` moved to `fromFiducial` (samples from the representative
// beat's fiducial point), or back to the one found where `fromFiducial` is empty. Unchanged when
// the analysis has no beats.
BoundaryCorrections MoveBoundary(const EcgAnalysis& analysis,
                                 const BoundaryCorrections& corrections, WaveBoundary which,
                                 std::optional<double> fromFiducial);
