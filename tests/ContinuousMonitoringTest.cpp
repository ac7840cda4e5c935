// Continuous monitoring from the main window: the command, its folder and file, the panel's
// rate, limits, time, alarms, events and sound, all against the emulated recorder.
#include "TestSupport.h"

#include "AlarmSound.h"
#include "ArrivalPace.h"
#include "ContinuousEdfReader.h"
#include "ContinuousMonitor.h"
#include "EcgFiles.h"
#include "EmulatorBackend.h"
#include "LinkCheckDlg.h"
#include "MainFrame.h"
#include "MonitoringPanel.h"
#include "WallClock.h"
#include "ZM540View.h"

#include <QAction>
#include <QDateTime>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// 2026-12-13 20:15:00 in local time.
std::int64_t EveningOfTheCase() {
    return QDateTime(QDate(2026, 12, 13), QTime(20, 15)).toSecsSinceEpoch();
}

// A shown main window whose port 1 is an emulated dog at a steady 120 a minute, Rex (case
// 1234, 25 kg), and a program clock the test sets.
struct Monitoring : DocFixture {
    std::shared_ptr<EmulatedUnit> unit;
    std::unique_ptr<CMainFrame> frame;
    std::int64_t now = EveningOfTheCase();

    explicit Monitoring(std::optional<double> asystoleSeconds = std::nullopt) {
        Ks770Options options;
        options.ecg.dRateBpm = 120.0;
        options.ecg.bSteadyRate = true;
        options.ecg.dAsystoleSeconds = asystoleSeconds;
        unit = std::make_shared<EmulatedUnit>(options);
        SetWallClock([this] { return now; });
        settings.COMS = 0;
        doc->m_details.name = QStringLiteral("Rex");
        doc->m_details.caseNumber = QStringLiteral("1234");
        doc->m_details.species = Species::Dog;
        doc->m_details.weightKg = 25.0;
        frame = std::make_unique<CMainFrame>(*doc, settings, prompter,
                                             [this](int port) -> std::unique_ptr<SerialBackend> {
                                                 if (port != 1)
                                                     return nullptr;
                                                 return std::make_unique<EmulatorBackend>(unit);
                                             });
        frame->show();
    }
    ~Monitoring() {
        frame.reset();
        SetWallClock({});
    }
    CMonitoringPanel& Panel() { return *frame->MonitoringPanel(); }
    CContinuousMonitor& Monitor() { return frame->ContinuousMonitor(); }
    void Trigger(int id) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(); // the update pass
        frame->Action(id)->trigger();
    }
    // Seconds of the recorder's time, taken in one at a time as the program would.
    void Run(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            unit->Skip(1000);
            ++now;
            WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
        }
    }
    QList<EdfAnnotation> Annotations(const QString& path) {
        CContinuousEdfReader reader;
        QString error;
        QList<EdfAnnotation> notes;
        std::int64_t nDamaged = 0;
        EXPECT_TRUE(reader.Open(path, &error)) << error.toStdString();
        EXPECT_TRUE(reader.ReadAnnotations(&notes, &nDamaged, &error)) << error.toStdString();
        return notes;
    }
};

bool HasNote(const QList<EdfAnnotation>& notes, const QString& text) {
    for (const EdfAnnotation& a : notes)
        if (a.text == text)
            return true;
    return false;
}

// The colour in the middle of a banner line as it is drawn.
QColor Shown(QLabel* label) {
    const QImage image = label->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

} // namespace

