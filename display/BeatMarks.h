#pragma once

#include "Canvas.h"
#include "RecordDrawing.h"
#include "Rhythm.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <optional>

// The beats' classes marked over a recorded trace, on the screen and on the page: the letter of
// every beat not of the dominant class (S, V, F, Q) in bold, centred above the beat. The letter
// is the mark, so that it reads on a monochrome page; in colour it takes its class's colour.

struct BeatMarkStyle {
    bool bColour = true;
    ColourRef background = 0xFFFFFF; // what the letters stand on: a dark one takes light shades
    ColourRef mono = 0;              // every letter's colour where bColour is false
    // The beat shown by the window, whatever its class: its letter in `background` on a box of
    // `highlight` `nLetterHeight` high, and a dotted line of `highlight` down through the beat.
    std::optional<int> selected;
    ColourRef highlight = 0;
    int nLetterHeight = 0;
};

// The colour of class `c`'s letter on `background`: V red-brown, S blue, F purple, Q grey, N
// (marked only when shown) the background's opposite; lighter shades on a dark background.
ColourRef BeatMarkColour(BeatClass c, ColourRef background);

// Where a letter's bottom stands over a beat on the baseline `y0` whose trace reaches up to
// `peakY` (y grows downward), `cm` being a centimetre of the chart: 1 cm above the baseline,
// or 1 mm above the beat where it reaches higher, but never more than 2 cm above the baseline.
int BeatMarkBottom(int y0, int peakY, int cm);

// A centimetre of the screen's chart, whatever the gain (1 mV at 10 mm/mV): what the letters'
// heights are measured in.
inline int ChartCentimetre(const GridLayout& g) {
    return g.H * kUnitsPerMv / kAmplitudeDivisor;
}

// How far either side of a beat's sample its complex is looked over for its highest point:
// 60 ms, wider than any QRS of the species.
constexpr int kBeatMarkReach = kSamplesPerSecond * 60 / 1000;

// The index of the first beat at or after `sample` (nBeats where none).
int FirstBeatFrom(const BeatRhythm& rhythm, int sample);

// Marks one beat of class `cls`, sample k of a row of `count` samples drawn on the baseline `y0`,
// sample j of which the trace's drawing puts at `pointOf(j)`; `bSelected` marks it as the beat
// shown. The caller selects the bold font. Returns the letter's box, `style.nLetterHeight` high.
template <typename PointOf>
QRect DrawBeatMark(Canvas& dc, BeatClass cls, bool bSelected, int k, int count, int y0, int cm,
                   PointOf pointOf, const BeatMarkStyle& style) {
    dc.SetTextAlign(AlignLeft | AlignBottom);
    dc.SetBkMode(true);
    int peakY = pointOf(k).y();
    for (int j = std::max(0, k - kBeatMarkReach); j <= std::min(count - 1, k + kBeatMarkReach); ++j)
        peakY = std::min(peakY, pointOf(j).y());
    const int x = pointOf(k).x();
    const int bottom = BeatMarkBottom(y0, peakY, cm);
    const QString letter(QChar::fromLatin1(BeatClassLetter(cls)));
    const int width = dc.TextWidth(letter);
    const int left = x - width / 2;
    const ColourRef colour = style.bColour ? BeatMarkColour(cls, style.background) : style.mono;
    if (bSelected) {
        const int pad = std::max(1, style.nLetterHeight / 8);
        dc.FillRect(
            QRect(left - pad, bottom - style.nLetterHeight, width + 2 * pad, style.nLetterHeight),
            style.highlight);
        dc.SelectPen(CanvasPen{PenStyle::Dot, 0, style.highlight});
        dc.MoveTo(x, bottom);
        dc.LineTo(x, y0 + cm);
    }
    dc.SetTextColour(bSelected ? style.background : colour);
    dc.TextOut(left, bottom, letter);
    return QRect(left, bottom - style.nLetterHeight, width, style.nLetterHeight);
}

// Marks the beats of `rhythm` that lie in `span` of a row drawn on the baseline `y0`, sample
// first + k of which the trace's drawing puts at `pointOf(k)`. The caller selects the bold font.
template <typename PointOf>
void DrawBeatMarks(Canvas& dc, const BeatRhythm& rhythm, SampleSpan span, int y0, int cm,
                   PointOf pointOf, const BeatMarkStyle& style) {
    if (span.count <= 0)
        return;
    const int nBeats = std::clamp(rhythm.nBeats, 0, kMaxBeats);
    for (int b = FirstBeatFrom(rhythm, span.first); b < nBeats; ++b) {
        const int k = rhythm.samples[std::size_t(b)] - span.first;
        if (k >= span.count)
            break;
        const BeatClass cls = rhythm.classes[std::size_t(b)];
        const bool bSelected = style.selected == rhythm.samples[std::size_t(b)];
        if (cls != BeatClass::N || bSelected)
            DrawBeatMark(dc, cls, bSelected, k, span.count, y0, cm, pointOf, style);
    }
}
