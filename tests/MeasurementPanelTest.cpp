// The measurements panel beside the ECG, offscreen: the values, ranges and marks of a
// recording, boundaries moved on the beat with the mouse and the keys, Reset, the View menu's
// item kept in the settings, the dashes of an empty window and a running session, and the
// rhythm, whose counts step through their beats in the view.
#include "TestSupport.h"

#include "BeatMarks.h"
#include "BeatView.h"
#include "Calipers.h"
#include "Commands.h"
#include "EcgAnalysis.h"
#include "EmulatorBackend.h"
#include "HandRhythm.h"
#include "LinkCheckDlg.h"
#include "MainFrame.h"
#include "MeasurementPanel.h"
#include "RecordingAnalysis.h"
#include "RhythmSection.h"
#include "SystemColours.h"
#include "ZM540View.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kDog = QStringLiteral(ZM540_SAMPLES "/dog-12lead.vecg");

// Port 1 of the window's sessions is an emulated recorder (a dog at 120 beats a minute).
struct PanelFixture : DocFixture {
    std::shared_ptr<EmulatedUnit> unit = std::make_shared<EmulatedUnit>();
    LineFactory Lines() {
        return [this](int port) -> std::unique_ptr<SerialBackend> {
            return port == 1 ? std::make_unique<EmulatorBackend>(unit) : nullptr;
        };
    }
    CMainFrame frame{*doc, settings, prompter, Lines()};
    CMeasurementPanel& panel = *frame.MeasurementPanel();
    CBeatView& beat = *panel.BeatView();

    void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The window shown at a size where the beat has room, with the dog's recording.
    void ShowDog(Species species = Species::Dog) {
        frame.resize(1100, 750);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        ASSERT_TRUE(frame.OpenDocumentFile(kDog));
        RecordingDetails details;
        details.species = species;
        doc->SetDetails(details);
        doc->SetModifiedFlag(false);
        Settle();
    }
    const EcgAnalysis& Analysis() const { return frame.Analysis().Analysis(); }
    QString Value(Measure m) const { return panel.ValueLabel(m)->text(); }
    QString Range(Measure m) const { return panel.RangeLabel(m)->text(); }
    // Where a boundary's line crosses the middle of the beat.
    QPoint LineAt(WaveBoundary which) const {
        return QPoint(qRound(beat.LineX(which).value_or(-100.0)), beat.height() / 2);
    }
    // Drags the line at `from` sideways by `dx` pixels, in steps as a hand does.
    void Drag(QPoint from, int dx) {
        QTest::mousePress(&beat, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&beat, from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(&beat, Qt::LeftButton, {}, from + QPoint(dx, 0));
        Settle();
    }
};

// The window's analysis with a rhythm of the test's own in place of the classifier's, until
// the document next changes.
EcgAnalysis& Writable(const CRecordingAnalysis& analysis) {
    return const_cast<EcgAnalysis&>(analysis.Analysis());
}

double Duration(std::optional<double> from, std::optional<double> to) {
    return (*to - *from) * 1000.0 / kSampleRate;
}

// A value as the panel shows one measured from a moved boundary: its flag's mark, then "✎".
QString Marked(const QString& value, const EcgAnalysis& a, Measure m) {
    const QString mark = FlagMark(a.judgement, m);
    return value + (mark.isEmpty() ? QString() : QLatin1Char(' ') + mark) + QStringLiteral(" ✎");
}

// Boundaries equal but for the rounding of a correction's offset.
testing::AssertionResult Same(std::optional<double> a, std::optional<double> b) {
    if (a && b && std::abs(*a - *b) < 1e-9)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << a.value_or(NAN) << " and " << b.value_or(NAN);
}

} // namespace

