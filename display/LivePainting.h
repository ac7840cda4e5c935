#pragma once

#include "Canvas.h"
#include "DisplayLayout.h"
#include "SchemeColours.h"
#include "StreamDecoder.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>

// The 12-lead live picture: the last 5 s of each limb lead (stopping 20 samples short of the
// column's end) and the kept span in the rhythm row, cut at the grid. Drawn over the background
// at every paint.
void PaintTwelveLeadLive(Canvas& dc, const AcquisitionState& s, const GridLayout& g,
                         const SchemeColours& colours, int rhythmLead);

// Where a live row starting at (x0, y0) draws its sample k, sample `start` + k of a ring of
// `ringSize` (wrapping at its end).
inline QPoint RingPoint(const GridLayout& g, int x0, int y0, const std::int8_t* ring, int ringSize,
                        int start, int k) {
    int i = start + k;
    if (i >= ringSize)
        i -= ringSize;
    return QPoint(RecordedX(g, x0, k), LiveY(g, y0, ring[i]));
}

// A strip of the monitoring sweep as the window shows it: `count` ring samples from `start` on,
// drawn by RingPoint from the grid's left edge on the strip's baseline.
struct SweepRow {
    int start = 0;
    int count = 0;
};
// Where the window shows a ring sample: strip `row` (from 1), `k` samples along it.
struct SweepPlace {
    int row = 0;
    int k = 0;
    bool operator==(const SweepPlace&) const = default;
};
// What the sweep has drawn on the window's page since the page was last wiped: each strip's
// samples as last drawn (strip r at [r - 1]; count 0 where it shows none).
struct SweepPage {
    std::array<SweepRow, kMonitorStrips> rows{};
    // Where the page shows monitoring ring sample `index`; none where it does not.
    std::optional<SweepPlace> Find(int index) const;
};

// The monitoring sweep: the strip holding the newest sample, from its start up to that sample,
// or the whole page after a page move. Drawn over what the window already shows; `page`, where
// given, learns what each strip drawn now shows. True when it drew the page from its start, as
// m_bSweepRestart asked: the restart is done.
bool PaintMonitorLive(Canvas& dc, const AcquisitionState& s, const GridLayout& g,
                      const SchemeColours& colours, SweepPage* page = nullptr);
