/*
 * Draws the document's stored traces on a Canvas, as 12-lead rows or as monitoring strips, and
 * places beat letters over them at the same points. The span functions decide which samples each
 * row or strip shows, from the sample count and the chart speed. The drawing functions pass those
 * spans to DrawTrace through RecordedPoint, and the beat-mark functions reuse that same point
 * function, so each letter lands on the trace as drawn. Pens and the background mode are selected
 * on the canvas here and stay selected afterwards.
 */
#include "RecordDrawing.h"

#include "BeatMarks.h"
#include "TraceDrawing.h"
#include "ZM540Doc.h"

#include <algorithm>

namespace {

// Where sample k of a row of `values` starting at (x0, y0) is drawn.
QPoint RecordedPoint(const GridLayout& g, int x0, int y0, const double* values, int k) {
    return QPoint(RecordedX(g, x0, k), RecordedY(g, y0, values[k]));
}

// Sample k is read from values[k], so callers pass a pointer already moved on to the span's first
// sample.
void DrawRecordedRow(Canvas& dc, const GridLayout& g, int x0, int y0, const double* values, int n) {
    DrawTrace(dc, n, [&](int k) { return RecordedPoint(g, x0, y0, values, k); });
}

void MarkRecordedRow(Canvas& dc, const GridLayout& g, const BeatRhythm& rhythm, SampleSpan span,
                     int y0, const double* trace, const BeatMarkStyle& style) {
    // The trace is moved on by span.first here, so k counts from the span's start while
    // DrawBeatMarks still gets the whole span. The row starts at the grid's left edge, as both
    // drawing functions place the rhythm row and the strips.
    const double* values = trace + span.first;
    DrawBeatMarks(
        dc, rhythm, span, y0, ChartCentimetre(g),
        [&](int k) { return RecordedPoint(g, g.rc.left, y0, values, k); }, style);
}

} // namespace

SampleSpan ColumnSpan(const ChartScale& scale, int N) {
    // The column is the scale's kColumnSamples clamped to the samples that exist, and it is taken
    // from the end. With N=3000 and 1250 samples per column the span is {1750, 1250}; with N=800
    // it is {0, 800}. A non-positive N gives a count of 0.
    const int n = std::clamp(scale.Samples(kColumnSamples), 0, std::max(N, 0));
    return {N - n, n};
}

SampleSpan RhythmSpan(const ChartScale& scale, int N) {
    // At 25 mm/s the whole recording is shown, even past the row's end; at other speeds the clamp
    // ends at the last sample, as in ColumnSpan.
    if (scale.nSpeed == 25)
        return {0, std::max(N, 0)};
    const int n = std::clamp(scale.Samples(kStripSamples), 0, std::max(N, 0));
    return {N - n, n};
}

SampleSpan MonitorStripSpan(const ChartScale& scale, int N, int strip) {
    const int nStrip = scale.Samples(kStripSamples);
    if (N < 1 || strip < 1 || nStrip < 1)
        return {};
    // Rounds up, so the last strip may be short: N=2600 with 1000 samples a strip gives 3 strips,
    // the third holding samples 2000 to 2599.
    const int nStrips = (N + nStrip - 1) / nStrip;
    // At speeds other than 25 mm/s the count starts late enough that only the last kMonitorStrips
    // strips are shown; with fewer strips than that, it starts at strip 0.
    const int first = scale.nSpeed == 25 ? 0 : std::max(0, nStrips - kMonitorStrips);
    const int j = first + strip - 1;
    // An empty span past the last strip is what ends the loops in DrawMonitorRecord and
    // DrawRecordedBeatMarks.
    if (j >= nStrips)
        return {};
    return {j * nStrip, std::min(nStrip, N - j * nStrip)};
}

void DrawTwelveLeadRecord(Canvas& dc, const GridLayout& g, const SchemeColours& colours,
                          const CZM540Doc& doc) {
    const int N = doc.m_nSamples;
    if (N > 0) {
        const SampleSpan column = ColumnSpan(g.scale, N);
        // Each row before kRhythmRow shows two leads side by side, the right one starting g.half
        // further in, and both use the same column span.
        for (int row = 0; row < kRhythmRow; ++row) {
            const TwelveLeadRow& r = kTwelveLeadRows[std::size_t(row)];
            const int y0 = TwelveLeadBaseline(g, row);
            // Channel colours count from 1, so row 0 takes channel 1.
            dc.SelectPen(SolidPen(ChannelColour(colours, row + 1)));
            DrawRecordedRow(dc, g, g.rc.left, y0,
                            doc.m_leadTrace[std::size_t(r.leftLead)].data() + column.first,
                            column.count);
            DrawRecordedRow(dc, g, g.rc.left + g.half, y0,
                            doc.m_leadTrace[std::size_t(r.rightLead)].data() + column.first,
                            column.count);
        }
    }
    const int lead = doc.RhythmLead();
    const int y0 = TwelveLeadBaseline(g, kRhythmRow);
    dc.SelectPen(SolidPen(ChannelColour(colours, ChannelOfLead(lead))));
    const SampleSpan rhythm = RhythmSpan(g.scale, N);
    // With no samples the rhythm row's pen is still selected and the current position is moved to
    // the row's start.
    if (N > 0)
        DrawRecordedRow(dc, g, g.rc.left, y0,
                        doc.m_leadTrace[std::size_t(lead)].data() + rhythm.first, rhythm.count);
    else
        dc.MoveTo(g.rc.left, y0);
}

void DrawMonitorRecord(Canvas& dc, const GridLayout& g, const SchemeColours& colours,
                       const CZM540Doc& doc) {
    // The pen is selected even for an empty recording, so later drawing uses the first channel's
    // colour.
    dc.SelectPen(SolidPen(colours.crChannel1));
    if (doc.m_nSamples < 1)
        return;
    dc.SetBkMode(true);
    // Strips are numbered from 1, as MonitorStripSpan expects, and drawn until it returns an empty
    // span.
    for (int strip = 1;; ++strip) {
        const SampleSpan span = MonitorStripSpan(g.scale, doc.m_nSamples, strip);
        if (span.count == 0)
            break;
        DrawRecordedRow(dc, g, g.rc.left, MonitorBaseline(g, strip),
                        doc.m_monitorTrace.data() + span.first, span.count);
    }
}

void DrawRecordedBeatMarks(Canvas& dc, const GridLayout& g, const CZM540Doc& doc,
                           const BeatRhythm& rhythm, const BeatMarkStyle& style) {
    const int N = doc.m_nSamples;
    if (N <= 0 || rhythm.nBeats <= 0)
        return;
    // The marks follow the document's own mode, so they match the layout the document is drawn in.
    if (doc.m_bTwelveLead) {
        MarkRecordedRow(dc, g, rhythm, RhythmSpan(g.scale, N), TwelveLeadBaseline(g, kRhythmRow),
                        doc.m_leadTrace[std::size_t(doc.RhythmLead())].data(), style);
        return;
    }
    for (int strip = 1;; ++strip) {
        const SampleSpan span = MonitorStripSpan(g.scale, N, strip);
        if (span.count == 0)
            break;
        MarkRecordedRow(dc, g, rhythm, span, MonitorBaseline(g, strip), doc.m_monitorTrace.data(),
                        style);
    }
}