// Every value is the analysis's, as the judgement writes it, with the species' ranges; the
// ranges follow the species and the weight, and a value outside its range is marked in text,
// not in colour alone.
TEST(MeasurementPanel, ShowsTheRecordingsValuesRangesAndMarks) {
    PanelFixture f;
    f.ShowDog();
    auto expected = std::make_unique<EcgAnalysis>();
    auto scratch = std::make_unique<MeasurementScratch>();
    AnalyseRecording(*f.doc, *expected, *scratch);
    ASSERT_GT(expected->delineation.nBeats, 0);
    for (const MeasureInfo& info : kMeasures)
        EXPECT_TRUE(
            f.Value(info.measure)
                .startsWith(ValueText(
                    info.measure, ValueOf(expected->values, expected->judgement, info.measure))))
            << info.name << ": " << f.Value(info.measure).toStdString();
    // The emulated dog beats 120 times a minute, within a dog's resting range.
    EXPECT_EQ(f.Value(Measure::HeartRate), QStringLiteral("120 bpm"));
    EXPECT_EQ(f.panel.SpeciesLabel()->text(), QStringLiteral("Species: Dog"));
    EXPECT_EQ(f.panel.FormulaLabel()->text(),
              QStringLiteral("Van de Water: QTc = QT − 0.087 × (RR − 1000)"));
    EXPECT_FALSE(f.panel.FormulaLabel()->isHidden());
    EXPECT_TRUE(f.frame.MeasurementText().startsWith(
        QStringLiteral("Heart rate: 120 bpm (60–160 bpm)   Axis: ")))
        << f.frame.MeasurementText().toStdString();

    // A dog's ranges; under 20 kg the QRS and R limits of a small dog.
    struct RangeCase {
        Measure m;
        const char* standard;
        const char* small;
    };
    const RangeCase ranges[] = {
        {Measure::HeartRate, "60–160 bpm", "60–160 bpm"},
        {Measure::Rr, "", ""},
        {Measure::Axis, "+40° to +100°", "+40° to +100°"},
        {Measure::PDuration, "≤ 40 ms", "≤ 40 ms"},
        {Measure::Pr, "60–130 ms", "60–130 ms"},
        {Measure::Qrs, "≤ 60 ms", "≤ 50 ms"},
        {Measure::Qt, "150–250 ms", "150–250 ms"},
        {Measure::PAmplitude, "≤ 0.40 mV", "≤ 0.40 mV"},
        {Measure::RAmplitude, "≤ 3.00 mV", "≤ 2.50 mV"},
        {Measure::St, "−0.20 to +0.15 mV", "−0.20 to +0.15 mV"},
        {Measure::TAmplitude, "≤ 25 % of R", "≤ 25 % of R"},
    };
    for (const RangeCase& c : ranges)
        EXPECT_EQ(f.Range(c.m), QString::fromUtf8(c.standard)) << InfoOf(c.m).name;
    RecordingDetails details = f.doc->m_details;
    details.weightKg = 12.5;
    f.doc->SetDetails(details);
    EXPECT_EQ(f.panel.SpeciesLabel()->text(), QStringLiteral("Species: Dog, 12.5 kg"));
    for (const RangeCase& c : ranges)
        EXPECT_EQ(f.Range(c.m), QString::fromUtf8(c.small)) << InfoOf(c.m).name;

    // Judged as a cat: the dog's tall R (1.9 mV) is above a cat's 0.90 mV and its 120 beats a
    // minute below a cat's 140, in the panel and in the status bar alike. One change of the
    // details, one analysis.
    QSignalSpy analysed(&f.frame.Analysis(), &CRecordingAnalysis::changed);
    details.species = Species::Cat;
    details.weightKg.reset();
    f.doc->SetDetails(details);
    EXPECT_EQ(analysed.count(), 1);
    EXPECT_EQ(f.Value(Measure::HeartRate), QStringLiteral("120 bpm ↓"));
    EXPECT_TRUE(f.Value(Measure::RAmplitude).endsWith(QStringLiteral(" mV ↑")))
        << f.Value(Measure::RAmplitude).toStdString();
    EXPECT_EQ(f.Range(Measure::RAmplitude), QStringLiteral("≤ 0.90 mV"));
    EXPECT_TRUE(f.frame.MeasurementText().startsWith(
        QStringLiteral("Heart rate: 120 bpm ↓ (140–240 bpm)   Axis: ")))
        << f.frame.MeasurementText().toStdString();
    const QLabel* flagged = f.panel.ValueLabel(Measure::RAmplitude);
    const QLabel* plain = f.panel.ValueLabel(Measure::Rr);
    EXPECT_TRUE(flagged->font().bold());
    EXPECT_FALSE(plain->font().bold());
    EXPECT_NE(flagged->palette().color(QPalette::WindowText),
              plain->palette().color(QPalette::WindowText));
    EXPECT_FALSE(flagged->toolTip().isEmpty());
    // A cat has no QT correction; the criteria are the judgement's words.
    EXPECT_EQ(f.Value(Measure::Qtc), QStringLiteral("—"));
    EXPECT_TRUE(f.panel.FormulaLabel()->isHidden());
    EXPECT_TRUE(f.panel.CriteriaLabel()->text().contains(
        QStringLiteral("Left ventricular enlargement: criteria met (R II ")))
        << f.panel.CriteriaLabel()->text().toStdString();
    EXPECT_EQ(f.panel.CriteriaLabel()->text(),
              "• " + f.Analysis().judgement.criteria.join(QStringLiteral("\n• ")));
}

