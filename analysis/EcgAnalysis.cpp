/*
 * Turns a document's recording, or its live rings, into measured, judged values. AnalyseRecording
 * picks or rebuilds the traces, detects and delineates the beats, places the user's moved
 * boundaries over the ones found, then measures, judges and classifies; AnalyseLive takes a
 * shorter path with no judging. A moved boundary is kept as an offset from a dominant beat's
 * fiducial sample `nAnchor`. MoveBoundary writes these offsets and AnalyseRecording reads them,
 * and both resolve the anchor to the nearest dominant beat of the current delineation. All steps
 * share one MeasurementScratch, and the refiltered traces point into it.
 */
#include "EcgAnalysis.h"

#include "Intervals.h"
#include "SignalFilter.h"
#include "ZM540Doc.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

// The dominant beat whose fiducial point lies nearest `sample`; -1 for none.
int NearestDominant(const EcgDelineation& d, int sample) {
    // Linear scan; the strict `<` keeps the earlier beat on a tie. Fiducials 100 and 500
    // (dominant) and 300 (not), with sample 320: 300 is skipped, 500 is 180 away and 100 is 220
    // away, so beat 2 is chosen.
    int best = -1;
    for (int b = 0; b < d.nBeats; ++b)
        if (d.dominant[std::size_t(b)] &&
            (best < 0 || std::abs(d.fiducials[std::size_t(b)] - sample) <
                             std::abs(d.fiducials[std::size_t(best)] - sample)))
            best = b;
    return best;
}

// Waves are measured on the recording low-passed no narrower than this: a display filter that
// narrows the band rounds and widens them (a cat's 35 ms QRS measures 41 ms at 40 Hz).
constexpr double kMeasureCutoff = 100.0;

// The traces the waves are measured on: the document's own where its filter leaves that band,
// otherwise its samples processed again at kMeasureCutoff, in `scratch`.
TraceSet MeasuredTraces(const CZM540Doc& doc, MeasurementScratch& scratch) {
    TraceSet t = RecordingTraces(doc);
    // A cutoff of zero or below, or of 100 Hz and up, keeps the document's traces as they are; 40
    // Hz, say, sends every lead back through processing.
    if (doc.m_dCutoff <= 0.0 || doc.m_dCutoff >= kMeasureCutoff)
        return t;
    for (int lead = 0; lead < t.nLeads; ++lead) {
        // Each lead gets its own kLeadCapacity block of `scratch.traces`, so the returned
        // TraceSet's lead pointers point into the scratch.
        double* x = scratch.traces.data() + std::size_t(lead) * kLeadCapacity;
        // A monitoring recording has one record, so every lead here reads from it.
        const std::int8_t* raw = doc.m_bTwelveLead ? doc.m_leadRecord[std::size_t(lead)].data()
                                                   : doc.m_monitorRecord.data();
        // The document's traces are already narrowed, so processing starts again from the stored
        // int8 samples, which copy_n converts to double.
        std::copy_n(raw, t.nSamples, x);
        const std::span<double> trace(x, std::size_t(t.nSamples));
        SmoothTrace(trace);
        FilterTrace(trace, kMeasureCutoff, kSampleRate);
        t.leads[std::size_t(lead)] = x;
    }
    return t;
}

} // namespace

// TEnd, and any value the switch does not list, falls through to `tEnd`.
std::optional<double>& BoundaryOf(WaveBoundary which, WaveBoundaries& bounds) {
    switch (which) {
    case WaveBoundary::POn:
        return bounds.pOn;
    case WaveBoundary::POff:
        return bounds.pOff;
    case WaveBoundary::QrsOn:
        return bounds.qrsOn;
    case WaveBoundary::QrsOff:
        return bounds.qrsOff;
    case WaveBoundary::TEnd:
        break;
    }
    return bounds.tEnd;
}

std::optional<double> BoundaryOf(WaveBoundary which, const WaveBoundaries& bounds) {
    // The result is returned by value, so nothing is written through the cast.
    return BoundaryOf(which, const_cast<WaveBoundaries&>(bounds));
}

