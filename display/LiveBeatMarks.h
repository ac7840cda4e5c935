#pragma once

#include "BeatMarks.h"
#include "LivePainting.h"
#include "Measurements.h"

#include <QRegion>

#include <array>
#include <cstdint>

// The letters over a running monitoring session's sweep: each S, V, F and Q beat the live
// analysis names gets its letter once, above the place where the sweep drew it, for as long as
// the page shows that place. The analysis looks at the last 10 s once a second, so most beats
// are named several times: a record of the beats marked, by ring index, keeps them from being
// drawn twice, and lets a page wiped and drawn again from the ring keep its letters.
class LiveBeatMarks {
  public:
    // Forgets every mark: a new session, window size or layout.
    void Clear() { m_nMarks = 0; }
    bool IsEmpty() const { return m_nMarks == 0; }

    // Marks the beats of `rhythm` (indices in the monitoring ring `ring`) that are not of the
    // dominant class, not marked yet and on `page`, at the grid's scale; the caller selects the
    // bold font. Returns the letters' boxes.
    QRegion MarkNew(Canvas& dc, const BeatRhythm& rhythm, const SweepPage& page,
                    const std::int8_t* ring, const GridLayout& g, const BeatMarkStyle& style);
    // The page was wiped and the sweep drew it again: the beats marked before are marked again
    // where it shows them now, and those it no longer shows are forgotten.
    void MarkAgain(Canvas& dc, const SweepPage& page, const std::int8_t* ring, const GridLayout& g,
                   const BeatMarkStyle& style);

  private:
    struct Mark {
        int index = 0; // in the ring
        BeatClass cls = BeatClass::N;
    };
    bool IsMarked(int index) const;
    void Remember(int index, BeatClass cls);

    // As many beats as a page can show.
    static constexpr int kMaxMarks = kMonitorKept / kMinBeatSpacing + 1;
    std::array<Mark, kMaxMarks> m_marks{};
    int m_nMarks = 0; // the oldest first
};