// A line dragged on the beat moves that boundary: its values follow at once, carry the
// edited mark, and the document keeps the correction; the keys move it a sample at a time;
// Delete and Reset put it back.
TEST(MeasurementPanel, DraggingABoundaryCorrectsItAndResetTakesItBack) {
    PanelFixture f;
    f.ShowDog();
    const WaveBoundaries found = f.Analysis().bounds;
    ASSERT_TRUE(found.qrsOn && found.qrsOff && found.tEnd);
    const EcgValues valuesFound = f.Analysis().values;
    const QString qrsFound = f.Value(Measure::Qrs);
    const QString qtFound = f.Value(Measure::Qt);
    EXPECT_FALSE(f.panel.ResetButton()->isEnabled());

    // A click on a line chooses it and changes nothing.
    QTest::mouseClick(&f.beat, Qt::LeftButton, {}, f.LineAt(WaveBoundary::QrsOff));
    f.Settle();
    EXPECT_EQ(f.beat.Selected(), std::optional(WaveBoundary::QrsOff));
    EXPECT_TRUE(f.doc->m_corrections.IsEmpty());
    EXPECT_FALSE(f.doc->IsModified());

    // 12 pixels to the right, at the beat's pixels per sample.
    const double pixelsPerSample =
        (*f.beat.LineX(WaveBoundary::TEnd) - *f.beat.LineX(WaveBoundary::QrsOn)) /
        (*found.tEnd - *found.qrsOn);
    f.Drag(f.LineAt(WaveBoundary::QrsOff), 12);
    const EcgAnalysis& moved = f.Analysis();
    EXPECT_NEAR(*moved.bounds.qrsOff, *found.qrsOff + 12.0 / pixelsPerSample, 1e-6);
    EXPECT_EQ(moved.bounds.qrsOn, found.qrsOn);
    EXPECT_TRUE(moved.edited[std::size_t(WaveBoundary::QrsOff)]);
    EXPECT_TRUE(f.doc->m_corrections.offsets[std::size_t(WaveBoundary::QrsOff)].has_value());
    EXPECT_FALSE(f.doc->m_corrections.offsets[std::size_t(WaveBoundary::QrsOn)].has_value());
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.Value(Measure::Qrs),
              Marked(ValueText(Measure::Qrs, Duration(found.qrsOn, moved.bounds.qrsOff)),
                     f.Analysis(), Measure::Qrs));
    EXPECT_NE(f.Value(Measure::Qrs), qrsFound);
    // What a corrected value is compared with stays the value found.
    EXPECT_EQ(moved.foundValues.qrsMs, valuesFound.qrsMs);
    EXPECT_NE(moved.values.qrsMs, valuesFound.qrsMs);
    EXPECT_FALSE(f.panel.ValueLabel(Measure::Qrs)->toolTip().isEmpty());
    // The J point is read at the QRS end; QT runs from the QRS onset and the P wave's height
    // from the PR segment, and they stay as found.
    EXPECT_TRUE(f.Value(Measure::St).endsWith(QStringLiteral("✎")));
    EXPECT_EQ(f.Value(Measure::Qt), qtFound);
    EXPECT_FALSE(f.Value(Measure::PAmplitude).contains(QStringLiteral("✎")));
    EXPECT_TRUE(f.panel.ResetButton()->isEnabled());

    // The keys: one sample (3.3 ms) to the right, ten back with Shift.
    const double dragged = *moved.bounds.qrsOff;
    QTest::keyClick(&f.beat, Qt::Key_Right);
    EXPECT_NEAR(*f.Analysis().bounds.qrsOff, dragged + 1.0, 1e-6);
    QTest::keyClick(&f.beat, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(*f.Analysis().bounds.qrsOff, dragged - 9.0, 1e-6);
    EXPECT_EQ(f.Value(Measure::Qrs),
              Marked(ValueText(Measure::Qrs, Duration(found.qrsOn, dragged - 9.0)), f.Analysis(),
                     Measure::Qrs));
    // Delete puts the chosen line back where it was found.
    QTest::keyClick(&f.beat, Qt::Key_Delete);
    EXPECT_EQ(f.Analysis().bounds.qrsOff, found.qrsOff);
    EXPECT_TRUE(f.doc->m_corrections.IsEmpty());
    EXPECT_EQ(f.Value(Measure::Qrs), qrsFound);

    // A line stops a sample short of its neighbour.
    f.Drag(f.LineAt(WaveBoundary::TEnd),
           -qRound((*found.tEnd - *found.qrsOff) * pixelsPerSample) - 40);
    EXPECT_NEAR(*f.Analysis().bounds.tEnd, *found.qrsOff + 1.0, 1e-6);

    // Reset: every boundary as found, and the values with them.
    f.Drag(f.LineAt(WaveBoundary::QrsOn), 6);
    ASSERT_TRUE(f.doc->m_corrections.offsets[std::size_t(WaveBoundary::QrsOn)].has_value());
    ASSERT_TRUE(f.doc->m_corrections.offsets[std::size_t(WaveBoundary::TEnd)].has_value());
    f.panel.ResetButton()->click();
    f.Settle();
    EXPECT_EQ(f.doc->m_corrections, BoundaryCorrections{});
    EXPECT_EQ(f.Analysis().bounds.qrsOn, found.qrsOn);
    EXPECT_EQ(f.Analysis().bounds.tEnd, found.tEnd);
    EXPECT_EQ(f.Analysis().edited, (std::array<bool, kWaveBoundaryCount>{}));
    EXPECT_EQ(f.Value(Measure::Qrs), qrsFound);
    EXPECT_EQ(f.Value(Measure::Qt), qtFound);
    EXPECT_FALSE(f.panel.ResetButton()->isEnabled());
}

