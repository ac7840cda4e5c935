/*
 * Keeps one shared analysis of the document up to date. Each document update, and each start or
 * stop of a session, calls Refresh. While a session acquires, Refresh clears the analysis;
 * otherwise it analyses the whole recording. A one-second timer runs only while acquiring and
 * calls MeasureLive to measure the rate of the latest samples. The one scratch object serves both
 * the recording and the live measurement.
 */
#include "RecordingAnalysis.h"

#include "EcgAnalysis.h"
#include "RecordingSession.h"
#include "ZM540Doc.h"

CRecordingAnalysis::CRecordingAnalysis(const CZM540Doc& doc, const CRecordingSession& session,
                                       QObject* parent)
    : QObject(parent), m_doc(doc), m_session(session), m_pAnalysis(std::make_unique<EcgAnalysis>()),
      m_pLive(std::make_unique<LiveAnalysis>()),
      m_pScratch(std::make_unique<MeasurementScratch>()) {
    m_liveRateTimer.setInterval(1000);
    connect(&m_liveRateTimer, &QTimer::timeout, this, &CRecordingAnalysis::MeasureLive);
    connect(&doc, &CZM540Doc::updated, this, &CRecordingAnalysis::Refresh);
    // A start clears the document without an update, and a stop fills it.
    connect(&session, &CRecordingSession::stateChanged, this,
            &CRecordingAnalysis::OnSessionStateChanged);
    // Run once here so the state matches the document and the session as they already are.
    Refresh();
}

CRecordingAnalysis::~CRecordingAnalysis() = default;

void CRecordingAnalysis::Refresh() {
    m_bLive = m_session.IsAcquiring();
    m_bRecording = !m_bLive && m_doc.m_nSamples > 0;
    if (m_bLive)
        *m_pAnalysis = EcgAnalysis{};
    else
        AnalyseRecording(m_doc, *m_pAnalysis, *m_pScratch);
    emit changed();
}

void CRecordingAnalysis::OnSessionStateChanged() {
    if (m_session.IsAcquiring())
        m_liveRateTimer.start();
    else
        m_liveRateTimer.stop();
    // The last session's rate and live beats are dropped at every start and stop, before
    // liveRateChanged is emitted.
    m_liveRate.reset();
    *m_pLive = LiveAnalysis{};
    Refresh();
    emit liveRateChanged();
}

void CRecordingAnalysis::MeasureLive() {
    if (!m_session.IsAcquiring())
        return;
    const AcquisitionState& state = m_session.State();
    // A monitoring session's beats are named as they come; a 12-lead session shows its rate.
    if (m_doc.m_bTwelveLead) {
        m_liveRate = LiveHeartRate(m_doc, state.m_nHead, state.m_nFill, *m_pScratch);
    } else {
        AnalyseLive(m_doc, state.m_nHead, state.m_nFill, *m_pLive, *m_pScratch);
        m_liveRate = m_pLive->rateBpm;
    }
    emit liveRateChanged();
}