// Qt, for example, gives the QrsOn and TEnd bits. Rate, RR and axis give 0 because they come from
// the beats, not from the boundaries.
unsigned BoundariesOf(Measure m) {
    switch (m) {
    case Measure::PDuration:
    case Measure::PAmplitude:
        return BoundaryBit(WaveBoundary::POn) | BoundaryBit(WaveBoundary::POff);
    case Measure::Pr:
        return BoundaryBit(WaveBoundary::POn) | BoundaryBit(WaveBoundary::QrsOn);
    case Measure::Qrs:
    case Measure::QAmplitude:
    case Measure::RAmplitude:
    case Measure::SAmplitude:
        return BoundaryBit(WaveBoundary::QrsOn) | BoundaryBit(WaveBoundary::QrsOff);
    case Measure::Qt:
    case Measure::Qtc:
        return BoundaryBit(WaveBoundary::QrsOn) | BoundaryBit(WaveBoundary::TEnd);
    case Measure::St:
        return BoundaryBit(WaveBoundary::QrsOff);
    case Measure::TAmplitude:
        return BoundaryBit(WaveBoundary::QrsOff) | BoundaryBit(WaveBoundary::TEnd);
    case Measure::HeartRate:
    case Measure::Rr:
    case Measure::Axis:
        break;
    }
    return 0;
}

// A value that was not measured is never edited. If only TEnd was moved, then Qt, Qtc and
// TAmplitude count as edited and Qrs does not.
bool IsEdited(const EcgAnalysis& analysis, Measure m) {
    if (!ValueOf(analysis.values, analysis.judgement, m))
        return false;
    for (int i = 0; i < kWaveBoundaryCount; ++i)
        if (analysis.edited[std::size_t(i)] && (BoundariesOf(m) & BoundaryBit(WaveBoundary(i))))
            return true;
    return false;
}

void AnalyseRecording(const CZM540Doc& doc, Species species, std::optional<double> weightKg,
                      EcgAnalysis& out, MeasurementScratch& scratch) {
    const TraceSet traces = MeasuredTraces(doc, scratch);
    const std::span<const int> beats = DetectBeats(traces, scratch);
    DelineateTraces(traces, beats, out.delineation, scratch);
    const EcgDelineation& d = out.delineation;

    // The user's boundaries, kept as offsets from a beat's fiducial point, measured from the
    // fiducial point that beat has now.
    out.bounds = d.global;
    out.edited = {};
    const BoundaryCorrections& c = doc.m_corrections;
    // Without an anchor (none stored, or no dominant beat), the corrections are ignored and the
    // found boundaries stand with nothing marked as edited.
    const int anchor = c.nAnchor >= 0 ? NearestDominant(d, c.nAnchor) : -1;
    if (anchor >= 0)
        for (int i = 0; i < kWaveBoundaryCount; ++i)
            if (const std::optional<double>& offset = c.offsets[std::size_t(i)]) {
                // The offset was stored as fromFiducial + (fiducial − nAnchor). Adding (nAnchor −
                // fiducial) gives back the same trace sample. TEnd was moved to +120 with the
                // fiducial at 1000 (anchor 1000, offset 120); a fiducial now at 1003 gives 120 − 3
                // = 117, which is still sample 1120.
                BoundaryOf(WaveBoundary(i), out.bounds) =
                    *offset + double(c.nAnchor - d.fiducials[std::size_t(anchor)]);
                out.edited[std::size_t(i)] = true;
            }

    // The rate and axis as the status bar gives them, the rest from `bounds`.
    const std::optional<double> rateBpm = HeartRateOfBeats(beats);
    // The axis is only computed for 12-lead recordings.
    const std::optional<double> axisDeg =
        doc.m_bTwelveLead ? MeanElectricalAxis(traces.leads[kLeadI], traces.leads[kLeadaVF],
                                               traces.nSamples, beats)
                          : std::nullopt;
    // Corrected and found values share the rate, RR, axis and lead choice, so only the boundaries
    // differ between them. RR is 60000 / rate: 40 bpm gives 1500 ms.
    const auto valuesBy = [&](const WaveBoundaries& bounds) {
        EcgValues v =
            IntervalsAndAmplitudes(d, bounds, doc.m_bTwelveLead ? kLeadI : doc.RhythmLead());
        v.rateBpm = rateBpm;
        if (rateBpm)
            v.rrMs = 60000.0 / *rateBpm;
        v.axisDeg = axisDeg;
        return v;
    };
    out.values = valuesBy(out.bounds);
    out.judgement = JudgeValues(out.values, species, weightKg);
    // Classification uses the found delineation, not the corrected boundaries.
    ClassifyBeats(traces, d, species, rateBpm, out.rhythm);
    // Found values are only recomputed when corrections were applied; otherwise they are copies.
    if (anchor >= 0) {
        out.foundValues = valuesBy(d.global);
        out.foundJudgement = JudgeValues(out.foundValues, species, weightKg);
    } else {
        out.foundValues = out.values;
        out.foundJudgement = out.judgement;
    }
}

