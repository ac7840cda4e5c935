/*
 * Turns QT Database records into the recorder's 300-Hz byte samples, runs the beat finder,
 * delineator and beat classifier over overlapping windows of them, and scores the results against
 * the wave marks and, where present, the reference beats. EvaluateRecord drives the whole path: it
 * loads the record and marks and calls RecorderSamples once. Then, per window, it copies and
 * filters the traces, finds beats, delineates when three or more are found and classifies. It
 * calls ScoreBeats and ScoreIntervals when the window's scored span holds marked beats. Detections
 * and classified beats from every scored span are matched against the .atr beats after the last
 * window, and Evaluation::Add sums records into a total.
 */
#include "QtdbEvaluation.h"

#include "RecordingConstants.h"
#include "Rhythm.h"
#include "SignalFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qtdb {

namespace {

// The recorder's byte range: -127 and -128 are never sent.
constexpr int kByteLow = -126;
constexpr int kByteHigh = 127;

// Maps a boundary index to the cardiologist's mark; any index past kQrsOff, kTEnd included, yields
// the T wave's offset.
const std::optional<long>& MarkOf(const AnnotatedBeat& b, int boundary) {
    switch (boundary) {
    case kPOn:
        return b.p.on;
    case kPOff:
        return b.p.off;
    case kQrsOn:
        return b.qrs.on;
    case kQrsOff:
        return b.qrs.off;
    default:
        return b.t.off;
    }
}

const WaveMarks& WaveOf(const AnnotatedBeat& b, int boundary) {
    return boundary <= kPOff ? b.p : boundary <= kQrsOff ? b.qrs : b.t;
}

// The delineator's boundary for the same index, an offset in 300-Hz samples from a beat's fiducial
// point, as ScoreBeats uses it.
const std::optional<double>& GivenOf(const WaveBoundaries& w, int boundary) {
    switch (boundary) {
    case kPOn:
        return w.pOn;
    case kPOff:
        return w.pOff;
    case kQrsOn:
        return w.qrsOn;
    case kQrsOff:
        return w.qrsOff;
    default:
        return w.tEnd;
    }
}

// An interval's two ends, as boundaries.
constexpr std::array<std::array<int, 2>, kIntervalCount> kIntervalEnds = {
    {{kPOn, kPOff}, {kPOn, kQrsOn}, {kQrsOn, kQrsOff}, {kQrsOn, kTEnd}}};

template <typename T> void Append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// Error lists are concatenated rather than averaged, so a summary of the total weighs every beat
// or window alike whatever record it came from; all counters simply add.
void Evaluation::Add(const Evaluation& o) {
    for (int b = 0; b < kBoundaryCount; ++b) {
        BoundaryTally& t = boundaries[std::size_t(b)];
        const BoundaryTally& u = o.boundaries[std::size_t(b)];
        Append(t.errors, u.errors);
        t.nAnnotated += u.nAnnotated;
        t.nMissed += u.nMissed;
        t.nExtra += u.nExtra;
    }
    for (int i = 0; i < kIntervalCount; ++i) {
        IntervalTally& t = intervals[std::size_t(i)];
        const IntervalTally& u = o.intervals[std::size_t(i)];
        Append(t.errors, u.errors);
        t.nAnnotated += u.nAnnotated;
        t.nMissed += u.nMissed;
    }
    Append(beatErrors, o.beatErrors);
    nAnnotatedBeats += o.nAnnotatedBeats;
    nUnmatched += o.nUnmatched;
    nOtherForm += o.nOtherForm;
    nWindows += o.nWindows;
    nWindowsMarked += o.nWindowsMarked;
    nWindowsFewBeats += o.nWindowsFewBeats;
    nWindowsEmpty += o.nWindowsEmpty;
    nSamples += o.nSamples;
    nClamped += o.nClamped;
    detection += o.detection;
    ventricular += o.ventricular;
    supraventricular += o.supraventricular;
    nRecordsScoredForBeats += o.nRecordsScoredForBeats;
}

// Each of the first min(nLeads, channel count) channels goes from ADC units to millivolts by its
// gain and baseline, is high-pass filtered at the record's own rate, resampled from 250 to 300 Hz
// and quantised to bytes in -126..127, with Quantise's count of clamped samples added to nClamped.
// The resampler is fixed at 250 Hz, which is why EvaluateRecord rejects other rates before calling
// this.
RecorderSignals RecorderSamples(const Record& record, int nLeads, double highPass) {
    RecorderSignals out;
    const Resampler resampler = Resampler250To300();
    const int n = std::min(nLeads, int(record.adc.size()));
    for (int c = 0; c < n; ++c) {
        const SignalSpec& s = record.header.channels[std::size_t(c)];
        std::vector<double> mv = ToMillivolts(record.adc[std::size_t(c)], s.gain, s.baseline);
        HighPass(mv, highPass, record.header.frequency);
        const std::vector<double> resampled = resampler.Run(mv);
        std::vector<std::int8_t>& lead = out.leads.emplace_back(resampled.size());
        out.nClamped += Quantise(resampled, kUnitsPerMv, kByteLow, kByteHigh, lead);
    }
    return out;
}

void ScoreBeats(const EcgDelineation& d, long windowStart, long scoreFrom, long scoreTo,
                std::span<const AnnotatedBeat> beats, double annotationRate,
                const std::string& record, Evaluation& into) {
    const double tolerance = kMatchSeconds * kSampleRate;
    for (const AnnotatedBeat& beat : beats) {
        // Marks are at the annotation rate: a peak at sample 1000 of a 250-Hz record is 1200 at
        // 300 Hz, and the 0.150-s tolerance is 45 samples.
        const double peak = double(beat.qrsPeak) * kSampleRate / annotationRate;
        // Scoring only [scoreFrom, scoreTo) makes each marked beat count in one window, since
        // consecutive spans share their ends.
        if (peak < double(scoreFrom) || peak >= double(scoreTo))
            continue;
        ++into.nAnnotatedBeats;
        // The nearest fiducial point, within the tolerance.
        const double local = peak - double(windowStart);
        int match = -1;
        for (int i = 0; i < d.nBeats; ++i) {
            const double gap = std::abs(double(d.fiducials[std::size_t(i)]) - local);
            if (gap <= tolerance &&
                (match < 0 || gap < std::abs(double(d.fiducials[std::size_t(match)]) - local)))
                match = i;
        }
        // A beat matched to a non-dominant beat stays in nAnnotatedBeats but is left out of every
        // boundary tally, since the global boundaries describe the dominant form.
        if (match >= 0 && !d.dominant[std::size_t(match)]) {
            ++into.nOtherForm;
            continue;
        }
        // An unmatched beat still goes through the loop with nothing given, so each of its marked
        // boundaries counts as missed.
        if (match < 0)
            ++into.nUnmatched;
        for (int b = 0; b < kBoundaryCount; ++b) {
            BoundaryTally& tally = into.boundaries[std::size_t(b)];
            const std::optional<long>& mark = MarkOf(beat, b);
            const std::optional<double> given = match < 0 ? std::nullopt : GivenOf(d.global, b);
            if (!mark) {
                // An unmarked boundary counts as extra only when WaveOf reports its whole wave
                // unmarked; a P onset given on a beat whose P offset alone is marked is neither
                // extra nor scored.
                if (given && !WaveOf(beat, b).Marked())
                    ++tally.nExtra;
                continue;
            }
            ++tally.nAnnotated;
            if (!given) {
                ++tally.nMissed;
                continue;
            }
            BeatError e;
            e.record = record;
            e.qrsPeak = beat.qrsPeak;
            e.boundary = Boundary(b);
            e.annotatedMs = double(*mark) * 1000.0 / annotationRate;
            // Every matched beat is compared with the same global boundary placed at its own
            // fiducial. Example at 250 Hz: mark 2500 is 10000 ms; with windowStart 2700, fiducial
            // 300 and given -15, the prediction is sample 2985 at 300 Hz, 9950 ms, an error of -50
            // ms.
            e.predictedMs = (double(windowStart + d.fiducials[std::size_t(match)]) + *given) *
                            1000.0 / kSampleRate;
            tally.errors.push_back(e.predictedMs - e.annotatedMs);
            into.beatErrors.push_back(e);
        }
    }
}

// A window's representative beats and boundaries, and the marks of its beats relative to their
// fiducial points, as plain text: "beat LEAD v v v ...", "bounds LEAD pOn pOff qrsOn qrsOff
// tEnd" (nan for none; LEAD -1 the global ones), "marks pOn pOff qrsOn qrsOff tEnd".
void DumpWindow(const std::string& path, const EcgDelineation& d, long windowStart, long scoreFrom,
                long scoreTo, std::span<const AnnotatedBeat> beats, double annotationRate) {
    // A file that cannot be opened is skipped without notice. Here a beat takes the last fiducial
    // within the tolerance, not the nearest, and beats of any form are written; marks go out in
    // 300-Hz samples relative to that fiducial, on the bounds lines' scale.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return;
    auto put = [&](std::optional<double> v) { std::fprintf(f, " %.2f", v ? *v : std::nan("")); };
    auto bounds = [&](int lead, const WaveBoundaries& b) {
        std::fprintf(f, "bounds %d", lead);
        for (const auto& v : {b.pOn, b.pOff, b.qrsOn, b.qrsOff, b.tEnd})
            put(v);
        std::fprintf(f, "\n");
    };
    for (int lead = 0; lead < d.nLeads; ++lead) {
        std::fprintf(f, "beat %d", lead);
        for (const double v : d.leads[std::size_t(lead)].beat.x)
            std::fprintf(f, " %.2f", v);
        std::fprintf(f, "\n");
        bounds(lead, d.leads[std::size_t(lead)].bounds);
    }
    bounds(-1, d.global);
    std::fprintf(f, "rr %.1f\n", d.rrSamples);
    for (const AnnotatedBeat& beat : beats) {
        const double peak = double(beat.qrsPeak) * kSampleRate / annotationRate;
        if (peak < double(scoreFrom) || peak >= double(scoreTo))
            continue;
        const double local = peak - double(windowStart);
        int match = -1;
        for (int i = 0; i < d.nBeats; ++i)
            if (std::abs(double(d.fiducials[std::size_t(i)]) - local) <=
                kMatchSeconds * kSampleRate)
                match = i;
        if (match < 0)
            continue;
        std::fprintf(f, "marks");
        for (int b = 0; b < kBoundaryCount; ++b) {
            const std::optional<long>& mark = MarkOf(beat, b);
            put(mark ? std::optional<double>(double(*mark) * kSampleRate / annotationRate -
                                             double(windowStart) -
                                             double(d.fiducials[std::size_t(match)]))
                     : std::nullopt);
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

void ScoreIntervals(const EcgDelineation& d, long windowStart, long windowLength,
                    std::span<const AnnotatedBeat> beats, double annotationRate, Evaluation& into) {
    const double msPerMark = 1000.0 / annotationRate;
    // Each interval gets one value per window: the median of the marked durations against the
    // window's global interval. Beats qualify by their distance from the window's ends
    // (kBeatBefore, kBeatAfter), not by the scored span, so a beat in the overlap can enter two
    // windows' medians.
    for (int i = 0; i < kIntervalCount; ++i) {
        const auto [from, to] = kIntervalEnds[std::size_t(i)];
        std::vector<double> marked;
        for (const AnnotatedBeat& beat : beats) {
            const double local =
                double(beat.qrsPeak) * kSampleRate / annotationRate - double(windowStart);
            if (local < kBeatBefore || local > double(windowLength - 1 - kBeatAfter))
                continue;
            const std::optional<long>& a = MarkOf(beat, from);
            const std::optional<long>& b = MarkOf(beat, to);
            // Both ends must be marked; e.g. QRS onset 500 and offset 522 at 250 Hz give 22 x 4 =
            // 88 ms.
            if (a && b)
                marked.push_back(double(*b - *a) * msPerMark);
        }
        if (marked.empty())
            continue;
        IntervalTally& tally = into.intervals[std::size_t(i)];
        ++tally.nAnnotated;
        const std::optional<double>& a = GivenOf(d.global, from);
        const std::optional<double>& b = GivenOf(d.global, to);
        // A window with no delineated beats, including one with under three beats found, counts as
        // missed rather than being skipped.
        if (d.nBeats == 0 || !a || !b) {
            ++tally.nMissed;
            continue;
        }
        // Example: marked QRS durations 88, 92 and 96 ms give a median of 92; global onset -12 and
        // offset 15 at 300 Hz span 27 samples, 90 ms, an error of -2 ms.
        tally.errors.push_back((*b - *a) * 1000.0 / kSampleRate - Median(marked));
    }
}

RecordEvaluation EvaluateRecord(const std::string& dir, const std::string& name,
                                const EvalOptions& options, MeasurementScratch& scratch) {
    RecordEvaluation r;
    r.name = name;
    const std::optional<Record> record = LoadRecord(dir, name, r.error);
    if (!record)
        return r;
    // Only 250-Hz records go on, since RecorderSamples resamples from 250 to 300 Hz.
    if (record->header.frequency != 250.0) {
        r.error = "sampled at " + std::to_string(record->header.frequency) + " Hz, not 250";
        return r;
    }
    const std::optional<std::vector<Annotation>> marks =
        LoadAnnotations(dir + "/" + name + ".q1c", r.error);
    if (!marks)
        return r;
    const double rate = record->header.frequency;
    const std::vector<AnnotatedBeat> beats = BeatsOfWaveMarks(*marks, long(rate));
    std::string atrError;
    // A missing or unreadable .atr is not an error: its message goes to atrError and is dropped,
    // and beat finding is simply not scored.
    const std::optional<std::vector<Annotation>> reference =
        LoadAnnotations(dir + "/" + name + ".atr", atrError);

    const int nLeads = std::clamp(options.nLeads, 1, int(record->adc.size()));
    for (int c = 0; c < nLeads; ++c) {
        const SignalSpec& s = record->header.channels[std::size_t(c)];
        r.leadNames.push_back(s.description);
        if (!s.bGainGiven)
            r.notes.push_back(s.description + ": no gain given, read as 200 units per mV");
    }
    if (!reference)
        r.notes.push_back("no reference beats (.atr): beat finding not scored");

    const RecorderSignals recorded = RecorderSamples(*record, nLeads, options.highPass);
    Evaluation& e = r.eval;
    e.nClamped = recorded.nClamped;
    for (const std::vector<std::int8_t>& lead : recorded.leads)
        e.nSamples += long(lead.size());

    const long nTotal = long(recorded.leads[0].size());
    const long length = std::lround(options.windowSeconds * kSampleRate);
    const long edge = std::lround(kEdgeSeconds * kSampleRate);
    // A window must exceed two edges so its scored span is not empty, and fit both the record and
    // kMonitorCapacity.
    if (length <= 2 * edge || length > kMonitorCapacity || length > nTotal) {
        r.error = "windows must be over 2 s, at most 50 s and no longer than the record";
        return r;
    }

    std::vector<std::vector<double>> traces(static_cast<std::size_t>(nLeads),
                                            std::vector<double>(static_cast<std::size_t>(length)));
    auto delineation = std::make_unique<EcgDelineation>();
    std::vector<int> found;
    std::vector<double> detected; // seconds
    std::vector<ClassedBeat> classed;
    auto rhythm = std::make_unique<BeatRhythm>();
    const long step = length - 2 * edge;
    long scoreFrom = edge;
    const long scoreEnd = nTotal - edge;
    // Each window's scored span starts where the last one's ended and stops an edge before the
    // window's end; the last window is pulled back to end at the record's end. With 10000 samples
    // and 3000-sample windows (step 2400) the starts are 0, 2400, 4800 and 7000, and the spans
    // [300, 2700), [2700, 5100), [5100, 7500) and [7500, 9700).
    for (long start = 0; scoreFrom < scoreEnd; start += step) {
        start = std::min(start, nTotal - length);
        const long scoreTo = std::min(start + length - edge, scoreEnd);
        ++e.nWindows;

        TraceSet set;
        set.nLeads = nLeads;
        set.nSamples = int(length);
        for (int c = 0; c < nLeads; ++c) {
            std::vector<double>& x = traces[std::size_t(c)];
            const std::int8_t* samples = recorded.leads[std::size_t(c)].data() + start;
            std::copy_n(samples, length, x.begin());
            SmoothTrace(x);
            if (options.cutoff > 0.0)
                FilterTrace(x, options.cutoff, kSampleRate);
            set.leads[std::size_t(c)] = x.data();
        }
        const std::span<const int> beatsFound = DetectBeats(set, scratch);
        found.assign(beatsFound.begin(), beatsFound.end());
        // Only detections in the scored span are kept, as record seconds, so each is matched once
        // against the reference beats.
        for (const int b : found)
            if (start + b >= scoreFrom && start + b < scoreTo)
                detected.push_back(double(start + b) / kSampleRate);

        // Every window's beats are named, as a monitoring recording's would be.
        *delineation = EcgDelineation{};
        // The delineation is reset every window, so with under three beats it stays empty (nBeats
        // 0) and the scorers treat it as none given.
        if (found.size() >= 3)
            DelineateTraces(set, found, *delineation, scratch);
        // Classification runs whether or not the window was delineated; its beats in the scored
        // span are kept with their class letters for ScoreClass.
        ClassifyBeats(set, *delineation, options.species, HeartRateOfBeats(found), *rhythm);
        for (int b = 0; b < rhythm->nBeats; ++b) {
            const long at = start + rhythm->samples[std::size_t(b)];
            if (at >= scoreFrom && at < scoreTo)
                classed.push_back(
                    {double(at) / kSampleRate, BeatClassLetter(rhythm->classes[std::size_t(b)])});
        }

        const bool bMarked = std::any_of(beats.begin(), beats.end(), [&](const AnnotatedBeat& b) {
            const double peak = double(b.qrsPeak) * kSampleRate / rate;
            return peak >= double(scoreFrom) && peak < double(scoreTo);
        });
        // Windows without marked beats in their scored span still feed beat finding but add
        // nothing to the boundary and interval tallies.
        if (bMarked) {
            ++e.nWindowsMarked;
            if (found.size() < 3)
                ++e.nWindowsFewBeats;
            // Empty means three or more beats were found yet the delineator gave none, counted
            // apart from too few beats.
            if (found.size() >= 3 && delineation->nBeats == 0)
                ++e.nWindowsEmpty;
            if (!options.dumpDir.empty() && delineation->nBeats > 0)
                DumpWindow(options.dumpDir + "/" + name + "-" + std::to_string(start) + ".txt",
                           *delineation, start, scoreFrom, scoreTo, beats, rate);
            ScoreBeats(*delineation, start, scoreFrom, scoreTo, beats, rate, name, e);
            ScoreIntervals(*delineation, start, length, beats, rate, e);
        }
        scoreFrom = scoreTo;
    }

    if (reference) {
        std::vector<double> referenceBeats;
        std::vector<ClassedBeat> referenceClassed;
        for (const Annotation& a : *reference)
            if (IsBeatCode(a.code)) {
                const double at = double(a.sample) * kSampleRate / rate;
                // Reference beats are kept only over [edge, scoreEnd) in 300-Hz samples, the span
                // the detections cover, while their times are taken in seconds from the annotation
                // rate.
                if (at >= double(edge) && at < double(scoreEnd)) {
                    referenceBeats.push_back(double(a.sample) / rate);
                    referenceClassed.push_back({double(a.sample) / rate, AamiClassOf(a.code)});
                }
            }
        e.detection = MatchBeats(referenceBeats, detected, kMatchSeconds);
        e.ventricular = ScoreClass(referenceClassed, classed, kMatchSeconds, 'V');
        e.supraventricular = ScoreClass(referenceClassed, classed, kMatchSeconds, 'S');
        e.nRecordsScoredForBeats = 1;
    }
    return r;
}

} // namespace qtdb
