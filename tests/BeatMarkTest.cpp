// The beats' letters over the recorded traces, on the screen and on the printed page: where
// they stand, in which colour, the beat the window shows, and the page around them unchanged.
// Expected coordinates are worked out by hand in the comments.
#include "BeatMarks.h"
#include "EcgAnalysis.h"
#include "HandGrid.h"
#include "HandRhythm.h"
#include "PrintStyle.h"
#include "PrintedPage.h"
#include "RecordDrawing.h"
#include "RecordingCanvas.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

// On the hand grid 3000 wide a sample is a pixel across at 25 mm/s, a unit half a pixel up, and
// a centimetre of the chart (1 mV at 10 mm/mV, 16.5 pixels) 16. A letter is 5 wide and starts 2
// left of its beat; its bottom stands 16 above the baseline, or 1 above the highest point within
// 18 samples of the beat where that is higher, but never more than 32 above the baseline.
TEST(BeatMarks, StandAboveTheirBeatsOnTheMonitoringStrips) {
    DocFixture f;
    f.doc->m_bTwelveLead = 0;
    f.doc->m_nSamples = 12000;
    double* trace = f.doc->m_monitorTrace.data();
    trace[3001] = 40.0;  // strip 2, beyond strip 1's last beat
    trace[3510] = 40.0;  // 20 up, 10 after the S
    trace[6100] = 200.0; // 100 up: the F's letter stops 32 above strip 3's baseline
    trace[9049] = 40.0;  // 19 after the Q: not its complex
    const BeatRhythm rhythm = RhythmOf({{100, BeatClass::N},
                                        {1000, BeatClass::V},
                                        {2999, BeatClass::V},
                                        {3500, BeatClass::S},
                                        {6100, BeatClass::F},
                                        {9030, BeatClass::Q}});
    const GridLayout g = HandGrid(3000);
    BeatMarkStyle style;
    RecordingCanvas dc;
    DrawRecordedBeatMarks(dc, g, *f.doc, rhythm, style);
    // Strip baselines 73, 127, 180, 234: V 73 - 16; V on strip 1's last pixel, 3009; S
    // 107 - 1; F max(180 - 32, 79); Q 234 - 16.
    EXPECT_EQ(TextsAt(dc), (std::vector<std::string>{"V at 1008,57", "V at 3007,57", "S at 508,106",
                                                     "F at 108,148", "Q at 38,218"}));
    const BeatClass classes[] = {BeatClass::V, BeatClass::V, BeatClass::S, BeatClass::F,
                                 BeatClass::Q};
    for (std::size_t i = 0; i < dc.texts.size(); ++i) {
        EXPECT_EQ(dc.texts[i].colour, BeatMarkColour(classes[i], 0xFFFFFF)) << i;
        EXPECT_EQ(dc.texts[i].align, AlignLeft | AlignBottom);
    }
    EXPECT_TRUE(dc.polylines.empty());
    EXPECT_TRUE(dc.fills.empty());

    // Monochrome: every letter in the one colour.
    style.bColour = false;
    style.mono = 0x123456;
    RecordingCanvas mono;
    DrawRecordedBeatMarks(mono, g, *f.doc, rhythm, style);
    ASSERT_EQ(mono.texts.size(), 5u);
    for (const auto& t : mono.texts)
        EXPECT_EQ(t.colour, 0x123456u);

    // The beat the window shows, N here: its letter in the background's colour on a box of the
    // highlight 10 high and 1 wider each side, and a dotted line down to 16 below the baseline.
    style = BeatMarkStyle{};
    style.selected = 100;
    style.highlight = 0x00FF00;
    style.nLetterHeight = 10;
    RecordingCanvas shown;
    DrawRecordedBeatMarks(shown, g, *f.doc, rhythm, style);
    ASSERT_EQ(shown.texts.size(), 6u);
    EXPECT_EQ(TextsAt(shown).front(), "N at 108,57");
    EXPECT_EQ(shown.texts.front().colour, 0xFFFFFFu);
    EXPECT_EQ(shown.fills, (std::vector<QRect>{QRect(107, 47, 7, 10)}));
    ASSERT_EQ(shown.polylines.size(), 1u);
    EXPECT_EQ(shown.polylines[0].points, (std::vector<QPoint>{{110, 57}, {110, 89}}));
    EXPECT_EQ(shown.polylines[0].pen, (CanvasPen{PenStyle::Dot, 0, 0x00FF00}));

    // A rhythm claiming more beats than there can be, or fewer than none, is read within bounds.
    BeatRhythm wild = rhythm;
    for (int b = 6; b < kMaxBeats; ++b) {
        wild.samples[std::size_t(b)] = 12000 + b; // past the recording's end
        wild.classes[std::size_t(b)] = BeatClass::V;
    }
    wild.nBeats = kMaxBeats + 7;
    RecordingCanvas many;
    DrawRecordedBeatMarks(many, g, *f.doc, wild, BeatMarkStyle{});
    EXPECT_EQ(many.texts.size(), 5u);
    wild.nBeats = -3;
    RecordingCanvas none;
    DrawRecordedBeatMarks(none, g, *f.doc, wild, BeatMarkStyle{});
    EXPECT_TRUE(none.texts.empty());
}