void AnalyseRecording(const CZM540Doc& doc, EcgAnalysis& out, MeasurementScratch& scratch) {
    AnalyseRecording(doc, doc.m_details.species, doc.m_details.weightKg, out, scratch);
}

void AnalyseLive(const CZM540Doc& doc, int nHead, int nValid, LiveAnalysis& out,
                 MeasurementScratch& scratch) {
    // Cleared first, so an early return leaves an empty analysis rather than the previous one.
    out.rateBpm.reset();
    out.delineation.nBeats = 0;
    out.rhythm = {};
    const std::optional<LiveTraces> live =
        ProcessLiveRings(LiveRingsOf(doc, nHead, nValid), doc.m_dCutoff, scratch);
    if (!live)
        return;
    const std::span<const int> beats = DetectBeats(live->set, scratch);
    out.rateBpm = HeartRateOfBeats(beats);
    DelineateTraces(live->set, beats, out.delineation, scratch);
    ClassifyBeats(live->set, out.delineation, doc.m_details.species, out.rateBpm, out.rhythm);
    // Beat positions are relative to the start of the live traces. Adding `nStart` and wrapping by
    // the ring's capacity turns them into ring indices: with a capacity of 3000, nStart 2900 and a
    // beat at 250 give 150.
    const int nCapacity = doc.m_bTwelveLead ? kLeadCapacity : kMonitorCapacity;
    for (int b = 0; b < out.rhythm.nBeats; ++b) {
        int& at = out.rhythm.samples[std::size_t(b)];
        at = (live->nStart + at) % nCapacity;
    }
}

BoundaryCorrections MoveBoundary(const EcgAnalysis& analysis,
                                 const BoundaryCorrections& corrections, WaveBoundary which,
                                 std::optional<double> fromFiducial) {
    const EcgDelineation& d = analysis.delineation;
    BoundaryCorrections c = corrections;
    int anchor = c.nAnchor >= 0 ? NearestDominant(d, c.nAnchor) : -1;
    // When the stored anchor no longer resolves, the beat nearest sample 0 becomes the new anchor.
    // The old offsets are dropped because they referred to the old anchor.
    if (anchor < 0) {
        anchor = NearestDominant(d, 0);
        // No dominant beat at all: the corrections come back unchanged.
        if (anchor < 0)
            return corrections;
        c = {};
        c.nAnchor = d.fiducials[std::size_t(anchor)];
    }
    std::optional<double>& offset = c.offsets[std::size_t(which)];
    // Reset first, so an empty `fromFiducial` removes the correction and the found boundary
    // returns.
    offset.reset();
    if (fromFiducial)
        offset = *fromFiducial + double(d.fiducials[std::size_t(anchor)] - c.nAnchor);
    // Once IsEmpty reports no correction left, the whole struct is reset, which also clears
    // nAnchor.
    if (c.IsEmpty())
        c = {};
    return c;
}