// Where a P wave ends on the QRS onset, a drag to the right takes the QRS onset and a drag to
// the left the P end; neither line jumps the other way.
TEST(MeasurementPanel, LinesOnTopOfEachOtherGoTheWayTheyAreDragged) {
    for (const int dx : {10, -10}) {
        SCOPED_TRACE(dx);
        PanelFixture f;
        f.ShowDog();
        const WaveBoundaries found = f.Analysis().bounds;
        ASSERT_TRUE(found.pOn && found.pOff && found.qrsOn);
        // The P end put on the QRS onset, as a file's corrections might.
        f.doc->SetCorrections(
            MoveBoundary(f.Analysis(), f.doc->m_corrections, WaveBoundary::POff, *found.qrsOn));
        ASSERT_TRUE(Same(f.Analysis().bounds.pOff, found.qrsOn));

        f.Drag(f.LineAt(WaveBoundary::QrsOn), dx);
        const WaveBoundaries& b = f.Analysis().bounds;
        if (dx > 0) {
            EXPECT_GT(*b.qrsOn, *found.qrsOn);
            EXPECT_TRUE(Same(b.pOff, found.qrsOn));
        } else {
            EXPECT_LT(*b.pOff, *found.qrsOn);
            EXPECT_EQ(b.qrsOn, found.qrsOn);
        }
    }
}

// A monitoring recording: the beat of its one lead, no axis, and a value that could not be
// measured is never marked as edited.
TEST(MeasurementPanel, AMonitoringRecordingShowsItsOneLead) {
    PanelFixture f;
    f.frame.resize(1100, 750);
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    ASSERT_TRUE(f.frame.OpenDocumentFile(QStringLiteral(ZM540_SAMPLES "/cat-monitor-II.vecg")));
    f.Settle();
    ASSERT_EQ(f.Analysis().delineation.nLeads, 1);
    // The emulated cat: 180 beats a minute.
    EXPECT_EQ(f.Value(Measure::HeartRate), QStringLiteral("180 bpm"));
    EXPECT_EQ(f.Value(Measure::Axis), QStringLiteral("—"));
    ASSERT_TRUE(f.beat.LineX(WaveBoundary::QrsOn).has_value());

    // Up and Down choose a line, Left and Right move it.
    for (int n = 0; n < kWaveBoundaryCount && f.beat.Selected() != WaveBoundary::QrsOn; ++n)
        QTest::keyClick(&f.beat, Qt::Key_Down);
    ASSERT_EQ(f.beat.Selected(), std::optional(WaveBoundary::QrsOn));
    const double found = *f.Analysis().bounds.qrsOn;
    QTest::keyClick(&f.beat, Qt::Key_Right);
    EXPECT_NEAR(*f.Analysis().bounds.qrsOn, found + 1.0, 1e-6);
    EXPECT_TRUE(f.Value(Measure::Qrs).endsWith(QStringLiteral("✎")));
    for (const MeasureInfo& info : kMeasures) {
        if (f.Value(info.measure).startsWith(QStringLiteral("—"))) {
            EXPECT_EQ(f.Value(info.measure), QStringLiteral("—")) << info.name;
        }
    }
}

