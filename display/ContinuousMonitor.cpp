/*
 * Copies the session's rhythm lead from the document's monitoring ring into an EDF+ file, one
 * second at a time, starting at the ring position remembered in m_nRingNext. Samples collect in
 * m_second. Each full second is written together with the pending annotations, and the live
 * analysis is then measured again. Tick turns that analysis's beats into session times for the
 * alarm monitor and adds one trend entry per new second. OnLive keeps the alarms checked when
 * samples stop arriving, and a session that stops acquiring triggers Finish, which pads and writes
 * the last part-second.
 */
#include "ContinuousMonitor.h"

#include "EcgAnalysis.h"
#include "EdfExport.h"
#include "RecordingAnalysis.h"
#include "RecordingSession.h"
#include "WallClock.h"
#include "ZM540Doc.h"

#include <QDateTime>

#include <algorithm>

namespace {

// How the file notes the limits in force: "Alarm limits: 70–180 bpm".
QString LimitsText(const AlarmLimits& limits) {
    return QStringLiteral("Alarm limits: %1–%2 bpm").arg(limits.nLowBpm).arg(limits.nHighBpm);
}

} // namespace

CContinuousMonitor::CContinuousMonitor(const CZM540Doc& doc, const CRecordingSession& session,
                                       CRecordingAnalysis& analysis, QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_analysis(analysis) {
    connect(&session, &CRecordingSession::samplesArrived, this, &CContinuousMonitor::OnSamples);
    connect(&session, &CRecordingSession::stateChanged, this,
            &CContinuousMonitor::OnSessionStateChanged);
    connect(&analysis, &CRecordingAnalysis::liveRateChanged, this, &CContinuousMonitor::OnLive);
}

CContinuousMonitor::~CContinuousMonitor() {
    if (m_bActive && m_pWriter)
        m_pWriter->Close(nullptr);
}

bool CContinuousMonitor::Start(const QString& path, const AlarmSettings& settings, QString* error) {
    // Twelve-lead sessions are refused here, and OnSamples checks the same flag again on every
    // call.
    if (!m_session.IsAcquiring() || m_doc.m_bTwelveLead) {
        if (error)
            *error = QStringLiteral("Continuous monitoring needs a monitoring session.");
        return false;
    }
    const AcquisitionState& state = m_session.State();
    ContinuousEdfSignal signal;
    signal.nLead = m_doc.RhythmLead();
    // The cutoff is recorded only when the session filters in real time; otherwise 0.0 is written.
    signal.dLowPassHz = state.m_bRealTimeFilter ? m_doc.m_dCutoff : 0.0;
    EdfRecordingInfo recording;
    // The session began as many seconds ago as it has samples.
    recording.start =
        QDateTime::fromSecsSinceEpoch(WallClockNow() - state.m_nFill / kSamplesPerSecond);
    recording.caseNumber = m_doc.m_details.caseNumber;
    recording.clinician = m_doc.m_details.clinician;
    auto writer = std::make_unique<CContinuousEdfWriter>();
    if (!writer->Open(path, signal, EdfPatientOf(m_doc.m_details), recording, error))
        return false;
    // m_pWriter is replaced only after Open succeeds, so a failed Start leaves the previous writer
    // and its state untouched.
    m_pWriter = std::move(writer);

    m_path = path;
    m_failure.clear();
    m_bActive = true;
    m_alarms = CAlarmMonitor(settings);
    m_pending.clear();
    m_nTrend = 0;
    m_nSecondFill = 0;
    m_nTaken = 0;
    // From the session's first sample on (the ring holds them all for its first 50 s).
    m_nRingNext = (state.m_nHead - state.m_nFill + kMonitorCapacity) % kMonitorCapacity;
    m_nWallAtData = WallClockNow();
    Note(0.0, LimitsText(settings.limits));
    // Catches up at once on the samples already held in the ring.
    OnSamples();
    return true;
}

void CContinuousMonitor::AddEvent(const QString& text) {
    if (m_bActive && !text.trimmed().isEmpty())
        Note(ElapsedSeconds(), text.trimmed());
}

void CContinuousMonitor::SetAlarmSettings(const AlarmSettings& settings) {
    m_alarms.SetSettings(settings);
    if (m_bActive)
        Note(ElapsedSeconds(), LimitsText(settings.limits));
}

double CContinuousMonitor::ElapsedSeconds() const {
    return double(m_nTaken) / kSamplesPerSecond;
}

float CContinuousMonitor::TrendAt(int i) const {
    const int n = TrendCount();
    if (i < 0 || i >= n)
        return 0.0f;
    // For example, with m_nTrend 4000, n is 3600, so i = 0 reads slot (4000 − 3600) % 3600 = 400,
    // the oldest entry kept.
    return m_trend[std::size_t((m_nTrend - n + i) % kTrendSeconds)];
}

double CContinuousMonitor::Now() const {
    // While samples arrive their count is the clock; when they stop, the program's clock runs on.
    return ElapsedSeconds() + double(std::max<std::int64_t>(0, WallClockNow() - m_nWallAtData));
}

void CContinuousMonitor::Note(double seconds, const QString& text) {
    m_pending.push_back({seconds, -1.0, text});
}

void CContinuousMonitor::OnSamples() {
    // m_bTaking makes any call that arrives while MeasureLive is running return at once.
    if (!m_bActive || m_doc.m_bTwelveLead || m_bTaking)
        return;
    const int head = m_session.State().m_nHead;
    const int n = (head - m_nRingNext + kMonitorCapacity) % kMonitorCapacity;
    int nSeconds = 0;
    for (int i = 0; i < n; ++i) {
        m_second[std::size_t(m_nSecondFill++)] =
            m_doc.m_monitorRing[std::size_t((m_nRingNext + i) % kMonitorCapacity)];
        if (m_nSecondFill == kSamplesPerSecond) {
            // m_nTaken counts only whole seconds; the part-second still waiting in m_second is
            // tracked by m_nSecondFill.
            m_nTaken += kSamplesPerSecond;
            WriteSecond();
            m_nSecondFill = 0;
            ++nSeconds;
        }
    }
    m_nRingNext = head;
    if (n == 0)
        return;
    m_nWallAtData = WallClockNow();
    // The alarms are given the session time including the part-second received so far.
    m_alarms.DataAt(ElapsedSeconds() + double(m_nSecondFill) / kSamplesPerSecond);
    // The analysis runs only after at least one whole second has been written, and never once the
    // session has stopped.
    if (nSeconds > 0 && m_session.IsAcquiring()) {
        m_bTaking = true;
        m_analysis.MeasureLive();
        m_bTaking = false;
        Tick(nSeconds);
    }
}

void CContinuousMonitor::WriteSecond() {
    if (!m_pWriter || !m_pWriter->IsOpen() || m_pWriter->HasFailed()) {
        m_pending.clear(); // the file is gone: nothing to keep them for
        return;
    }
    QString error;
    if (m_pWriter->AppendSecond(m_second, m_pending, &error)) {
        m_pending.clear();
        return;
    }
    // Only a hard failure closes the file and stops writing; after that, the check at the top of
    // WriteSecond returns early.
    if (m_pWriter->HasFailed()) {
        m_failure = error;
        m_pWriter->Close(nullptr);
        emit writingStopped();
    }
    // Annotations it could not take (more than can wait) are dropped rather than the samples.
    m_pending.clear();
}

void CContinuousMonitor::OnLive() {
    // The analysis's own once-a-second look: while samples flow the seconds drive the ticks; it
    // matters when they stop, for the connection's alarm.
    if (m_bActive && !m_bTaking && m_session.IsAcquiring())
        Tick(0);
}

void CContinuousMonitor::Tick(int nNewSeconds) {
    const BeatRhythm& rhythm = m_analysis.Live().rhythm;
    std::array<double, kMaxBeats> beats{};
    // For example, a beat stored 300 samples before m_nRingNext gives back = 300, which places it
    // at nNext/300 − 1 seconds.
    const std::int64_t nNext = m_nTaken + m_nSecondFill; // the session sample at m_nRingNext
    for (int b = 0; b < rhythm.nBeats; ++b) {
        const int back =
            (m_nRingNext - rhythm.samples[std::size_t(b)] + kMonitorCapacity) % kMonitorCapacity;
        beats[std::size_t(b)] = double(nNext - back) / kSamplesPerSecond;
    }
    m_alarms.AddBeats(std::span<const double>(beats.data(), std::size_t(rhythm.nBeats)));
    AlarmEvents events;
    const int nEvents = m_alarms.Check(Now(), events);
    for (int i = 0; i < nEvents; ++i) {
        const AlarmEvent& e = events[std::size_t(i)];
        Note(e.seconds, e.bStarted ? AlarmText(e.condition) : AlarmEndedText(e.condition));
    }
    // Tick(0), called from OnLive, checks the alarms but adds nothing to the trend; a missing rate
    // is stored as 0.
    for (int i = 0; i < nNewSeconds; ++i)
        m_trend[std::size_t(m_nTrend++ % kTrendSeconds)] = float(m_alarms.Rate().value_or(0.0));
    if (nEvents > 0)
        emit alarmsChanged();
    emit ticked();
}

void CContinuousMonitor::OnSessionStateChanged() {
    if (m_bActive && !m_session.IsAcquiring())
        Finish();
}

void CContinuousMonitor::Finish() {
    // The samples the stop decoded, then the last part-second, its end repeated and marked.
    OnSamples();
    if (m_nSecondFill > 0) {
        // For example, an m_nSecondFill of 120 marks padding from ElapsedSeconds() + 0.4 s lasting
        // 0.6 s, and the remaining 180 slots repeat the 120th sample.
        const double padFrom = ElapsedSeconds() + double(m_nSecondFill) / kSamplesPerSecond;
        m_pending.push_back({padFrom, double(kSamplesPerSecond - m_nSecondFill) / kSamplesPerSecond,
                             QStringLiteral("Padding")});
        std::fill(m_second.begin() + m_nSecondFill, m_second.end(),
                  m_second[std::size_t(m_nSecondFill - 1)]);
        // Only the real samples are added to m_nTaken, never the padding.
        m_nTaken += m_nSecondFill;
        WriteSecond();
        m_nSecondFill = 0;
    }
    QString error;
    // An error from closing is kept only when no earlier write failure has already been recorded.
    if (m_pWriter && m_pWriter->IsOpen() && !m_pWriter->Close(&error) && m_failure.isEmpty())
        m_failure = error;
    m_bActive = false;
    // This signal is also emitted when a write failure has already emitted it.
    emit writingStopped();
}
