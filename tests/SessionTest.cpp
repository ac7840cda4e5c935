#include "TestSupport.h"

#include "ArrivalPace.h"
#include "EmulatorBackend.h"
#include "LinkCheckDlg.h"
#include "WallClock.h"
#include "ZM540View.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The emulated line, remembering every byte the program wrote to it.
class LoggingLine : public EmulatorBackend {
  public:
    LoggingLine(std::shared_ptr<EmulatedUnit> unit, QByteArray& log)
        : EmulatorBackend(std::move(unit)), m_log(log) {}
    bool Write(const QByteArray& bytes) override {
        m_log += bytes;
        return EmulatorBackend::Write(bytes);
    }
    // The line fails as soon as the event loop runs: a cable pulled at that moment.
    void FailSoon() {
        QTimer::singleShot(0, this, [this] {
            Close();
            emit lineFailed(QStringLiteral("cable pulled"));
        });
    }

  private:
    QByteArray& m_log;
};

// A view over a document whose port 1 is an emulated recorder that logs what it sends. The
// unit's clock is driven by the test: Run lets device time pass at once.
struct SessionFixture {
    DocFixture f;
    std::shared_ptr<EmulatedUnit> unit;
    std::vector<Ks770Event> sent;
    std::unique_ptr<CZM540View> view;
    int opens = 0;
    int maxOpens = 1000;
    QByteArray written;
    QPointer<LoggingLine> lastLine; // the line opened last

    explicit SessionFixture(const Ks770Options& options = {})
        : unit(std::make_shared<EmulatedUnit>(options)) {
        unit->Device().SetListener([this](const Ks770Event& e) { sent.push_back(e); });
        f.settings.COMS = 0;
        view = std::make_unique<CZM540View>(
            *f.doc, f.settings, [this](int port) -> std::unique_ptr<SerialBackend> {
                if (port != 1 || ++opens > maxOpens)
                    return nullptr;
                auto line = std::make_unique<LoggingLine>(unit, written);
                lastLine = line.get();
                return line;
            });
        view->resize(800, 600);
    }
    // `ms` of the unit's time pass at once; what it sent meanwhile is then taken in, as the
    // line looks again within ArrivalPace::kLongestWaitMs.
    void Run(int ms) {
        unit->Skip(ms);
        WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
    }
    bool Acquiring() const { return view->IsAcquiring(); }
    // The samples of one channel sent while streaming.
    std::vector<int> Sent(int channel) const {
        std::vector<int> values;
        for (const Ks770Event& e : sent)
            if (e.kind == Ks770Event::Kind::Sample)
                values.push_back(e.values[std::size_t(channel)]);
        return values;
    }
};

// Whether `part` appears in `whole` as one contiguous run.
bool ContainsRun(const std::vector<int>& whole, const std::vector<int>& part) {
    return !part.empty() &&
           std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

std::vector<int> Recorded(const std::int8_t* record, int n) {
    return std::vector<int>(record, record + n);
}

} // namespace

TEST(Session, TwelveLeadRecordingHoldsTheFramesSent) {
    SessionFixture s;
    s.f.doc->m_dCutoff = 0.0;
    s.view->OnRecord();
    ASSERT_EQ(s.Acquiring(), true);
    EXPECT_EQ(s.unit->Device().GetState(), Ks770Device::State::TwelveLead);
    EXPECT_EQ(s.unit->Device().LineSpeed(), 115200);
    EXPECT_EQ(s.written, QByteArray("\x1B\x56\x1B\x41")); // identify, then start 12-lead
    s.Run(1500);
    s.view->OnRecord();
    EXPECT_EQ(s.Acquiring(), false);
    EXPECT_EQ(s.unit->Device().GetState(), Ks770Device::State::Idle); // ESC ESC reached it

    const CZM540Doc& doc = *s.f.doc;
    EXPECT_GE(doc.m_nSamples, 450);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_NEAR(doc.m_header.tRecorded, std::time(nullptr), 5);
    // What was recorded is a run of what was sent, lead by lead, with the derived leads.
    EXPECT_TRUE(ContainsRun(s.Sent(0), Recorded(doc.m_leadRecord[0].data(), doc.m_nSamples)));
    EXPECT_TRUE(ContainsRun(s.Sent(1), Recorded(doc.m_leadRecord[1].data(), doc.m_nSamples)));
    for (int i = 0; i < doc.m_nSamples; ++i)
        ASSERT_EQ(doc.m_leadRecord[2][i],
                  std::int8_t(doc.m_leadRecord[1][i] - doc.m_leadRecord[0][i]));
}

