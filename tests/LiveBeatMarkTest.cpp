// The letters a monitoring session's sweep carries over the beats the live analysis names:
// where they stand on the page, each once, only while the page shows their beat, and in a real
// window only the letter repainted. Expected coordinates are worked out by hand in the comments.
#include "FedSession.h"
#include "HandGrid.h"
#include "HandRhythm.h"
#include "RecordingCanvas.h"
#include "TestSupport.h"

#include "EcgAnalysis.h"
#include "LiveBeatMarks.h"
#include "QPainterCanvas.h"
#include "RecordingAnalysis.h"
#include "SyntheticEcg.h"
#include "SystemColours.h"
#include "ZM540View.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// On the hand grid 3000 wide a ring sample is a pixel across (strip sample k at 10 + k), a unit
// half a pixel up (truncated), and a centimetre of the chart 16. A letter is 5 wide and starts
// 2 left of its beat; its bottom stands 16 above the baseline (73, 127, 180, 234), or 1 above
// the highest point within 18 samples where that is higher. The page: strip 1 shows ring 14000
// on, wrapping to 0 at its k = 1000, up to ring 1999; strip 2 ring 2000 to 2699 so far.
TEST(LiveBeatMarks, EachBeatMarkedOnceWhereTheSweepDrewIt) {
    std::array<std::int8_t, kMonitorCapacity> ring{};
    ring[510] = 40; // 20 up, 10 after the V at 500
    const GridLayout g = HandGrid(3000);
    SweepPage page;
    page.rows[0] = {14000, 3000};
    page.rows[1] = {2000, 700};
    BeatMarkStyle style;
    style.nLetterHeight = 10;
    LiveBeatMarks marks;

    // The Q at 13000 lies before the page, the N gets nothing, the F at 2800 is not drawn yet,
    // and nothing that is no beat (outside the ring, no class) is marked. The V at 500 is 1500
    // into strip 1, under the 20 up of ring 510: 52 = 53 - 1. The S at 2100 is 100 into strip 2.
    const BeatRhythm first = RhythmOf({{13000, BeatClass::Q},
                                       {14500, BeatClass::N},
                                       {500, BeatClass::V},
                                       {2100, BeatClass::S},
                                       {2800, BeatClass::F},
                                       {-5, BeatClass::V},
                                       {kMonitorCapacity, BeatClass::V},
                                       {600, BeatClass(9)}});
    RecordingCanvas dc;
    const QRegion drawn = marks.MarkNew(dc, first, page, ring.data(), g, style);
    EXPECT_EQ(TextsAt(dc), (std::vector<std::string>{"V at 1508,52", "S at 108,111"}));
    ASSERT_EQ(dc.texts.size(), 2u);
    EXPECT_EQ(dc.texts[0].colour, BeatMarkColour(BeatClass::V, 0xFFFFFF));
    EXPECT_EQ(dc.texts[1].colour, BeatMarkColour(BeatClass::S, 0xFFFFFF));
    EXPECT_EQ(dc.texts[0].align, AlignLeft | AlignBottom);
    // Only the letters' boxes, 5 wide and 10 high, are to be repainted.
    EXPECT_EQ(drawn, QRegion(QRect(1508, 42, 5, 10)) + QRegion(QRect(108, 101, 5, 10)));

    // A second later the same beats are named again, two of them a few samples off: nothing
    // is drawn twice. The strip has grown past the F (800 in), and a V 30 samples after the
    // first, the closest two beats can be, is another beat (flat around it: 57).
    page.rows[1].count = 1000;
    const BeatRhythm second = RhythmOf({{14500, BeatClass::N},
                                        {503, BeatClass::V},
                                        {530, BeatClass::V},
                                        {2098, BeatClass::S},
                                        {2800, BeatClass::F}});
    RecordingCanvas again;
    marks.MarkNew(again, second, page, ring.data(), g, style);
    EXPECT_EQ(TextsAt(again), (std::vector<std::string>{"V at 1538,57", "F at 808,111"}));

    // The page moved on and the sweep drew it again from ring 1996: the S and the F come back
    // on strip 1, 104 and 804 in; both Vs are off the page and forgotten.
    SweepPage moved;
    moved.rows[0] = {1996, 3000};
    RecordingCanvas redrawn;
    marks.MarkAgain(redrawn, moved, ring.data(), g, style);
    EXPECT_EQ(TextsAt(redrawn), (std::vector<std::string>{"S at 112,57", "F at 812,57"}));

    // The ring came round: ring 500 holds a new beat, on strip 4 (from ring 0), and is marked
    // (its 20 up still at 510: 213 = 214 - 1); the S still shown is not marked again.
    moved.rows[3] = {0, 1000};
    const BeatRhythm wrapped = RhythmOf({{500, BeatClass::V}, {2100, BeatClass::S}});
    RecordingCanvas round;
    marks.MarkNew(round, wrapped, moved, ring.data(), g, style);
    EXPECT_EQ(TextsAt(round), (std::vector<std::string>{"V at 508,213"}));

    // Cleared, as at a new session: the S is marked again.
    marks.Clear();
    RecordingCanvas cleared;
    marks.MarkNew(cleared, wrapped, moved, ring.data(), g, style);
    EXPECT_EQ(TextsAt(cleared), (std::vector<std::string>{"V at 508,213", "S at 112,57"}));
}