// View > Measurements shows and hides the panel, as does the panel's own close button, and
// the choice is written to the profile and taken by the next window.
TEST(MeasurementPanel, TheViewMenuShowsAndHidesItAndTheChoiceIsKept) {
    PanelFixture f;
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    f.Settle();
    QAction* item = f.frame.Action(ID_VIEW_MEASUREMENTS);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(f.frame.MeasurementDock()->isVisible());
    EXPECT_EQ(f.settings.MeasurementPanel, 1);

    item->trigger();
    f.Settle();
    EXPECT_FALSE(f.frame.MeasurementDock()->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(f.settings.MeasurementPanel, 0);

    const QString ini = f.Path(QStringLiteral("profile.ini"));
    {
        QSettings profile(ini, QSettings::IniFormat);
        SaveSettings(profile, f.settings);
    }
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Window/MeasurementPanel").toInt(), 0);
    ProfileSettings next;
    {
        QSettings profile(ini, QSettings::IniFormat);
        LoadSettings(profile, next);
    }
    CMainFrame again(*f.doc, next, f.prompter, f.Lines());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    f.Settle();
    EXPECT_FALSE(again.MeasurementDock()->isVisible());
    EXPECT_FALSE(again.Action(ID_VIEW_MEASUREMENTS)->isChecked());

    again.Action(ID_VIEW_MEASUREMENTS)->trigger();
    f.Settle();
    EXPECT_TRUE(again.MeasurementDock()->isVisible());
    EXPECT_TRUE(again.Action(ID_VIEW_MEASUREMENTS)->isChecked());
    EXPECT_EQ(next.MeasurementPanel, 1);

    again.MeasurementDock()->close();
    f.Settle();
    EXPECT_FALSE(again.MeasurementDock()->isVisible());
    EXPECT_FALSE(again.Action(ID_VIEW_MEASUREMENTS)->isChecked());
    EXPECT_EQ(next.MeasurementPanel, 0);
}

// Nothing to measure: an empty window and a running session show dashes and no lines, and the
// status bar's live rate is marked as a recording's is.
TEST(MeasurementPanel, AnEmptyWindowAndARunningSessionShowDashes) {
    PanelFixture f;
    f.Settle();
    auto expectDashes = [&] {
        for (const MeasureInfo& info : kMeasures)
            EXPECT_EQ(f.Value(info.measure), QStringLiteral("—")) << info.name;
        EXPECT_EQ(f.panel.CriteriaLabel()->text(), QStringLiteral("—"));
        EXPECT_FALSE(f.panel.ResetButton()->isEnabled());
        EXPECT_FALSE(f.beat.LineX(WaveBoundary::QrsOn).has_value());
    };
    expectDashes();
    EXPECT_EQ(f.panel.SpeciesLabel()->text(), QStringLiteral("Species: not entered"));

    f.ShowDog(Species::Cat);
    ASSERT_NE(f.Value(Measure::HeartRate), QStringLiteral("—"));
    f.settings.COMS = 0;
    CZM540View* view = f.frame.GetView();
    view->OnRecord();
    ASSERT_TRUE(view->IsAcquiring());
    expectDashes();
    // The last 10 s of the emulated dog, judged as a cat's.
    f.unit->Skip(12000);
    WaitWithoutInput(ArrivalPace::kLongestWaitMs + 1100);
    EXPECT_EQ(f.frame.MeasurementText(), QStringLiteral("Heart rate: 120 bpm ↓ (140–240 bpm)"));
    expectDashes();
    view->OnRecord();
    ASSERT_FALSE(view->IsAcquiring());
    f.Settle();
    EXPECT_EQ(f.Value(Measure::HeartRate), QStringLiteral("120 bpm ↓"));
}

// The rhythm as the section shows it: the findings a line each, a button per class with its count
// (none to step through: disabled), the runs and pauses listed under their counts (a run naming
// no beat left out but counted), the rates and the variability whole; without a rhythm, dashes.
TEST(MeasurementPanel, TheRhythmShowsFindingsCountsRunsPausesAndRates) {
    CRhythmSection section;
    const BeatRhythm rhythm = HandRhythm();
    section.SetRhythm(&rhythm);
    EXPECT_EQ(section.FindingsLabel()->text(), "Sinus rhythm\nVentricular couplets (1)");
    struct Count {
        BeatClass cls;
        const char* text;
        bool bEnabled;
    };
    for (const Count& c : {Count{BeatClass::N, "N 3", true}, Count{BeatClass::S, "S 1", true},
                           Count{BeatClass::V, "V 2", true}, Count{BeatClass::F, "F 0", false},
                           Count{BeatClass::Q, "Q 0", false}}) {
        EXPECT_EQ(section.CountButton(c.cls)->text(), c.text);
        EXPECT_EQ(section.CountButton(c.cls)->isEnabled(), c.bEnabled) << c.text;
    }
    EXPECT_EQ(section.RunsButton()->text(), "Couplets and runs: 2");
    EXPECT_EQ(section.RunsLabel()->text(), "V couplet at 1.33 s, 113 bpm\nand 1 more");
    EXPECT_EQ(section.PausesButton()->text(), "Pauses: 1");
    EXPECT_EQ(section.PausesLabel()->text(), "3000 ms, ending at 8.00 s");
    EXPECT_EQ(section.RatesLabel()->text(), "Heart rate min / mean / max: 40 / 91 / 112 bpm");
    EXPECT_EQ(section.VariabilityLabel()->text(), "RR variability (SD): 35 ms");
    EXPECT_TRUE(section.StepLabel()->isHidden());

    // Eight runs: five listed, and how many more.
    BeatRhythm runs = rhythm;
    runs.runs.fill(rhythm.runs[0]);
    runs.nRuns = 8;
    section.SetRhythm(&runs);
    EXPECT_EQ(section.RunsLabel()->text().count('\n'), 5);
    EXPECT_TRUE(section.RunsLabel()->text().endsWith("\nand 3 more"));

    section.SetRhythm(nullptr);
    EXPECT_EQ(section.FindingsLabel()->text(), "—");
    for (int c = 0; c < kBeatClassCount; ++c) {
        EXPECT_FALSE(section.CountButton(BeatClass(c))->isEnabled()) << c;
        EXPECT_TRUE(section.CountButton(BeatClass(c))->text().endsWith(" 0")) << c;
    }
    EXPECT_FALSE(section.RunsButton()->isEnabled());
    EXPECT_FALSE(section.PausesButton()->isEnabled());
    EXPECT_TRUE(section.RunsLabel()->isHidden());
    EXPECT_EQ(section.RatesLabel()->text(), "Heart rate min / mean / max: —");
    EXPECT_EQ(section.VariabilityLabel()->text(), "RR variability (SD): —");
}

// Each click of a count shows the next of its beats, round to the first after the last; another
// count starts at its own first; the runs step through their first beats and the pauses through
// the beats that end them; a new rhythm starts again.
TEST(MeasurementPanel, ACountStepsThroughItsBeatsOneByOneAndRoundAgain) {
    CRhythmSection section;
    const BeatRhythm rhythm = HandRhythm();
    section.SetRhythm(&rhythm);
    QSignalSpy chosen(&section, &CRhythmSection::beatChosen);
    struct Click {
        QAbstractButton* button;
        int sample;
        const char* step;
    };
    const Click clicks[] = {
        {section.CountButton(BeatClass::V), 400, "V 1 of 2, at 1.33 s"},
        {section.CountButton(BeatClass::V), 560, "V 2 of 2, at 1.87 s"},
        {section.CountButton(BeatClass::V), 400, "V 1 of 2, at 1.33 s"},
        {section.CountButton(BeatClass::N), 100, "N 1 of 3, at 0.33 s"},
        {section.CountButton(BeatClass::N), 900, "N 2 of 3, at 3.00 s"},
        {section.CountButton(BeatClass::S), 1500, "S 1 of 1, at 5.00 s"},
        {section.CountButton(BeatClass::S), 1500, "S 1 of 1, at 5.00 s"},
        {section.RunsButton(), 400, "Run 1 of 1, at 1.33 s"},
        {section.PausesButton(), 2400, "Pause 1 of 1, at 8.00 s"},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.step);
        c.button->click();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.takeFirst().at(0).toInt(), c.sample);
        EXPECT_EQ(section.StepLabel()->text(), c.step);
        EXPECT_FALSE(section.StepLabel()->isHidden());
    }
    // Nothing to step through: nothing asked.
    section.CountButton(BeatClass::F)->click();
    EXPECT_EQ(chosen.count(), 0);

    section.SetRhythm(&rhythm);
    EXPECT_TRUE(section.StepLabel()->isHidden());
    section.CountButton(BeatClass::V)->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 400);
}