TEST(Session, MonitoringOfLeadIIAndStoppingByInput) {
    for (int way = 0; way < 3; ++way) { // the Record button, a key, a right click
        SessionFixture s;
        s.f.doc->m_bTwelveLead = 0;
        s.f.doc->m_nRhythmLead = 1;
        s.view->OnRecord();
        ASSERT_EQ(s.Acquiring(), true);
        EXPECT_EQ(s.unit->Device().GetState(), Ks770Device::State::Monitor);
        EXPECT_EQ(s.unit->Device().MonitoredLead(), 1); // ESC b
        EXPECT_EQ(s.unit->Device().LineSpeed(), 19200);
        s.Run(1000);
        if (way == 0)
            s.view->OnRecord();
        else if (way == 1)
            QTest::keyClick(s.view.get(), Qt::Key_Space);
        else
            QTest::mouseClick(s.view.get(), Qt::RightButton);
        EXPECT_EQ(s.Acquiring(), false) << way;
        EXPECT_GE(s.f.doc->m_nSamples, 300);
        EXPECT_TRUE(
            ContainsRun(s.Sent(0), Recorded(s.f.doc->m_monitorRecord.data(), s.f.doc->m_nSamples)));
        EXPECT_EQ(s.f.doc->m_dCutoff, 100.0); // the document's class never changed
    }
}

