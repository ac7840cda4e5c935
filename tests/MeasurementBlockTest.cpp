// The measurements below the printed page's grid: what they say, where they stand at each
// paper size, and that the page above them is drawn exactly as without them. Coordinates are
// worked out by hand in the comments: rows end 17.4, 17.7, ... 19.5 cm down, columns start
// 1.5, 8, 14.5 and 21 cm across, values end 2.9 cm, marks start 3.1 cm and ranges 3.4 cm into
// their column.
#include "EcgAnalysis.h"
#include "EmulatedRecording.h"
#include "PageOutputs.h"
#include "PrintStyle.h"
#include "PrintedPage.h"
#include "RecordingCanvas.h"
#include "TestSupport.h"
#include "ViewPrinting.h"
#include "ZM540View.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// A dog of 12.5 kg (small: QRS up to 50 ms, R up to 2.5 mV) at 128 bpm: PR short, QRS wide,
// T above a quarter of R; QT and T read from a T end moved by hand.
std::unique_ptr<EcgAnalysis> SmallDogAnalysis() {
    auto a = std::make_unique<EcgAnalysis>();
    EcgValues& v = a->values;
    v.rateBpm = 128.0;
    v.rrMs = 468.75;
    v.axisDeg = 62.0;
    v.pMs = 36.0;
    v.prMs = 55.0;
    v.qrsMs = 65.0;
    v.qtMs = 200.0;
    v.leads[kLeadII] = {.pMv = 0.3, .qMv = 0.1, .rMv = 2.1, .sMv = 0.2, .stMv = 0.05, .tMv = 0.6};
    a->judgement = JudgeValues(v, Species::Dog, 12.5);
    a->edited[std::size_t(WaveBoundary::TEnd)] = true;
    return a;
}

struct Page : DocFixture {
    RecordingCanvas Draw(const PageUnits& units, const EcgAnalysis* pAnalysis = nullptr,
                         int nPage = 0) const {
        RecordingCanvas dc;
        DrawPage(dc, {*doc, ReadPrintStyle(settings), units, false, nPage, pAnalysis},
                 doc->m_bTwelveLead != 0);
        return dc;
    }
    // The emulated dog at a steady 120 bpm with a QT of 200 ms, as a stopped session leaves
    // it: 10 s of 12-lead or 40 s of monitoring lead II.
    void RecordDog(bool bTwelveLead) {
        EcgOptions options;
        options.dRateBpm = 120.0;
        options.dQtMs = 200.0;
        options.bSteadyRate = true;
        RecordEmulated(*doc, options, bTwelveLead);
        doc->m_header.tRecorded = 1700000000;
    }
};

QStringList Texts(const RecordingCanvas& dc) {
    QStringList texts;
    for (const auto& t : dc.texts)
        texts << QStringLiteral("%1 at %2,%3").arg(t.text).arg(t.at.x()).arg(t.at.y());
    return texts;
}

// The text drawn at `at` with its reference on the right (values) or the left (the rest).
QString TextAt(const RecordingCanvas& dc, QPoint at, bool bRight = false) {
    for (const auto& t : dc.texts)
        if (t.at == at && ((t.align & AlignRight) != 0) == bRight)
            return t.text;
    return QString();
}

const RecordingCanvas::Polyline* LineFrom(const RecordingCanvas& dc, QPoint from) {
    for (const auto& p : dc.polylines)
        if (!p.points.empty() && p.points.front() == from)
            return &p;
    return nullptr;
}

auto Key(const RecordingCanvas::Text& t) {
    return std::tuple(t.at.x(), t.at.y(), t.text, t.colour, t.align);
}

} // namespace

