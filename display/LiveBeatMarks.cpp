#include "LiveBeatMarks.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Two namings of one beat by analyses a second apart may put it a few samples apart; two
// different beats lie at least kMinBeatSpacing apart.
constexpr int kSameBeat = kMinBeatSpacing / 2;

QRect DrawMark(Canvas& dc, BeatClass cls, SweepPlace at, const SweepPage& page,
               const std::int8_t* ring, const GridLayout& g, const BeatMarkStyle& style) {
    const SweepRow& row = page.rows[std::size_t(at.row - 1)];
    const int y0 = MonitorBaseline(g, at.row);
    return DrawBeatMark(
        dc, cls, false, at.k, row.count, y0, ChartCentimetre(g),
        [&](int k) { return RingPoint(g, g.rc.left, y0, ring, kMonitorCapacity, row.start, k); },
        style);
}

} // namespace

QRegion LiveBeatMarks::MarkNew(Canvas& dc, const BeatRhythm& rhythm, const SweepPage& page,
                               const std::int8_t* ring, const GridLayout& g,
                               const BeatMarkStyle& style) {
    QRegion drawn;
    const int nBeats = std::clamp(rhythm.nBeats, 0, kMaxBeats);
    for (int b = 0; b < nBeats; ++b) {
        const BeatClass cls = rhythm.classes[std::size_t(b)];
        const int index = rhythm.samples[std::size_t(b)];
        if (cls == BeatClass::N || int(cls) >= kBeatClassCount)
            continue;
        // A beat the page does not show (not drawn yet, or scrolled off) is left: while it is
        // not drawn the next analysis names it again.
        const std::optional<SweepPlace> at = page.Find(index);
        if (!at || IsMarked(index))
            continue;
        drawn += DrawMark(dc, cls, *at, page, ring, g, style);
        Remember(index, cls);
    }
    return drawn;
}

void LiveBeatMarks::MarkAgain(Canvas& dc, const SweepPage& page, const std::int8_t* ring,
                              const GridLayout& g, const BeatMarkStyle& style) {
    int kept = 0;
    for (int i = 0; i < m_nMarks; ++i) {
        const Mark mark = m_marks[std::size_t(i)];
        const std::optional<SweepPlace> at = page.Find(mark.index);
        if (!at)
            continue;
        DrawMark(dc, mark.cls, *at, page, ring, g, style);
        m_marks[std::size_t(kept++)] = mark;
    }
    m_nMarks = kept;
}

bool LiveBeatMarks::IsMarked(int index) const {
    for (int i = 0; i < m_nMarks; ++i) {
        const int d = std::abs(m_marks[std::size_t(i)].index - index);
        if (std::min(d, kMonitorCapacity - d) <= kSameBeat)
            return true;
    }
    return false;
}

void LiveBeatMarks::Remember(int index, BeatClass cls) {
    // A page shows no more beats than the record holds; should beats named at the spacing's
    // limit fill it all the same, the oldest mark goes.
    if (m_nMarks == kMaxMarks) {
        std::copy(m_marks.begin() + 1, m_marks.end(), m_marks.begin());
        --m_nMarks;
    }
    m_marks[std::size_t(m_nMarks++)] = {index, cls};
}
