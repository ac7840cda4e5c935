#include "LivePainting.h"

#include "Leads.h"
#include "TraceDrawing.h"

#include <algorithm>

namespace {

constexpr int kHiddenSamples = 20; // the newest samples of a 12-lead column stay hidden

// A row of ring samples from `start` on, wrapping at the ring's size, at the drawing's speed.
void DrawRingRow(Canvas& dc, const GridLayout& g, int x0, int y0, const std::int8_t* ring,
                 int ringSize, int start, int count) {
    DrawTrace(dc, count, [&](int k) { return RingPoint(g, x0, y0, ring, ringSize, start, k); });
}

// `index` moved `steps` back in a ring of `size`.
int RingBack(int index, int steps, int size) {
    return ((index - steps) % size + size) % size;
}

} // namespace

void PaintTwelveLeadLive(Canvas& dc, const AcquisitionState& s, const GridLayout& g,
                         const SchemeColours& colours, int rhythmLead) {
    constexpr int size = kLeadCapacity;
    // At 25 mm/s the columns start where the decoder keeps the newest 5 s; at another speed
    // they hold the newest samples they have room for, and the rhythm row its strip's worth.
    const int column = g.scale.Samples(kColumnSamples);
    const int n = std::min(s.m_nFill, column - kHiddenSamples);
    int columnStart = s.m_nDisplayStart;
    int rhythmCount = s.m_nFill - 1;
    int rhythmStart = s.m_nTail;
    if (g.scale.nSpeed != 25) {
        columnStart = s.m_nFill > column ? RingBack(s.m_nHead, column, size) : s.m_nTail;
        rhythmCount = std::min(s.m_nFill - 1, g.scale.Samples(kStripSamples));
        rhythmStart = RingBack(s.m_nHead, rhythmCount + 1, size);
    }
    if (n > 0) {
        dc.SetClipRect(QRect(QPoint(g.rc.left, g.rc.top), QPoint(g.rc.right - 1, g.rc.bottom - 1)));
        for (int row = 0; row < kRhythmRow; ++row) {
            const TwelveLeadRow& r = kTwelveLeadRows[std::size_t(row)];
            const int y0 = TwelveLeadBaseline(g, row);
            dc.SelectPen(SolidPen(ChannelColour(colours, row + 1)));
            DrawRingRow(dc, g, g.rc.left, y0, s.m_pLeadRing[std::size_t(r.leftLead)], size,
                        columnStart, n);
            DrawRingRow(dc, g, g.rc.left + g.half, y0, s.m_pLeadRing[std::size_t(r.rightLead)],
                        size, columnStart, n);
        }
        const int lead = SafeLimbLead(rhythmLead);
        dc.SelectPen(SolidPen(ChannelColour(colours, ChannelOfLead(lead))));
        DrawRingRow(dc, g, g.rc.left, TwelveLeadBaseline(g, kRhythmRow),
                    s.m_pLeadRing[std::size_t(lead)], size, rhythmStart, rhythmCount);
        dc.SetClipRect(std::nullopt);
    }
}

std::optional<SweepPlace> SweepPage::Find(int index) const {
    if (index < 0 || index >= kMonitorCapacity)
        return std::nullopt;
    for (int r = 0; r < kMonitorStrips; ++r) {
        const SweepRow& row = rows[std::size_t(r)];
        const int k = RingBack(index, row.start, kMonitorCapacity);
        if (k < row.count)
            return SweepPlace{r + 1, k};
    }
    return std::nullopt;
}

bool PaintMonitorLive(Canvas& dc, const AcquisitionState& s, const GridLayout& g,
                      const SchemeColours& colours, SweepPage* page) {
    constexpr int size = kMonitorCapacity;
    // A strip of the grid's width holds 10 s at 25 mm/s, 5 s at 50 (the ring holds whole strips).
    const int strip = g.scale.Samples(kStripSamples);
    const int kept = kMonitorStrips * strip;
    dc.SelectPen(SolidPen(colours.crChannel1));
    int r = 0, start = 0;
    bool bRestarted = false;
    if (s.m_nFill > 0) {
        if (s.m_bSweepRestart) {
            bRestarted = true;
            r = 1;
            start = (strip * (s.m_nDisplayStart / strip) - 4 + size) % size;
        } else {
            const int q = s.m_nHead / strip;
            start = strip * q;
            r = s.m_nFill >= kept ? kMonitorStrips : q + 1;
        }
    }
    for (; r >= 1 && r <= kMonitorStrips; ++r) {
        int d = s.m_nHead - start;
        if (d < 0)
            d += size;
        const int c = std::min(d, strip);
        DrawRingRow(dc, g, g.rc.left, MonitorBaseline(g, r), s.m_pMonitorRing, size, start, c);
        if (page)
            page->rows[std::size_t(r - 1)] = {start, c};
        start += c;
        if (start >= size)
            start -= size;
    }
    return bRestarted;
}