TEST(MeasurementBlock, ValuesRangesMarksAndNotesInTheirPlaces) {
    struct Case {
        QPoint at;
        bool bRight; // a value, ending at `at`
        const char* text;
    };
    // The picture: 1000 units a centimetre.
    const Case cases[] = {
        {{1500, 17400}, false, "Heart rate"},
        {{4400, 17400}, true, "128 bpm"},
        {{4900, 17400}, false, "(60–160 bpm)"},
        // 60000 / 128 = 468.75 ms, shown whole.
        {{4400, 17700}, true, "469 ms"},
        {{4400, 18000}, true, "+62°"},
        {{4900, 18000}, false, "(+40° to +100°)"},
        // PR 55 ms below 60: low. Second column from 8 cm.
        {{8000, 17400}, false, "PR interval"},
        {{11100, 17400}, false, "↓"},
        // QRS 65 ms above the small dog's 50 ms: high.
        {{10900, 17700}, true, "65 ms"},
        {{11100, 17700}, false, "↑"},
        {{11400, 17700}, false, "(≤ 50 ms)"},
        // QT from the moved T end: starred, and QTc with it. QTc = 200 - 0.087 (468.75 -
        // 1000) = 246.2 ms.
        {{10900, 18000}, true, "200 ms"},
        {{10900, 18000}, false, "*"},
        {{10900, 18300}, true, "246 ms"},
        {{10900, 18300}, false, "*"},
        // T 0.60 mV is more than a quarter of R 2.10 mV (0.525): high; fourth column from 21 cm.
        {{21000, 17700}, false, "T amplitude"},
        {{23900, 17700}, true, "0.60 mV"},
        {{24100, 17700}, false, "↑"},
        {{24400, 17700}, false, "(≤ 25 % of R)"},
        {{23900, 17400}, true, "+0.05 mV"},
        {{24400, 17400}, false, "(−0.20 to +0.15 mV)"},
        {{21000, 18000}, false, "Amplitudes in lead II"},
        {{21000, 18300}, false, "* corrected by hand"},
        // Below the values: the formula, then the criteria met.
        {{1500, 18600}, false, "Van de Water: QTc = QT − 0.087 × (RR − 1000)"},
        {{1500, 18900}, false, "Left ventricular enlargement: criteria met (QRS 65 ms)"},
        {{17500, 18900}, false, "Interpretation:"},
        {{17500, 19500}, false, "Signed:"},
    };
    Page f;
    f.doc->m_bTwelveLead = 1;
    f.doc->m_details.species = Species::Dog;
    f.doc->m_details.weightKg = 12.5;
    const auto analysis = SmallDogAnalysis();
    const RecordingCanvas dc = f.Draw(PictureUnits(), analysis.get());
    for (const Case& c : cases)
        EXPECT_EQ(TextAt(dc, c.at, c.bRight), QString::fromUtf8(c.text))
            << c.text << " at " << c.at.x() << "," << c.at.y();
    // Q depth has no range, heart rate no mark.
    EXPECT_EQ(TextAt(dc, {17900, 17700}), QString());
    EXPECT_EQ(TextAt(dc, {4600, 17400}), QString());
    // The ruled lines start 1 mm after their labels (15 and 7 characters of 5 units in this
    // canvas) and end at the grid's right edge.
    for (const auto& [from, y] : {std::pair{17675, 18900}, std::pair{17635, 19500}}) {
        const auto* rule = LineFrom(dc, {from, y});
        ASSERT_NE(rule, nullptr) << y;
        EXPECT_EQ(rule->points, (std::vector<QPoint>{{from, y}, {27500, y}}));
    }

    // Nothing moved by hand: no stars, no footnote.
    analysis->edited = {};
    const QStringList texts = Texts(f.Draw(PictureUnits(), analysis.get()));
    EXPECT_FALSE(texts.join('|').contains('*')) << texts.join('|').toStdString();
}

