#include "TestSupport.h"

#include "ArrivalPace.h"
#include "ContinuousEdfReader.h"
#include "ContinuousMonitor.h"
#include "EmulatorBackend.h"
#include "LinkCheckDlg.h"
#include "RecordingAnalysis.h"
#include "WallClock.h"
#include "ZM540View.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A monitoring session of lead II from an emulated dog whose clock the test drives, watched by
// the window's live analysis and a continuous monitor.
struct Watch {
    DocFixture f;
    std::shared_ptr<EmulatedUnit> unit;
    std::vector<int> sent; // lead II as the unit sent it
    std::unique_ptr<CZM540View> view;
    std::unique_ptr<CRecordingAnalysis> analysis;
    std::unique_ptr<CContinuousMonitor> monitor;
    QTemporaryDir dir;

    explicit Watch(const EcgOptions& ecg) {
        Ks770Options options;
        options.ecg = ecg;
        unit = std::make_shared<EmulatedUnit>(options);
        unit->Device().SetListener([this](const Ks770Event& e) {
            if (e.kind == Ks770Event::Kind::Sample)
                sent.push_back(e.values[0]);
        });
        f.settings.COMS = 0;
        f.doc->m_bTwelveLead = 0;
        f.doc->m_nRhythmLead = kLeadII;
        f.doc->m_details.species = Species::Dog;
        view = std::make_unique<CZM540View>(*f.doc, f.settings,
                                            [this](int port) -> std::unique_ptr<SerialBackend> {
                                                if (port != 1)
                                                    return nullptr;
                                                return std::make_unique<EmulatorBackend>(unit);
                                            });
        view->resize(800, 600);
        analysis = std::make_unique<CRecordingAnalysis>(*f.doc, view->Session());
        view->SetAnalysis(analysis.get());
        monitor = std::make_unique<CContinuousMonitor>(*f.doc, view->Session(), *analysis);
    }
    // `ms` of the unit's time pass at once and are taken in.
    void Run(int ms) {
        unit->Skip(ms);
        WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
    }
    QString Path() const { return dir.filePath(QStringLiteral("watch.edf")); }
};

double OnsetOf(const QList<EdfAnnotation>& notes, const QString& text) {
    for (const EdfAnnotation& a : notes)
        if (a.text == text)
            return a.onset;
    return -1.0;
}

} // namespace

// A dog at 120 a minute whose heart stops after 20 s: every sample the unit sent is in the file,
// the nurse's event and the limits in force are noted, and the rate's and the asystole's alarms
// are signalled within 10 s of the last beat, each noted at the time it was signalled.
TEST(ContinuousMonitor, EverySampleAndTheAlarmsOfAnAsystoleInTheFile) {
    EcgOptions ecg;
    ecg.dRateBpm = 120.0;
    ecg.bSteadyRate = true;
    ecg.dAsystoleSeconds = 20.0;
    Watch w(ecg);
    w.view->OnRecord();
    ASSERT_TRUE(w.view->IsAcquiring());
    AlarmSettings settings;
    settings.limits = DefaultAlarmLimits(Species::Dog, std::nullopt);
    QString error;
    ASSERT_TRUE(w.monitor->Start(w.Path(), settings, &error)) << error.toStdString();
    EXPECT_FALSE(w.monitor->Start(w.Path(), settings, &error)); // never over a file
    for (int s = 0; s < 34; ++s) {
        w.Run(1000);
        if (s == 5)
            w.monitor->AddEvent(QStringLiteral("atropine 0.02 mg/kg"));
    }
    EXPECT_TRUE(w.monitor->Alarms().IsActive(AlarmCondition::Asystole));
    EXPECT_FALSE(w.monitor->Alarms().IsActive(AlarmCondition::RateLow));
    w.view->OnRecord();
    EXPECT_FALSE(w.monitor->IsActive());
    EXPECT_TRUE(w.monitor->WriteFailure().isEmpty()) << w.monitor->WriteFailure().toStdString();

    CContinuousEdfReader reader;
    ASSERT_TRUE(reader.Open(w.Path(), &error)) << error.toStdString();
    EXPECT_EQ(reader.Header().label, QStringLiteral("ECG II"));
    QList<EdfAnnotation> notes;
    std::int64_t nDamaged = 0;
    ASSERT_TRUE(reader.ReadAnnotations(&notes, &nDamaged, &error));
    EXPECT_EQ(nDamaged, 0);

    // The samples: all the unit sent, the last second padded with its last value and marked.
    const double padding = OnsetOf(notes, QStringLiteral("Padding"));
    const std::int64_t nSent = std::int64_t(w.sent.size());
    ASSERT_GT(nSent, 33 * 300);
    EXPECT_EQ(reader.Records(), (nSent + 299) / 300);
    std::vector<std::int8_t> samples(std::size_t(reader.Samples()));
    ASSERT_TRUE(reader.ReadUnits(0, samples, &error));
    for (std::int64_t i = 0; i < nSent; ++i)
        ASSERT_EQ(samples[std::size_t(i)], w.sent[std::size_t(i)]) << "sample " << i;
    if (nSent % 300 != 0)
        EXPECT_NEAR(padding, double(nSent) / 300.0, 1e-6); // onsets are kept to the microsecond

    EXPECT_EQ(OnsetOf(notes, QStringLiteral("Alarm limits: 70–180 bpm")), 0.0);
    EXPECT_NEAR(OnsetOf(notes, QStringLiteral("atropine 0.02 mg/kg")), 6.0, 1.0);
    // The last beat's QRS lies just before 20 s of the unit's time, which is the file's.
    const double asystole = OnsetOf(notes, QStringLiteral("Alarm: asystole"));
    const double low = OnsetOf(notes, QStringLiteral("Alarm: heart rate low"));
    EXPECT_GE(asystole, 19.5 + 5.0);
    EXPECT_LE(asystole, 19.5 + 10.0);
    EXPECT_GT(low, 19.5);
    EXPECT_LE(low, asystole);
    EXPECT_EQ(OnsetOf(notes, QStringLiteral("Alarm ended: heart rate low")), asystole);
}