// 12-lead: the letters stand over the rhythm row only, and at 50 mm/s and 20 mm/mV over the last
// 1500 samples it shows: sample 2000 is 500 into it, 1000 pixels across; the unit of 20 at 2005
// stands 20 pixels up (238 - 20), so the letter's bottom is 217, while the centimetre stays 16.
TEST(BeatMarks, StandOverTheTwelveLeadRhythmRowAtItsSpeedAndGain) {
    DocFixture f;
    f.doc->m_bTwelveLead = 1;
    f.doc->m_nSamples = 3000;
    f.doc->m_nRhythmLead = kLeadII;
    f.doc->m_leadTrace[kLeadII][2005] = 20.0;
    GridLayout g = HandGrid(3000);
    g.scale = ChartScale{50, 20};
    const BeatRhythm rhythm = RhythmOf(
        {{1000, BeatClass::V}, {1400, BeatClass::N}, {2000, BeatClass::V}, {2900, BeatClass::S}});
    RecordingCanvas dc;
    DrawRecordedBeatMarks(dc, g, *f.doc, rhythm, BeatMarkStyle{});
    // The S at 2900: 1400 in, 2800 across, 238 - 16.
    EXPECT_EQ(TextsAt(dc), (std::vector<std::string>{"V at 1008,217", "S at 2808,222"}));

    // At 25 mm/s the row shows all 3000 samples, the first V at 1010 and the one at 2000 at
    // 2010, the 20 units 10 pixels up: not above 238 - 16.
    g.scale = ChartScale{};
    RecordingCanvas whole;
    DrawRecordedBeatMarks(whole, g, *f.doc, rhythm, BeatMarkStyle{});
    EXPECT_EQ(TextsAt(whole),
              (std::vector<std::string>{"V at 1008,222", "V at 2008,222", "S at 2908,222"}));
}

// The letters take the class's colour, dark on a light background and light on a dark one, each
// class its own; on every scheme's background they stand out from it.
TEST(BeatMarks, ColoursReadOnEverySchemesBackground) {
    const auto luma = [](ColourRef c) {
        return (299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c)) / 1000;
    };
    const SchemeTable schemes = DefaultSchemeTable();
    for (const SchemeColours& scheme : schemes) {
        const ColourRef background = scheme.crBackground;
        std::set<ColourRef> colours;
        for (int c = 0; c < kBeatClassCount; ++c) {
            const ColourRef mark = BeatMarkColour(BeatClass(c), background);
            colours.insert(mark);
            EXPECT_GE(std::abs(luma(mark) - luma(background)), 70)
                << std::hex << background << " class " << c;
        }
        EXPECT_EQ(colours.size(), std::size_t(kBeatClassCount)) << std::hex << background;
    }
}