namespace {

// An 800 × 600 view monitoring at 25 mm/s from a line the test feeds. Its grid is
// {0, 44, 795, 552}: strip sample k lies k * 795 / 3000 pixels right of 0 (truncated), the
// strips' baselines are 147, 250, 353 and 456, a unit 508 / 528 of a pixel (60 units are 57
// pixels), and a centimetre of the chart 31 pixels.
struct FedMonitoring {
    DocFixture f;
    FedLine::Feed feed;
    std::unique_ptr<CZM540View> view;
    int sent = 0;
    QFont bold;
    int nLineHeight = 0;

    FedMonitoring() {
        f.settings.COMS = 0;
        f.settings.RealTimeFilter = 0;
        f.doc->m_bTwelveLead = 0;
        f.doc->m_details.species = Species::Dog;
        view = std::make_unique<CZM540View>(
            *f.doc, f.settings, [this](int) { return std::make_unique<FedLine>(feed); });
        view->OnUpdate();
        view->resize(800, 600);
        view->show();
        bold = view->font();
        bold.setBold(true);
        nLineHeight = QFontMetrics(bold).height();
    }
    bool Start() {
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        view->OnRecord();
        return view->IsAcquiring();
    }
    // Samples up to `total` sent, `units(sample)` each, 150 at a time with the sweep's paint
    // after each, as a session's receive events bring them.
    void SendUpTo(int total, const std::function<int(int)>& units) {
        while (sent < total) {
            QByteArray bytes;
            for (const int end = std::min(total, sent + 150); sent < end; ++sent)
                bytes += char(126 + units(sent));
            feed.Send(bytes);
            view->repaint();
        }
    }
    // The background with the whole page from `pageStart`, as a restarted sweep draws it.
    QImage Restarted(int pageStart) const {
        QImage image = view->Background().copy();
        QPainter painter(&image);
        QPainterCanvas dc(painter);
        AcquisitionState s = view->Session().State();
        s.m_bSweepRestart = 1;
        s.m_nDisplayStart = pageStart;
        PaintMonitorLive(dc, s, view->Grid(), view->m_colours);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    ColourRef ColourOf(BeatClass cls) const {
        return BeatMarkColour(cls, view->m_colours.crBackground);
    }
};

// 60 units from 5 to 15 samples after each beat of `beats`, 0 elsewhere.
std::function<int(int)> Bumps(std::vector<int> beats) {
    return [beats](int sample) {
        for (const int b : beats)
            if (sample >= b + 5 && sample <= b + 15)
                return 60;
        return 0;
    };
}

// Where a letter is looked for: a line's height either side of its beat's x and above its
// bottom.
QRect LetterArea(int x, int bottom, int nLineHeight) {
    return QRect(x - nLineHeight, bottom - nLineHeight, 2 * nLineHeight + 1, nLineHeight + 1);
}

// The box of the pixels within `area` in which the two images differ (null: none).
QRect Changed(const QImage& before, const QImage& after, const QRect& area) {
    QRect box;
    const QRect r = area & before.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// How many pixels differ outside the areas.
int ChangedOutside(const QImage& before, const QImage& after, const std::vector<QRect>& areas) {
    int n = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            bool bInside = false;
            for (const QRect& a : areas)
                bInside = bInside || a.contains(x, y);
            n += !bInside && before.pixel(x, y) != after.pixel(x, y);
        }
    return n;
}

// A letter centred on `x` (to a pixel) whose pixels stand above `bottom` and within a line's
// height of it, some of them in the class's colour exactly.
void ExpectLetter(const QImage& before, const QImage& after, int x, int bottom, ColourRef colour,
                  int nLineHeight) {
    const QRect box = Changed(before, after, LetterArea(x, bottom, nLineHeight));
    ASSERT_FALSE(box.isNull()) << "no letter at " << x << "," << bottom;
    EXPECT_LE(std::abs(box.left() + box.right() - 2 * x), 2) << box.left() << ".." << box.right();
    EXPECT_LT(box.bottom(), bottom);
    EXPECT_GE(box.top(), bottom - nLineHeight);
    int nFull = 0;
    for (int py = box.top(); py <= box.bottom(); ++py)
        for (int px = box.left(); px <= box.right(); ++px)
            nFull += after.pixel(px, py) == ToQColor(colour).rgb();
    EXPECT_GT(nFull, 0);
}

// The regions of the paints a widget gets.
class PaintRegions : public QObject {
  public:
    QRegion painted;
    int nPaints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++nPaints;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A V named on the sweep gets its letter above the beat in the window, and only the letter is
// repainted; an N gets nothing, and a beat named again is not drawn again.
TEST(LiveBeatMarks, InTheWindowOnlyTheNewLetterIsDrawnAndRepainted) {
    FedMonitoring m;
    ASSERT_TRUE(m.Start());
    // Beats at 3300 (N) and 3900 (V), each with 60 up just after it; 4500 samples: strip 2
    // shows ring 3000 to 4499. The V is 900 in: x 238; its 57 up reaches 193, so its letter's
    // bottom is 193 - 3 = 190.
    m.SendUpTo(4500, Bumps({3300, 3900}));
    QTest::qWait(30);
    const QImage before = Shown(*m.view);

    PaintRegions paints;
    m.view->installEventFilter(&paints);
    m.view->MarkLiveBeats(
        RhythmOf({{3300, BeatClass::N}, {3900, BeatClass::V}, {4600, BeatClass::V}}));
    QTest::qWait(50);
    m.view->removeEventFilter(&paints);
    const QImage after = Shown(*m.view);
    const QRect letter = LetterArea(238, 190, m.nLineHeight);
    ExpectLetter(before, after, 238, 190, m.ColourOf(BeatClass::V), m.nLineHeight);
    // Nothing else changed: nothing over the N, nothing for the V at 4600, not drawn yet.
    EXPECT_EQ(ChangedOutside(before, after, {letter}), 0);
    // One small paint, around the letter.
    EXPECT_GE(paints.nPaints, 1);
    EXPECT_TRUE(letter.adjusted(-3, -3, 3, 3).contains(paints.painted.boundingRect()))
        << paints.painted.boundingRect().x() << "," << paints.painted.boundingRect().y() << " "
        << paints.painted.boundingRect().width() << "x" << paints.painted.boundingRect().height();

    // Named again, once 2 samples off: the window stays exactly as it is (a letter drawn twice
    // would darken its smoothed edges).
    m.view->MarkLiveBeats(RhythmOf({{3900, BeatClass::V}}));
    m.view->MarkLiveBeats(RhythmOf({{3902, BeatClass::V}}));
    QTest::qWait(30);
    EXPECT_EQ(Shown(*m.view), after);

    // Once the sweep has drawn it, the V at 4600 is marked: 1600 in, x 424, flat: 250 - 31.
    m.SendUpTo(4800, Bumps({3300, 3900}));
    QTest::qWait(30);
    const QImage drawn = Shown(*m.view);
    m.view->MarkLiveBeats(RhythmOf({{3900, BeatClass::V}, {4600, BeatClass::V}}));
    QTest::qWait(30);
    const QImage marked = Shown(*m.view);
    ExpectLetter(drawn, marked, 424, 219, m.ColourOf(BeatClass::V), m.nLineHeight);
    EXPECT_EQ(ChangedOutside(drawn, marked, {LetterArea(424, 219, m.nLineHeight)}), 0);
}

// The page moves on by a strip once the sweep passes its end, and is drawn again from the ring:
// the letters go with their traces, a beat no longer on the page is not drawn, a resize starts
// clean, and once the ring has come round its indices are found where the sweep drew them now.
TEST(LiveBeatMarks, LettersFollowThePageAndTheRingRound) {
    FedMonitoring m;
    ASSERT_TRUE(m.Start());
    // Beats with 60 up just after them at 3900 and, 40 s later, 16000 (ring 1000).
    const auto units = Bumps({3900, 16000});
    m.SendUpTo(4800, units);
    m.view->MarkLiveBeats(RhythmOf({{3900, BeatClass::V}, {4600, BeatClass::S}}));

    // 12150 samples: the newest is past the page's end, which moves on to 3000 in the last
    // receive event; the sweep starts again, strip 1 from ring 2996. The V is 904 in, x 239,
    // its 57 up reaching 90 on the baseline 147: bottom 87; the S 1604 in, x 425, flat: 116.
    m.SendUpTo(12150, units);
    QTest::qWait(30);
    const QImage page = m.Restarted(3000);
    const QImage moved = Shown(*m.view);
    ExpectLetter(page, moved, 239, 87, m.ColourOf(BeatClass::V), m.nLineHeight);
    ExpectLetter(page, moved, 425, 116, m.ColourOf(BeatClass::S), m.nLineHeight);
    EXPECT_EQ(
        ChangedOutside(page, moved,
                       {LetterArea(239, 87, m.nLineHeight), LetterArea(425, 116, m.nLineHeight)}),
        0);

    // A V at ring 1000 named now lies before the page: not drawn.
    m.view->MarkLiveBeats(RhythmOf({{1000, BeatClass::V}}));
    QTest::qWait(30);
    EXPECT_EQ(Shown(*m.view), moved);

    // Resized to 700 × 480 (grid {1, 16, 694, 459}: a strip sample k at 1 + k * 693 / 3000,
    // baselines 105 and 195, 60 units 50 pixels, a centimetre 27): the page is drawn again
    // with no letters; the V named again stands at 1 + 904 * 693 / 3000 = 209, its 50 up
    // reaching 55: bottom 53.
    m.view->resize(700, 480);
    QTest::qWait(30);
    const QImage resized = Shown(*m.view);
    ASSERT_EQ(resized.size(), QSize(700, 480));
    EXPECT_EQ(resized, m.Restarted(3000));
    m.view->MarkLiveBeats(RhythmOf({{3900, BeatClass::V}}));
    QTest::qWait(30);
    const QImage remarked = Shown(*m.view);
    ExpectLetter(resized, remarked, 209, 53, m.ColourOf(BeatClass::V), m.nLineHeight);
    EXPECT_EQ(ChangedOutside(resized, remarked, {LetterArea(209, 53, m.nLineHeight)}), 0);

    // 24150 samples: the ring (15000) has come round and the page start with it, to 0. Strip 1
    // shows ring 14996 through 0 to 2995: ring 1000, sample 16000, is 1004 in, x 232, under
    // its 50 up: bottom 53. The V at ring 3900 left the page long ago and is forgotten: ring
    // 3900 (sample 18900, on strip 2 now) gets no letter.
    m.SendUpTo(24150, units);
    QTest::qWait(30);
    const QImage wrapped = Shown(*m.view);
    EXPECT_EQ(wrapped, m.Restarted(0));
    m.view->MarkLiveBeats(RhythmOf({{1000, BeatClass::V}}));
    QTest::qWait(30);
    const QImage round = Shown(*m.view);
    ExpectLetter(wrapped, round, 232, 53, m.ColourOf(BeatClass::V), m.nLineHeight);
    EXPECT_EQ(ChangedOutside(wrapped, round, {LetterArea(232, 53, m.nLineHeight)}), 0);

    // A new session starts clean: the beats at ring 1000 and 3900 are marked again on its
    // page, strip 1 and 2 from 0 and 3000 on the baselines 105 and 195: x 1 + 1000 * 693 / 3000
    // = 232, flat, bottom 105 - 27; x 1 + 900 * 693 / 3000 = 208 under 50 up, bottom 195 - 52.
    m.view->OnRecord();
    ASSERT_FALSE(m.view->IsAcquiring());
    m.f.prompter.answers.push_back(Prompter::Answer::Yes); // the stop's recording goes
    ASSERT_TRUE(m.Start());
    m.sent = 0;
    m.SendUpTo(4500, units);
    QTest::qWait(30);
    const QImage fresh = Shown(*m.view);
    m.view->MarkLiveBeats(RhythmOf({{1000, BeatClass::V}, {3900, BeatClass::V}}));
    QTest::qWait(30);
    const QImage again = Shown(*m.view);
    ExpectLetter(fresh, again, 232, 78, m.ColourOf(BeatClass::V), m.nLineHeight);
    ExpectLetter(fresh, again, 208, 143, m.ColourOf(BeatClass::V), m.nLineHeight);
}

// The emulated dog's scripted rhythm, five sinus beats and a ventricular premature one, over
// and over, put through the window's own live analysis: every V in the last 10 s gets its
// letter over the beat the emulator made, and no sinus beat gets one.
TEST(LiveBeatMarks, TheLiveAnalysisMarksTheEctopicBeatsOnly) {
    FedMonitoring m;
    m.f.doc->m_dCutoff = 40.0;
    CRecordingAnalysis analysis(*m.f.doc, m.view->Session());
    ASSERT_TRUE(m.Start());
    EcgOptions o;
    o.animal = Animal::Dog;
    o.dRateBpm = 120;
    o.rhythm = "NNNNNV";
    o.bSteadyRate = true;
    SyntheticEcg ecg(o);
    EcgInstant instant;
    // 11 s: strip 1 shows samples 0 to 2849 (the sweep draws the newest strip only, and its
    // last receive event there ended at 2850), strip 2 3000 to 3299.
    constexpr int n = 3300;
    m.SendUpTo(n, [&](int) {
        ecg.Next(&instant);
        return instant.units[kChII];
    });
    QTest::qWait(30);
    const QImage before = Shown(*m.view);
    m.view->SetAnalysis(&analysis);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*m.view) != before; }, 3000));
    const QImage after = Shown(*m.view);

    // Beats looked at: R peaks in the 10 s analysed (from sample 300), clear of its ends and of
    // the strip's undrawn end by 0.15 s. A letter is looked for within 10 pixels (the fiducial
    // point lies a little off the R peak), and none within 6 of a sinus beat.
    int nV = 0, nN = 0;
    for (const EcgBeatTruth& b : ecg.Beats()) {
        const int s = int(b.dRPeak * kSampleRate + 0.5);
        if (!((s >= 345 && s <= 2805) || (s >= 3045 && s <= n - 45)))
            continue;
        SCOPED_TRACE(testing::Message() << "beat at " << b.dRPeak << " s");
        const int x = (s % kStripSamples) * 795 / kStripSamples;
        const int y0 = s < kStripSamples ? 147 : 250;
        const bool bV = b.kind == EcgBeatKind::Ventricular;
        const int reach = bV ? 10 : 6;
        const QRect column(x - reach, y0 - 62 - m.nLineHeight, 2 * reach + 1, 62 + m.nLineHeight);
        EXPECT_EQ(Changed(before, after, column).isNull(), !bV);
        (bV ? nV : nN) += 1;
    }
    EXPECT_GE(nV, 2);
    EXPECT_GE(nN, 10);
}