TEST(ContinuousMonitoring, TheCommandStartsAMonitoringSessionIntoAFileNamedForTheCase) {
    Monitoring m;
    ASSERT_EQ(m.doc->m_bTwelveLead, 1); // a new program starts in 12-lead mode
    m.prompter.directories.push_back(m.dir.path());
    m.Trigger(ID_CONTINUOUS_MONITOR);

    ASSERT_TRUE(m.frame->GetView()->IsAcquiring());
    EXPECT_EQ(m.doc->m_bTwelveLead, 0);
    ASSERT_EQ(m.prompter.fileDialogs.size(), 1);
    EXPECT_TRUE(m.prompter.fileDialogs[0].startsWith("folder|"))
        << m.prompter.fileDialogs[0].toStdString();
    EXPECT_EQ(m.settings.ContinuousDir, m.dir.path());
    const QString path = m.dir.filePath(QStringLiteral("Rex 1234 2026-12-13 20-15.edf"));
    EXPECT_EQ(m.Monitor().Path(), path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(m.frame->MonitoringDock()->isVisible());
    // A dog from 20 kg: 50 to 160.
    EXPECT_EQ(m.Panel().LowBox()->value(), 50);
    EXPECT_EQ(m.Panel().HighBox()->value(), 160);
    EXPECT_EQ(m.Panel().RateLabel()->text(), "—");
    EXPECT_EQ(m.Panel().FileLabel()->text(), "Rex 1234 2026-12-13 20-15.edf");

    m.Run(12);
    EXPECT_EQ(m.Panel().RateLabel()->text(), "120");
    // The recorder's clock runs on a little while the program waits for its bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:00:1[23]$"))
                    .match(m.Panel().ElapsedLabel()->text())
                    .hasMatch())
        << m.Panel().ElapsedLabel()->text().toStdString();
    EXPECT_TRUE(m.Panel().BannerTexts().isEmpty());

    // Record stops it; the file is finished and the panel goes.
    m.Trigger(ID_RECORD);
    EXPECT_FALSE(m.frame->GetView()->IsAcquiring());
    EXPECT_FALSE(m.Monitor().IsActive());
    EXPECT_FALSE(m.frame->MonitoringDock()->isVisible());
    CContinuousEdfReader reader;
    QString error;
    ASSERT_TRUE(reader.Open(path, &error)) << error.toStdString();
    EXPECT_GE(reader.Records(), 12);
    EXPECT_TRUE(HasNote(m.Annotations(path), QStringLiteral("Alarm limits: 50–160 bpm")));
}

TEST(ContinuousMonitoring, NoFolderOrNoFileMeansNoSession) {
    {
        SCOPED_TRACE("the folder chooser cancelled");
        Monitoring m;
        m.settings.ContinuousDir = m.dir.filePath(QStringLiteral("gone")); // no such folder
        m.Trigger(ID_CONTINUOUS_MONITOR);
        EXPECT_EQ(m.prompter.fileDialogs.size(), 1); // asked again
        EXPECT_FALSE(m.frame->GetView()->IsAcquiring());
        EXPECT_FALSE(m.Monitor().IsActive());
    }
    {
        SCOPED_TRACE("a file name longer than any file system takes");
        Monitoring m;
        m.settings.ContinuousDir = m.dir.path(); // known: not asked
        m.doc->m_details.name = QString(300, QLatin1Char('x'));
        m.Trigger(ID_CONTINUOUS_MONITOR);
        EXPECT_TRUE(m.prompter.fileDialogs.isEmpty());
        EXPECT_FALSE(m.frame->GetView()->IsAcquiring());
        EXPECT_FALSE(m.frame->MonitoringDock()->isVisible());
        ASSERT_FALSE(m.prompter.asked.isEmpty());
        EXPECT_TRUE(m.prompter.asked.last().startsWith("Continuous monitoring could not start: "))
            << m.prompter.asked.last().toStdString();
    }
}