// The letters of the beats not of the dominant class, drawn last in bold over the strips, so
// that the rest of the page is exactly the page without them. At 1000 units a centimetre a
// sample is 25000 / 3000 units across at 25 mm/s and twice that at 50, a letter (5 units in
// this canvas) starts 2 left of its beat, and its bottom stands 1 cm (1000) above the baseline,
// or 1 mm (100) above its complex where that reaches higher.
TEST(BeatMarks, OnThePageLettersStandAboveTheirBeatsAfterEverythingElse) {
    struct Case {
        const char* name;
        bool bTwelveLead;
        int nSpeed, nSamples, nPage;
        std::vector<std::pair<int, BeatClass>> beats;
        std::vector<const char*> letters;
    };
    const Case cases[] = {
        // The rhythm strip on 13000 from sample 0: the V at 900 at 2500 + 7500; the S at 1500 at
        // 15000 under the 1 mV (1000 up) of sample 1505; the Q at 2999 at 2500 + 24991.
        {"12-lead",
         true,
         25,
         3000,
         0,
         {{300, BeatClass::N}, {900, BeatClass::V}, {1500, BeatClass::S}, {2999, BeatClass::Q}},
         {"V at 9998,12000", "S at 14998,11900", "Q at 27489,12000"}},
        // Lines of 1500 samples, two pages; the second shows lines 6 to 8 (7500 on) on 4000,
        // 7000 and 10000. The F at 100 is on the first page's first line, 100 * 50000 / 3000 =
        // 1666 in; the V at 9100 on the second page's second line, as far in.
        {"monitoring, page 1",
         false,
         50,
         12000,
         0,
         {{100, BeatClass::F}, {9100, BeatClass::V}},
         {"F at 4164,3000"}},
        {"monitoring, page 2",
         false,
         50,
         12000,
         1,
         {{100, BeatClass::F}, {9100, BeatClass::V}},
         {"V at 4164,6000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int nColour : {1, 0}) {
            DocFixture f;
            f.settings.Speed = c.nSpeed;
            f.settings.PrintInColour = nColour;
            f.doc->m_bTwelveLead = c.bTwelveLead ? 1 : 0;
            f.doc->m_nSamples = c.nSamples;
            f.doc->m_nRhythmLead = kLeadII;
            f.doc->m_leadTrace[kLeadII][1505] = 33.0;
            const auto analysis = std::make_unique<EcgAnalysis>();
            analysis->rhythm = RhythmOf(c.beats);
            const auto unmarked = std::make_unique<EcgAnalysis>();
            const PrintStyle style = ReadPrintStyle(f.settings);
            RecordingCanvas with, without;
            DrawPage(with, {*f.doc, style, PictureUnits(), false, c.nPage, analysis.get()},
                     c.bTwelveLead);
            DrawPage(without, {*f.doc, style, PictureUnits(), false, c.nPage, unmarked.get()},
                     c.bTwelveLead);

            ASSERT_EQ(with.texts.size(), without.texts.size() + c.letters.size());
            const std::vector<std::string> texts = TextsAt(with);
            EXPECT_EQ(
                std::vector(texts.begin(), texts.begin() + std::ptrdiff_t(without.texts.size())),
                TextsAt(without));
            EXPECT_EQ(with.polylines.size(), without.polylines.size());
            EXPECT_EQ(with.fills, without.fills);
            for (std::size_t i = 0; i < c.letters.size(); ++i) {
                const auto& letter = with.texts[without.texts.size() + i];
                EXPECT_EQ(texts[without.texts.size() + i], c.letters[i]);
                // In colour the class's colour on the line grid's fill; in monochrome black.
                const BeatClass cls =
                    BeatClass(QByteArray("NSVFQ").indexOf(letter.text.toLatin1()));
                EXPECT_EQ(letter.colour, nColour ? BeatMarkColour(cls, style.crBackground) : 0u)
                    << nColour;
            }
        }
    }
}