TEST(Session, RefusedStarts) {
    struct Case {
        const char* name;
        int coms;
        bool bNoAnswer;
        int maxOpens;
        const char* message;
    };
    const Case cases[] = {
        {"no port chosen", -1, false, 1000, "You have not set up the communication port for ZM540"},
        {"no answer", 0, true, 1000,
         "A KS770Vet V2.35 or later is not found on the communication port\nPlease make sure the "
         "unit is "
         "switched on"},
        {"port refused at the start", 0, false, 1, "The recording could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ks770Options options;
        options.bNoAnswer = c.bNoAnswer;
        SessionFixture s(options);
        s.maxOpens = c.maxOpens;
        s.f.settings.COMS = c.coms;
        s.view->OnRecord();
        EXPECT_EQ(s.Acquiring(), false);
        EXPECT_FALSE(s.view->Session().IsPortOpen());
        ASSERT_EQ(s.f.prompter.asked.size(), 1u);
        EXPECT_TRUE(s.f.prompter.asked[0].startsWith(c.message))
            << s.f.prompter.asked[0].toStdString();
        EXPECT_FALSE(s.f.doc->IsModified());
    }
}

TEST(Session, DisconnectKeepsWhatArrived) {
    Ks770Options options;
    options.dDisconnectAfterSeconds = 0.6;
    SessionFixture s(options);
    s.view->OnRecord();
    ASSERT_EQ(s.Acquiring(), true);
    s.Run(1500);
    EXPECT_EQ(s.Acquiring(), false);
    EXPECT_GT(s.f.doc->m_nSamples, 150); // most of the 180 frames of 0.6 s
    EXPECT_TRUE(s.f.doc->IsModified());
    ASSERT_EQ(s.f.prompter.asked.size(), 1u);
    EXPECT_TRUE(s.f.prompter.asked[0].contains("connection to the recorder was lost"));
    // The program stays usable: a new start finds no unit.
    s.view->OnRecord();
    EXPECT_EQ(s.Acquiring(), false);
}

// The line fails while a stop waits for the unit's last bytes: the user asked for the stop, and
// gets the recording without a word of a lost connection.
TEST(Session, ALineFailingDuringTheStopIsNoLostConnection) {
    SessionFixture s;
    int changes = 0;
    QObject::connect(&s.view->Session(), &CRecordingSession::stateChanged, [&] { ++changes; });
    s.view->OnRecord();
    ASSERT_TRUE(s.Acquiring());
    s.Run(600);
    ASSERT_TRUE(s.lastLine);
    s.lastLine->FailSoon();
    s.view->OnRecord();
    EXPECT_FALSE(s.Acquiring());
    WaitWithoutInput(50);
    EXPECT_TRUE(s.f.prompter.asked.isEmpty()) << s.f.prompter.asked.join('|').toStdString();
    EXPECT_EQ(changes, 2); // the start and the stop, once each
    EXPECT_GT(s.f.doc->m_nSamples, 150);
    EXPECT_TRUE(s.f.doc->IsModified());
}

TEST(Session, ClosingTheWindowStopsTheUnitAndKeepsNothing) {
    SessionFixture s;
    s.view->OnRecord();
    ASSERT_EQ(s.Acquiring(), true);
    s.Run(300);
    s.written.clear();
    s.view.reset();                                       // the window goes during the session
    EXPECT_EQ(s.written, QByteArray("\x1B\x1B\x1B\x1B")); // the stop command twice
    EXPECT_EQ(s.unit->Device().GetState(), Ks770Device::State::Idle);
    EXPECT_EQ(s.f.doc->m_nSamples, 0);
    EXPECT_FALSE(s.f.doc->IsModified());
    EXPECT_TRUE(s.f.prompter.asked.isEmpty());
}

// A recording's time is when its session stopped: saving it, then saving it again a minute
// later, keeps that time in the file; an opened file keeps the time it was read with.
TEST(Session, TheRecordingTimeIsTheStopThroughEverySave) {
    std::int64_t now = 1'765'620'000; // 2025-12-13 10:00 UTC
    SetWallClock([&now] { return now; });
    SessionFixture s;
    s.view->OnRecord();
    ASSERT_TRUE(s.Acquiring());
    s.Run(500);
    s.view->OnRecord();
    ASSERT_FALSE(s.Acquiring());
    EXPECT_EQ(s.f.doc->m_header.tRecorded, 1'765'620'000);
    const QString path = s.f.Path("r.vecg");
    for (int save = 1; save <= 2; ++save) {
        now += 60;
        ASSERT_TRUE(s.f.doc->OnSaveDocument(path));
        // The time field follows the 22-byte signature and the 2-byte format.
        EXPECT_EQ(qFromLittleEndian<qint32>(ReadAll(path).constData() + 24), 1'765'620'000) << save;
    }
    ASSERT_TRUE(s.f.doc->OnOpenDocument(path));
    now += 60;
    ASSERT_TRUE(s.f.doc->OnSaveDocument(s.f.Path("again.vecg")));
    EXPECT_EQ(qFromLittleEndian<qint32>(ReadAll(s.f.Path("again.vecg")).constData() + 24),
              1'765'620'000);
    SetWallClock({});
}

// Record asks before discarding a recording that was not saved, and only then: details entered
// on an empty window are no recording, and they stay with the one recorded next.
TEST(Session, RecordAsksOnlyBeforeDiscardingAnUnsavedRecording) {
    struct Case {
        const char* name;
        int samples; // of the recording in the window
        bool bModified;
        bool bAsked;
    };
    for (const Case& c :
         {Case{"empty window with details", 0, true, false},
          Case{"unsaved recording", 300, true, true}, Case{"saved recording", 300, false, false}}) {
        SCOPED_TRACE(c.name);
        SessionFixture s;
        if (c.samples > 0)
            s.f.Record(true, c.samples);
        RecordingDetails details;
        details.name = QStringLiteral("Bella");
        details.species = Species::Dog;
        s.f.doc->SetDetails(details);
        s.f.doc->SetModifiedFlag(c.bModified);
        s.f.prompter.answers = {Prompter::Answer::Yes};
        s.view->OnRecord();
        EXPECT_EQ(s.f.prompter.asked,
                  c.bAsked ? QStringList({"Discard current data?"}) : QStringList());
        ASSERT_TRUE(s.Acquiring());
        s.Run(500);
        s.view->OnRecord();
        EXPECT_EQ(s.f.doc->m_details, details);
    }
}