// A recording with beats: the rhythm's findings head the notes on the left, pushing the formula
// and the criteria down a row, and the beats of each class stand on the right above
// "Interpretation:"; everything else stays where it was. Findings too long for a row take two,
// and the criteria what is left.
TEST(MeasurementBlock, TheRhythmTakesTheFreeRowsOnTheLeftAndRight) {
    auto analysis = SmallDogAnalysis();
    BeatRhythm& r = analysis->rhythm;
    r.nBeats = 23;
    r.counts = {20, 0, 3, 0, 0};
    r.nRuns = 1;
    r.nPauses = 2;
    r.findings = QStringList{"Sinus rhythm", "Ventricular premature complexes (3)"};
    Page f;
    f.doc->m_bTwelveLead = 1;
    f.doc->m_details.species = Species::Dog;
    f.doc->m_details.weightKg = 12.5;
    const RecordingCanvas dc = f.Draw(PictureUnits(), analysis.get());
    struct Case {
        QPoint at;
        const char* text;
    };
    const Case cases[] = {
        {{1500, 17400}, "Heart rate"},
        {{21000, 18300}, "* corrected by hand"},
        {{1500, 18600}, "Rhythm: Sinus rhythm; Ventricular premature complexes (3)"},
        {{1500, 18900}, "Van de Water: QTc = QT − 0.087 × (RR − 1000)"},
        {{1500, 19200}, "Left ventricular enlargement: criteria met (QRS 65 ms)"},
        {{17500, 18600}, "Beats: N 20, S 0, V 3, F 0, Q 0; Couplets and runs: 1; Pauses: 2"},
        {{17500, 18900}, "Interpretation:"},
        {{17500, 19500}, "Signed:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextAt(dc, c.at), QString::fromUtf8(c.text)) << c.text;
    EXPECT_NE(LineFrom(dc, {17675, 18900}), nullptr);

    // Findings of 400 words of 9 letters (4007 characters with "Rhythm: ", 3100 to a row) break
    // at spaces into two rows, nothing lost; the criterion keeps the last row. Of 800 words the
    // second row ends in "…".
    for (const int nWords : {400, 800}) {
        SCOPED_TRACE(nWords);
        r.findings = QStringList{QStringLiteral("abcdefghi ").repeated(nWords).trimmed()};
        const RecordingCanvas many = f.Draw(PictureUnits(), analysis.get());
        const QString first = TextAt(many, {1500, 18600}), second = TextAt(many, {1500, 18900});
        EXPECT_TRUE(first.startsWith("Rhythm: abcdefghi "));
        EXPECT_LE(first.size(), 3100);
        EXPECT_LE(second.size(), 3100);
        if (nWords == 400) {
            EXPECT_EQ((first + ' ' + second).split(' ').size(), 1 + 400);
        } else {
            EXPECT_TRUE(second.endsWith(" …"));
        }
        EXPECT_EQ(TextAt(many, {1500, 19200}), "Van de Water: QTc = QT − 0.087 × (RR − 1000)");
        EXPECT_EQ(TextAt(many, {1500, 19500}),
                  "Left ventricular enlargement: criteria met (QRS 65 ms)");
    }

    // Beats but no findings (nothing named yet): the counts alone, the notes as before.
    r.findings.clear();
    const RecordingCanvas quiet = f.Draw(PictureUnits(), analysis.get());
    EXPECT_EQ(TextAt(quiet, {1500, 18600}), "Van de Water: QTc = QT − 0.087 × (RR − 1000)");
    EXPECT_TRUE(TextAt(quiet, {17500, 18600}).startsWith("Beats: N 20,"));
}

// In this canvas a character is 5 units wide: the notes' 15.5 cm hold 3100 characters. Under
// the formula are three rows for the criteria, four without it (a cat's page).
TEST(MeasurementBlock, CriteriaShareTheirRowsWhenTheyAreMany) {
    const QStringList fourShort{"A: criteria met (x)", "B: criteria met (y)", "C: criteria met (z)",
                                "D: criteria met (w)"};
    auto analysis = SmallDogAnalysis();
    Page f;
    f.doc->m_bTwelveLead = 1;
    analysis->judgement.criteria = fourShort;
    const RecordingCanvas dc = f.Draw(PictureUnits(), analysis.get());
    EXPECT_EQ(TextAt(dc, {1500, 18900}), fourShort.join("; "));
    EXPECT_EQ(TextAt(dc, {1500, 19200}), QString());
    analysis->judgement.qtcFormula.clear();
    const RecordingCanvas cat = f.Draw(PictureUnits(), analysis.get());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TextAt(cat, {1500, 18600 + 300 * i}), fourShort[i]);

    // Criteria of 200 words of 9 letters (1999 characters, so no two share a row) are broken
    // at spaces: four fill the three rows, nothing lost; of five, the third row ends in "…".
    const QString longCriterion = QStringLiteral("abcdefghi ").repeated(200).trimmed();
    analysis->judgement.qtcFormula = QStringLiteral("formula");
    for (const int n : {4, 5}) {
        SCOPED_TRACE(n);
        analysis->judgement.criteria = QStringList(qsizetype(n), longCriterion);
        const RecordingCanvas many = f.Draw(PictureUnits(), analysis.get());
        QStringList rows;
        for (int y : {18900, 19200, 19500}) {
            rows << TextAt(many, {1500, y});
            EXPECT_LE(rows.back().size(), 3100);
        }
        const QStringList words = rows.join(' ').split(' ');
        if (n == 4) {
            EXPECT_EQ(words.size(), 800);
            EXPECT_TRUE(rows.back().endsWith("abcdefghi"));
        } else {
            EXPECT_LT(words.size(), 1000);
            EXPECT_TRUE(rows.back().endsWith(" …"));
        }
    }
}

// At 1200 dpi a centimetre is 472.44 units: rows end at trunc(17.4 cm) = 8220 ... trunc(19.5 cm)
// = 9212, below the grid's bottom at 8031; the columns start at 708, 3779, 6850 and 9921, the
// clinician's lines at trunc(17.5 cm) = 8267 and end at the grid's right edge, 12992. A sheet
// with 15-point margins prints 811.9 by 565.3 points of A4 (13531 by 9421 units) and 762 by 582
// of Letter (12700 by 9700), Letter's moved 12992 + 47 - 12700 = 339 units left.
TEST(MeasurementBlock, BelowTheGridAndInsideThePrintableAreaOfA4AndLetter) {
    struct Case {
        const char* name;
        bool bTwelveLead;
        int shift, width, height;
    };
    const Case cases[] = {
        {"12-lead on A4", true, 0, 13531, 9421},
        {"12-lead on Letter", true, 339, 12700, 9700},
        {"monitoring on A4", false, 0, 13531, 9421},
        {"monitoring on Letter", false, 339, 12700, 9700},
    };
    const PageUnits units = PrinterUnits(1200, 1200);
    const PageGeometry g(units);
    ASSERT_EQ(g.grid.bottom, 8031);
    const auto analysis = SmallDogAnalysis();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page f;
        f.doc->m_bTwelveLead = c.bTwelveLead ? 1 : 0;
        f.doc->m_details.species = Species::Dog;
        f.doc->m_details.weightKg = 12.5;
        const RecordingCanvas dc = f.Draw(units, analysis.get());
        const QStringList texts = Texts(dc);
        // QRS: second column, second row; its mark 708 + trunc(65 mm) + trunc(31 mm) =
        // 708 + 3070 + 1464, rather trunc(80 mm) + trunc(31 mm).
        for (const char* text :
             {"Heart rate at 708,8220", "128 bpm at 2078,8220", "65 ms at 5149,8362",
              "↑ at 5243,8362", "Interpretation: at 8267,8929", "Signed: at 8267,9212"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
        // 7 points are 117 units; a line of type is at most 1.25 times that, so every text's
        // top stays below the grid's bottom.
        int nBelow = 0;
        for (const auto& t : dc.texts) {
            if (t.at.y() <= g.grid.bottom)
                continue;
            ++nBelow;
            EXPECT_GT(t.at.y() - units.nBlockHeight * 5 / 4, g.grid.bottom) << t.text.toStdString();
            EXPECT_LE(t.at.y(), c.height) << t.text.toStdString();
            EXPECT_GE(t.at.x(), c.shift) << t.text.toStdString();
            EXPECT_LT(t.at.x(), c.shift + c.width) << t.text.toStdString();
        }
        // 14 names and values, 10 ranges, 3 marks, 3 stars, 2 notes, the formula, a criterion
        // and the clinician's 2 labels.
        EXPECT_EQ(nBelow, 28 + 10 + 3 + 3 + 2 + 1 + 1 + 2) << texts.join('|').toStdString();
        for (const auto& p : dc.polylines)
            for (QPoint q : p.points)
                if (q.y() > g.grid.bottom) {
                    EXPECT_LE(q.y(), c.height);
                    EXPECT_GE(q.x(), c.shift);
                    EXPECT_LE(q.x(), c.shift + c.width);
                }
    }
}

// The page with its measurements is the page without them and then the block, every item of
// which lies below the grid's bottom; where nothing was measured there is no block.
TEST(MeasurementBlock, ThePageAboveTheGridsBottomIsDrawnAsWithoutMeasurements) {
    struct Case {
        const char* name;
        bool bTwelveLead;
        bool bRecorded;
        PageUnits units;
        int nPage;
        bool bBlock;
        QPoint interpretation; // 17.5 cm across, 18.9 cm down
    };
    // 600 dpi: 17.5 and 18.9 cm are 4133.9 and 4464.6 units.
    const Case cases[] = {
        {"12-lead picture", true, true, PictureUnits(), 0, true, {17500, 18900}},
        {"12-lead at 600 dpi", true, true, PrinterUnits(600, 600), 0, true, {4133, 4464}},
        {"monitoring picture", false, true, PictureUnits(), 0, true, {17500, 18900}},
        {"monitoring at 600 dpi", false, true, PrinterUnits(600, 600), 0, true, {4133, 4464}},
        // At 50 mm/s 40 s of monitoring make two pages: the second has no block.
        {"monitoring, second page", false, true, PictureUnits(), 1, false, {17500, 18900}},
        {"empty 12-lead", true, false, PictureUnits(), 0, false, {17500, 18900}},
        {"empty monitoring", false, false, PrinterUnits(600, 600), 0, false, {4133, 4464}},
    };
    const auto nothing = std::make_unique<EcgAnalysis>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page f;
        f.settings.Speed = c.nPage > 0 ? 50 : 25;
        f.doc->m_bTwelveLead = c.bTwelveLead ? 1 : 0;
        if (c.bRecorded)
            f.RecordDog(c.bTwelveLead);
        f.doc->m_details.name = QStringLiteral("Rex");
        f.doc->m_details.species = Species::Dog;
        const RecordingCanvas with = f.Draw(c.units, nullptr, c.nPage);
        const RecordingCanvas without = f.Draw(c.units, nothing.get(), c.nPage);
        const int bottom = PageGeometry(c.units).grid.bottom;

        ASSERT_GE(with.texts.size(), without.texts.size());
        for (std::size_t i = 0; i < without.texts.size(); ++i)
            EXPECT_EQ(Key(with.texts[i]), Key(without.texts[i])) << i;
        for (std::size_t i = without.texts.size(); i < with.texts.size(); ++i)
            EXPECT_GT(with.texts[i].at.y(), bottom) << with.texts[i].text.toStdString();
        for (const auto& t : without.texts)
            EXPECT_LE(t.at.y(), bottom) << t.text.toStdString();
        EXPECT_EQ(TextAt(with, c.interpretation) == "Interpretation:", c.bBlock)
            << Texts(with).join('|').toStdString();

        ASSERT_GE(with.polylines.size(), without.polylines.size());
        for (std::size_t i = 0; i < without.polylines.size(); ++i) {
            EXPECT_EQ(with.polylines[i].pen, without.polylines[i].pen) << i;
            EXPECT_EQ(with.polylines[i].points, without.polylines[i].points) << i;
        }
        // The two ruled lines.
        EXPECT_EQ(with.polylines.size() - without.polylines.size(), c.bBlock ? 2u : 0u);
        for (std::size_t i = without.polylines.size(); i < with.polylines.size(); ++i)
            for (QPoint p : with.polylines[i].points)
                EXPECT_GT(p.y(), bottom);
        EXPECT_EQ(with.dots.size(), without.dots.size());
        EXPECT_EQ(with.fills, without.fills);
        EXPECT_EQ(with.clips, without.clips);
    }
}

// The ranges are those of the animal the recording's details name, and the values are read
// from the boundaries the user moved.
TEST(MeasurementBlock, RangesOfTheRecordingsAnimalAndValuesWithItsCorrections) {
    struct Case {
        Species species;
        std::optional<double> weightKg;
        const char* qrsRange; // at 11400,17700
    };
    const Case cases[] = {
        {Species::Dog, 12.5, "(≤ 50 ms)"},
        {Species::Dog, 30.0, "(≤ 60 ms)"},
        {Species::Dog, std::nullopt, "(≤ 60 ms)"},
        {Species::Cat, 4.0, "(≤ 40 ms)"},
        {Species::Unknown, 12.5, ""},
    };
    Page f;
    f.RecordDog(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.species) << " " << c.weightKg.value_or(0));
        f.doc->m_details.species = c.species;
        f.doc->m_details.weightKg = c.weightKg;
        const RecordingCanvas dc = f.Draw(PictureUnits());
        EXPECT_EQ(TextAt(dc, {8000, 17700}), "QRS duration");
        EXPECT_EQ(TextAt(dc, {11400, 17700}), QString::fromUtf8(c.qrsRange));
    }

    // The T end moved 30 samples (100 ms) later: QT 100 ms longer, starred, with the footnote.
    const QPoint qt(10900, 18000);
    const RecordingCanvas before = f.Draw(PictureUnits());
    EXPECT_EQ(TextAt(before, qt), QString());
    EXPECT_FALSE(Texts(before).join('|').contains("corrected by hand"));
    auto analysis = std::make_unique<EcgAnalysis>();
    auto scratch = std::make_unique<MeasurementScratch>();
    AnalyseRecording(*f.doc, *analysis, *scratch);
    ASSERT_TRUE(analysis->bounds.tEnd);
    f.doc->m_corrections = MoveBoundary(*analysis, f.doc->m_corrections, WaveBoundary::TEnd,
                                        *analysis->bounds.tEnd + 30.0);
    const RecordingCanvas after = f.Draw(PictureUnits());
    const QString qtBefore = TextAt(before, qt, true);
    const QString qtAfter = TextAt(after, qt, true);
    ASSERT_TRUE(qtBefore.endsWith(" ms")) << qtBefore.toStdString();
    EXPECT_EQ(qtAfter, QStringLiteral("%1 ms").arg(qtBefore.chopped(3).toInt() + 100));
    EXPECT_EQ(TextAt(after, qt), "*");
    EXPECT_TRUE(Texts(after).contains("* corrected by hand at 21000,18300"));
}

