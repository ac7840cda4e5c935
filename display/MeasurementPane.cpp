#include "MeasurementPane.h"

#include "Measurements.h"
#include "RecordingSession.h"
#include "ZM540Doc.h"

CMeasurementPane::CMeasurementPane(const CZM540Doc& doc, const CRecordingSession& session,
                                   QWidget* parent)
    : QLabel(parent), m_doc(doc), m_session(session),
      m_pScratch(std::make_unique<MeasurementScratch>()) {
    setContentsMargins(2, 0, 2, 0);
    m_liveRateTimer.setInterval(1000);
    connect(&m_liveRateTimer, &QTimer::timeout, this, &CMeasurementPane::Refresh);
    connect(&doc, &CZM540Doc::updated, this, &CMeasurementPane::Refresh);
    connect(&session, &CRecordingSession::stateChanged, this,
            &CMeasurementPane::OnSessionStateChanged);
}

CMeasurementPane::~CMeasurementPane() = default;

void CMeasurementPane::OnSessionStateChanged() {
    const bool bAcquiring = m_session.IsAcquiring();
    if (bAcquiring == m_bWasAcquiring)
        return;
    m_bWasAcquiring = bAcquiring;
    if (bAcquiring)
        m_liveRateTimer.start();
    else
        m_liveRateTimer.stop();
    Refresh();
}

void CMeasurementPane::Refresh() {
    // A running session shows the rate of its last 10 s; a recording its rate and axis; an
    // empty window nothing.
    const bool bLive = m_session.IsAcquiring();
    if (!bLive && m_doc.m_nSamples == 0) {
        clear();
        return;
    }
    EcgMeasurements m;
    if (bLive) {
        const AcquisitionState& state = m_session.State();
        m.rateBpm = LiveHeartRate(m_doc, state.m_nHead, state.m_nFill, *m_pScratch);
    } else {
        m = MeasureRecording(m_doc, *m_pScratch);
    }
    const Species species = m_doc.m_details.species;
    const auto withRange = [](QString text, const QString& range) {
        return range.isEmpty() ? text : text + QStringLiteral(" (%1)").arg(range);
    };
    QString text =
        QStringLiteral("Heart rate: ") + withRange(RateText(m.rateBpm), RateRangeText(species));
    if (m_doc.m_bTwelveLead && !bLive)
        text +=
            QStringLiteral("   Axis: ") + withRange(AxisText(m.axisDeg), AxisRangeText(species));
    setText(text);
}
