/*
 * Keeps one status-bar label in step with the window's analysis: both the analysis's changed and
 * liveRateChanged signals call Refresh. Refresh picks the live rate while a session runs and the
 * recording's values otherwise, and builds one line of text from the rate, its mark and the
 * species' range, with the axis added only for a 12-lead recording.
 */
#include "MeasurementPane.h"

#include "EcgAnalysis.h"
#include "RecordingAnalysis.h"
#include "ZM540Doc.h"

CMeasurementPane::CMeasurementPane(const CZM540Doc& doc, const CRecordingAnalysis& analysis,
                                   QWidget* parent)
    : QLabel(parent), m_doc(doc), m_analysis(analysis) {
    setContentsMargins(2, 0, 2, 0);
    // Both signals lead to the same Refresh, so a live rate change also redraws the range text.
    connect(&analysis, &CRecordingAnalysis::changed, this, &CMeasurementPane::Refresh);
    connect(&analysis, &CRecordingAnalysis::liveRateChanged, this, &CMeasurementPane::Refresh);
    // Fills the label at once rather than waiting for the first signal.
    Refresh();
}

void CMeasurementPane::Refresh() {
    // A running session shows the rate of its last 10 s; a recording its rate and axis; an
    // empty window nothing.
    const bool bLive = m_analysis.IsLive();
    if (!bLive && !m_analysis.HoldsRecording()) {
        clear();
        return;
    }
    const Species species = m_doc.m_details.species;
    // The live rate is judged as a recording's is: on the value shown.
    EcgValues live;
    // Only the rate is filled in, and only the heart-rate flag is read from the judgement it
    // gives.
    live.rateBpm = m_analysis.LiveRate();
    const EcgAnalysis& a = m_analysis.Analysis();
    const std::optional<double> rate = bLive ? live.rateBpm : a.values.rateBpm;
    const QString mark =
        bLive ? FlagMark(JudgeValues(live, species, m_doc.m_details.weightKg), Measure::HeartRate)
              : FlagMark(a.judgement, Measure::HeartRate);

    // An empty range leaves the text as it is; text "T" with range "R" becomes "T (R)".
    const auto withRange = [](QString text, const QString& range) {
        return range.isEmpty() ? text : text + QStringLiteral(" (%1)").arg(range);
    };
    QString rateText = RateText(rate);
    if (!mark.isEmpty())
        rateText += QLatin1Char(' ') + mark;
    QString text = QStringLiteral("Heart rate: ") + withRange(rateText, RateRangeText(species));
    // While live, the axis is left out even for a 12-lead document.
    if (m_doc.m_bTwelveLead && !bLive)
        text += QStringLiteral("   Axis: ") +
                withRange(AxisText(a.values.axisDeg), AxisRangeText(species));
    setText(text);
}