// The picture grows by 30 mm to hold the measurements, its texts still texts: as exported and
// as copied from the view.
TEST(MeasurementBlock, ThePictureOfAMeasuredPageIs200MillimetresHigh) {
    Page f;
    f.RecordDog(true);
    const PageDrawer page = DocumentPage(*f.doc, ReadPrintStyle(f.settings));
    EXPECT_TRUE(page.HasMeasurements());
    const QByteArray svg = PictureSvg(page);
    EXPECT_TRUE(svg.contains("width=\"290mm\" height=\"200mm\""));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 29000 20000\""));
    EXPECT_TRUE(svg.contains(">Interpretation:</text>"));
    // 200 mm / 25.4 x 300 = 2362.2 pixels; 566.9 points, a whole 567 in the PDF's page box.
    EXPECT_EQ(PictureImage(PictureRecording(page)).size(), QSize(3425, 2362));
    EXPECT_TRUE(PicturePdf(page).contains("/MediaBox [0 0 822.000000 567.000000]"));

    CZM540View view(*f.doc, f.settings, LineFactory());
    view.OnUpdate();
    CopyPagePicture(view, f.settings);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->data("image/svg+xml").contains(">Signed:</text>"));
    EXPECT_TRUE(data->data("application/pdf").contains("/MediaBox [0 0 822.000000 567.000000]"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(3425, 2362));
}