// In the window: the view marks the beats the analysis names S, V, F or Q with their letters over
// the rhythm strip, and the panel's count shows each of them in turn, boxed in the caliper's
// colour with a line through it; a change of the document takes the mark away.
TEST(MeasurementPanel, TheCountsShowTheirBeatsInTheView) {
    PanelFixture f;
    f.ShowDog();
    CZM540View& view = *f.frame.GetView();
    EcgAnalysis& a = Writable(f.frame.Analysis());
    ASSERT_GE(a.rhythm.nBeats, 10);
    // Beats 3 and 7 of the recording named V by hand.
    BeatRhythm& r = a.rhythm;
    for (int b = 0; b < r.nBeats; ++b)
        r.classes[std::size_t(b)] = b == 3 || b == 7 ? BeatClass::V : BeatClass::N;
    r.counts = {r.nBeats - 2, 0, 2, 0, 0};
    const int v1 = r.samples[3], v2 = r.samples[7];
    f.panel.Refresh();
    view.update();
    f.Settle();

    // Where a beat's letter stands: above the rhythm row (the whole recording at 25 mm/s) at
    // the beat's x, within 2 cm (H / 8) of the baseline.
    const GridLayout& g = view.Grid();
    const int y0 = TwelveLeadBaseline(g, kRhythmRow);
    const auto countNear = [&](const QImage& shot, int sample, ColourRef colour) {
        const QColor want = ToQColor(colour);
        const int x = RecordedX(g, g.rc.left, sample);
        int n = 0;
        for (int y = y0 - g.H / 8 - 20; y < y0; ++y)
            for (int dx = -8; dx <= 8; ++dx) {
                const QColor c = shot.pixelColor(x + dx, y);
                n += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                         std::abs(c.blue() - want.blue()) <
                     60;
            }
        return n;
    };
    const ColourRef vColour = BeatMarkColour(BeatClass::V, view.m_colours.crBackground);
    const ColourRef highlight = CaliperColour(view.m_colours);
    QImage shot = view.grab().toImage();
    EXPECT_GT(countNear(shot, v1, vColour), 3);
    EXPECT_GT(countNear(shot, v2, vColour), 3);
    EXPECT_EQ(countNear(shot, r.samples[5], vColour), 0); // an N beat: no letter
    EXPECT_EQ(countNear(shot, v1, highlight), 0);

    QToolButton* vCount = f.panel.RhythmSection()->CountButton(BeatClass::V);
    EXPECT_EQ(vCount->text(), "V 2");
    for (const int expected : {v1, v2, v1}) {
        vCount->click();
        f.Settle();
        EXPECT_EQ(view.ShownBeat(), std::optional(expected));
        shot = view.grab().toImage();
        EXPECT_GT(countNear(shot, expected, highlight), 10) << expected;
        EXPECT_EQ(countNear(shot, expected == v1 ? v2 : v1, highlight), 0) << expected;
    }

    // New details: the recording is analysed again, and no beat is shown.
    RecordingDetails details = f.doc->m_details;
    details.weightKg = 20.0;
    f.doc->SetDetails(details);
    f.Settle();
    EXPECT_EQ(view.ShownBeat(), std::nullopt);
    EXPECT_EQ(countNear(view.grab().toImage(), v1, highlight), 0);
}