// The heart stops at 8 s: the asystole's alarm, red and flashing; the nurse's event, typed on
// the line the event key opens, and a new lower limit reach the file, and the limit is kept
// for dogs.
TEST(ContinuousMonitoring, AnAsystoleFlashesRedAndEventsAndLimitsReachTheFile) {
    Monitoring m(8.0);
    m.settings.ContinuousDir = m.dir.path();
    m.Trigger(ID_CONTINUOUS_MONITOR);
    ASSERT_TRUE(m.Monitor().IsActive());
    m.Run(4);

    EXPECT_EQ(m.frame->Action(ID_MONITOR_EVENT)->shortcut(), QKeySequence(Qt::Key_F2));
    m.Trigger(ID_MONITOR_EVENT);
    QLineEdit* line = m.Panel().EventLine();
    ASSERT_TRUE(line->isVisible());
    QTest::keyClicks(line, QStringLiteral("atropine 0.02 mg/kg"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(m.Panel().EventNoteLabel()->text(), "0:00:04  atropine 0.02 mg/kg");

    m.Panel().LowBox()->setValue(60);
    EXPECT_EQ(m.Monitor().Alarms().Settings().limits, (AlarmLimits{60, 160}));
    EXPECT_EQ(m.settings.AlarmLow[std::size_t(Species::Dog)], 60);
    EXPECT_EQ(m.settings.AlarmHigh[std::size_t(Species::Dog)], 160);
    // A low limit at the high one is refused, and the limits stay.
    m.Panel().LowBox()->setValue(160);
    EXPECT_EQ(m.Panel().LowBox()->value(), 60);
    EXPECT_EQ(m.Monitor().Alarms().Settings().limits, (AlarmLimits{60, 160}));

    m.Run(12); // the last beat just before 8 s, the alarm within 5 to 10 s of it
    ASSERT_TRUE(m.Monitor().Alarms().IsActive(AlarmCondition::Asystole));
    EXPECT_EQ(m.Panel().BannerTexts(), QStringList({"Alarm: asystole"}));
    // The time since the last beat counts in the rate, which has fallen below the limit.
    EXPECT_LT(m.Panel().RateLabel()->text().toInt(), 60);
    // Red, flashing twice a second: looked at every 50 ms for a second, lit and dark about
    // half the time each, turning over every quarter of a second (four times, give or take
    // one where the second's ends fall).
    int nLit = 0, nDark = 0, nTurns = 0;
    bool bWasLit = false;
    for (int i = 0; i < 20; ++i) {
        const QColor shown = Shown(m.Panel().AlarmLabel(AlarmCondition::Asystole));
        const bool bLit = shown.red() > 180 && shown.green() < 40 && shown.blue() < 40;
        (bLit ? nLit : nDark) += 1;
        nTurns += i > 0 && bLit != bWasLit;
        bWasLit = bLit;
        QTest::qWait(50);
    }
    EXPECT_GE(nLit, 6);
    EXPECT_GE(nDark, 6);
    EXPECT_GE(nTurns, 3);
    EXPECT_LE(nTurns, 5);

    const QString path = m.Monitor().Path();
    m.Trigger(ID_RECORD);
    const QList<EdfAnnotation> notes = m.Annotations(path);
    EXPECT_TRUE(HasNote(notes, QStringLiteral("atropine 0.02 mg/kg")));
    EXPECT_TRUE(HasNote(notes, QStringLiteral("Alarm limits: 60–160 bpm")));
    EXPECT_TRUE(HasNote(notes, QStringLiteral("Alarm: asystole")));

    // The next run for a dog begins at the limits chosen.
    Monitoring next;
    next.settings = m.settings;
    next.Trigger(ID_CONTINUOUS_MONITOR);
    EXPECT_EQ(next.Panel().LowBox()->value(), 60);
    EXPECT_EQ(next.Monitor().Alarms().Settings().limits, (AlarmLimits{60, 160}));
}

TEST(ContinuousMonitoring, TheSoundPausesForTwoMinutesAndSaysHowLongIsLeft) {
    Monitoring m;
    m.settings.ContinuousDir = m.dir.path();
    m.Trigger(ID_CONTINUOUS_MONITOR);
    ASSERT_TRUE(m.Monitor().IsActive());
    EXPECT_EQ(m.frame->Action(ID_MONITOR_PAUSE_SOUND)->shortcut(), QKeySequence(Qt::Key_F3));
    const bool bDevice = m.frame->AlarmSound().HasDevice();
    if (!bDevice) {
        EXPECT_EQ(m.Panel().AudioLabel()->text(), "No sound device");
    }

    m.Trigger(ID_MONITOR_PAUSE_SOUND);
    EXPECT_TRUE(m.Panel().AudioLabel()->text().startsWith("Audio paused — 2:00 left"))
        << m.Panel().AudioLabel()->text().toStdString();
    m.now += 75;
    m.Run(1);
    EXPECT_TRUE(m.Panel().AudioLabel()->text().startsWith("Audio paused — 0:44 left"))
        << m.Panel().AudioLabel()->text().toStdString();
    m.now += 44;
    m.Run(1);
    QTest::qWait(1100); // the panel's own second
    EXPECT_FALSE(m.Panel().AudioLabel()->text().contains("paused"))
        << m.Panel().AudioLabel()->text().toStdString();
}

TEST(ContinuousMonitoring, FileNamesHoldTheCaseAndTheMinuteAndNothingUnsafe) {
    struct Case {
        const char* name;
        const char* caseNumber;
        const char* expected;
    };
    const Case cases[] = {
        {"Rex", "1234", "Rex 1234 2026-12-13 20-15.edf"},
        {"Rex/Max", "A:1*2", "Rex-Max A-1-2 2026-12-13 20-15.edf"},
        {"", "", "2026-12-13 20-15.edf"},
        {"..Bella", "", "Bella 2026-12-13 20-15.edf"},
    };
    for (const Case& c : cases) {
        RecordingDetails details;
        details.name = QString::fromUtf8(c.name);
        details.caseNumber = QString::fromUtf8(c.caseNumber);
        EXPECT_EQ(ContinuousFileName(details, EveningOfTheCase() + 59), c.expected) << c.name;
    }
}
