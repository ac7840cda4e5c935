/*
 * Builds the measurements panel and keeps it in step with the analysis: the constructor lays out
 * the beat view, a species row with Reset, and a grid of value, range and formula labels inside a
 * scroll area, then calls Refresh on every changed signal. Refresh fills every label from the
 * analysis and the document's details, then FitBeatAndValues shares the height between beat and
 * values. The panel writes back only corrections, through OnBoundaryMoved and OnReset. Its labels
 * change only when the analysis emits changed.
 */
#include "MeasurementPanel.h"

#include "BeatView.h"
#include "EcgAnalysis.h"
#include "RecordingAnalysis.h"
#include "RhythmSection.h"
#include "ZM540Doc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The moved boundaries a value is measured from, by name; empty when none.
QStringList MovedBoundariesOf(Measure m, const std::array<bool, kWaveBoundaryCount>& edited) {
    // A boundary counts when it was edited and its bit is set in the measure's BoundariesOf mask.
    QStringList moved;
    for (int i = 0; i < kWaveBoundaryCount; ++i)
        if (edited[std::size_t(i)] && (BoundariesOf(m) & BoundaryBit(WaveBoundary(i))))
            moved << BoundaryName(WaveBoundary(i));
    return moved;
}

// A value outside its range reads in colour and in bold, besides its mark.
const QColor kHighColour(176, 0, 32);
const QColor kLowColour(0, 64, 176);

// Starts from the label's own font, so the heading keeps the application's size and only turns
// bold.
QLabel* Heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

CMeasurementPanel::CMeasurementPanel(CZM540Doc& doc, const CRecordingAnalysis& analysis,
                                     QWidget* parent)
    : QWidget(parent), m_doc(doc), m_analysis(analysis) {
    m_pBeat = new CBeatView;
    connect(m_pBeat, &CBeatView::boundaryMoved, this, &CMeasurementPanel::OnBoundaryMoved);

    m_pSpecies = new QLabel;
    m_pSpecies->setWordWrap(true);
    m_pReset = new QPushButton(QStringLiteral("Reset"));
    m_pReset->setToolTip(QStringLiteral("Put every boundary back where it was found"));
    connect(m_pReset, &QPushButton::clicked, this, &CMeasurementPanel::OnReset);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pSpecies, 1);
    row->addWidget(m_pReset);

    // The values: rate, RR and axis; the intervals and the QTc with its formula; the judged
    // lead's amplitudes; then the criteria met and the rhythm.
    m_pTable = new QWidget;
    auto* grid = new QGridLayout(m_pTable);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    int r = 0;
    // Each gap uses up a grid row of half a text line's height, so the widgets after it start one
    // row lower.
    auto gap = [&] { grid->setRowMinimumHeight(r++, fontMetrics().height() / 2); };
    for (const MeasureInfo& info : kMeasures) {
        // Opens a group before the P-wave durations and the amplitudes, as they come in kMeasures.
        if (info.measure == Measure::PDuration || info.measure == Measure::PAmplitude)
            gap();
        // The arrays are indexed by the Measure value, not by the measure's place in kMeasures,
        // which is how Refresh and the label getters find them.
        const std::size_t i = std::size_t(info.measure);
        m_values[i] = new QLabel;
        m_ranges[i] = new QLabel;
        m_ranges[i]->setWordWrap(true);
        grid->addWidget(new QLabel(QString::fromUtf8(info.name)), r, 0);
        grid->addWidget(m_values[i], r, 1);
        grid->addWidget(m_ranges[i], r++, 2);
        // The formula gets its own row under the QTc, across all three columns.
        if (info.measure == Measure::Qtc) {
            m_pFormula = new QLabel;
            m_pFormula->setWordWrap(true);
            grid->addWidget(m_pFormula, r++, 0, 1, 3);
        }
    }
    gap();
    grid->addWidget(Heading(QStringLiteral("Criteria")), r++, 0, 1, 3);
    m_pCriteria = new QLabel;
    m_pCriteria->setWordWrap(true);
    grid->addWidget(m_pCriteria, r++, 0, 1, 3);
    gap();
    m_pRhythm = new CRhythmSection;
    connect(m_pRhythm, &CRhythmSection::beatChosen, this, &CMeasurementPanel::beatChosen);
    grid->addWidget(m_pRhythm, r++, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    // Stretching the row after the last one sends spare height below the content instead of
    // spreading the rows apart.
    grid->setRowStretch(r, 1);
    // Room for the widest value and range from the start, so that the panel keeps its width
    // as values come and go; only a range "from to" wraps, at its words.
    QFont bold = font();
    bold.setBold(true);
    int nValueWidth = 0;
    // Measured in bold because Refresh makes flagged values bold, and those are the widest.
    for (const char* widest : {"000 bpm ↑", "0000 ms", "−000° ↑", "000 ms ↑ ✎", "−0.00 mV ↓ ✎"})
        nValueWidth =
            std::max(nValueWidth, QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(widest)));
    grid->setColumnMinimumWidth(1, nValueWidth);
    int nRangeWidth = 0;
    for (const MeasureInfo& info : kMeasures)
        for (const SpeciesName& species : kSpeciesNames)
            for (const std::optional<double> weightKg : {std::optional<double>(), {1.0}}) {
                const QString range = RangeText(info.measure, species.species, weightKg);
                // Ranges containing " to " can wrap at their words, so only the ranges that cannot
                // wrap set the column's width.
                if (!range.contains(QStringLiteral(" to ")))
                    nRangeWidth = std::max(nRangeWidth, fontMetrics().horizontalAdvance(range));
            }
    grid->setColumnMinimumWidth(2, nRangeWidth);

    m_pScroll = new QScrollArea;
    m_pScroll->setFrameShape(QFrame::NoFrame);
    // Horizontal scrolling is off; FitBeatAndValues makes the scroll area wide enough for the
    // table's minimum instead.
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setWidget(m_pTable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Beat and values both stretch; FitBeatAndValues then caps the beat's height.
    layout->addWidget(m_pBeat, 1);
    layout->addLayout(row);
    layout->addWidget(m_pScroll, 1);

    // Only changed is followed, so the live rate does not refresh this panel.
    connect(&analysis, &CRecordingAnalysis::changed, this, &CMeasurementPanel::Refresh);
    Refresh();
}

void CMeasurementPanel::Refresh() {
    const EcgAnalysis& a = m_analysis.Analysis();
    const bool bRecording = m_analysis.HoldsRecording();
    const RecordingDetails& details = m_doc.m_details;

    // The judged lead: lead II of a 12-lead recording, the one lead of a monitoring one.
    const EcgDelineation& d = a.delineation;
    // A monitoring recording is read from its only lead, 0, while the beat's name still comes from
    // the judged lead.
    const int nLead = a.values.bTwelveLead ? SafeLimbLead(a.values.nJudgedLead) : 0;
    const QString leadName =
        QString::fromLatin1(kLeadNames[std::size_t(SafeLimbLead(a.values.nJudgedLead))]);
    // No beat is shown without a recording, or when the lead lies beyond the delineation's leads.
    m_pBeat->SetBeat(bRecording && nLead < d.nLeads ? &d.leads[std::size_t(nLead)].beat : nullptr,
                     leadName, a.bounds, d.global, a.edited);
    // Reset is offered only when there are corrections to remove.
    m_pReset->setEnabled(bRecording && !m_doc.m_corrections.IsEmpty());

    QString species = QString::fromLatin1(kSpeciesNames[std::size_t(details.species)].name);
    // The weight is added only after a species name.
    if (species.isEmpty())
        species = QStringLiteral("not entered");
    else if (details.weightKg)
        species += QStringLiteral(", %1 kg").arg(*details.weightKg);
    m_pSpecies->setText(QStringLiteral("Species: ") + species);

    // Values the user's boundaries gave: those measured from a moved boundary, and those
    // that differ from the values found (an amplitude whose baseline moved).
    QStringList allMoved;
    for (int i = 0; i < kWaveBoundaryCount; ++i)
        if (a.edited[std::size_t(i)])
            allMoved << BoundaryName(WaveBoundary(i));
    // Nothing counts as edited without a recording, even if flags remain set.
    const bool bEdited = bRecording && !allMoved.isEmpty();

    for (const MeasureInfo& info : kMeasures) {
        const Measure m = info.measure;
        QLabel* value = m_values[std::size_t(m)];
        const Flag* flag = bRecording ? FlagOf(a.judgement, m) : nullptr;
        const std::optional<double> measured = ValueOf(a.values, a.judgement, m);
        // Without a recording every value reads "—" and carries no flag.
        QString text = bRecording ? ValueText(m, measured) : QStringLiteral("—");
        const QStringList moved =
            bEdited && measured ? MovedBoundariesOf(m, a.edited) : QStringList();
        // The formatted texts are compared, so a change too small to show in the value's digits
        // earns no mark.
        const bool bChanged = bEdited && measured &&
                              text != ValueText(m, ValueOf(a.foundValues, a.foundJudgement, m));
        QStringList tips;
        if (m == Measure::Qtc && bRecording && !a.judgement.qtcFormula.isEmpty())
            tips << a.judgement.qtcFormula;
        if (flag) {
            text += QLatin1Char(' ') + FlagMark(flag->state);
            tips << (flag->state == FlagState::High ? QStringLiteral("Above the range")
                                                    : QStringLiteral("Below the range"));
        }
        // A value measured from its own moved boundary names only those boundaries; one merely
        // changed by them names every moved boundary.
        if (!moved.isEmpty())
            tips << QStringLiteral("Edited: measured from a boundary you moved (%1)")
                        .arg(moved.join(QStringLiteral(", ")));
        else if (bChanged)
            tips << QStringLiteral("Edited: changed with the boundaries you moved (%1)")
                        .arg(allMoved.join(QStringLiteral(", ")));
        if (!moved.isEmpty() || bChanged)
            text += QStringLiteral(" ✎");
        value->setText(text);
        value->setToolTip(tips.join(QLatin1Char('\n')));
        // Font and palette are rebuilt from the panel's own each time, so bold and colour go away
        // when the flag does.
        QFont font = this->font();
        font.setBold(flag != nullptr);
        value->setFont(font);
        QPalette colours = palette();
        if (flag)
            colours.setColor(QPalette::WindowText,
                             flag->state == FlagState::High ? kHighColour : kLowColour);
        value->setPalette(colours);
        m_ranges[std::size_t(m)]->setText(RangeText(m, details.species, details.weightKg));
    }

    m_pFormula->setText(bRecording ? a.judgement.qtcFormula : QString());
    // Hidden when empty, so a missing formula leaves no blank row.
    m_pFormula->setVisible(!m_pFormula->text().isEmpty());
    if (!bRecording)
        m_pCriteria->setText(QStringLiteral("—"));
    else if (a.judgement.criteria.isEmpty())
        m_pCriteria->setText(QStringLiteral("None met"));
    else
        m_pCriteria->setText(QStringLiteral("• ") +
                             a.judgement.criteria.join(QStringLiteral("\n• ")));
    m_pRhythm->SetRhythm(bRecording ? &a.rhythm : nullptr);
    // Value texts change their widths and wrapping, so the share of height is worked out again.
    FitBeatAndValues();
}

void CMeasurementPanel::FitBeatAndValues() {
    // The values are never cut at the side, and they come first: the beat takes the height
    // they leave, down to its least, below which the values scroll.
    const int scrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    // The scroll area is kept at least as wide as the table needs, plus the scroll bar and 4
    // pixels, so values are never cut at the side.
    m_pScroll->setMinimumWidth(m_pTable->minimumSizeHint().width() + scrollBar + 4);
    const QMargins margins = layout()->contentsMargins();
    // The width the table gets inside the scroll area, leaving room for its vertical scroll bar.
    const int width = this->width() - margins.left() - margins.right() - scrollBar;
    // Wrapping labels make the table's height depend on its width, when the layout reports that.
    const int values = m_pTable->hasHeightForWidth() ? m_pTable->heightForWidth(width)
                                                     : m_pTable->sizeHint().height();
    // Height left for the beat: for example 600 high, margins 4 and 4, spacing 6 twice, Reset row
    // 30 and values 300 leave 600 − 8 − 12 − 30 − 300 = 250.
    const int left = height() - margins.top() - margins.bottom() - 2 * layout()->spacing() -
                     m_pReset->sizeHint().height() - values;
    // The beat never shrinks below its minimum; any height the values then lack is scrolled.
    m_pBeat->setMaximumHeight(std::max(left, m_pBeat->minimumSizeHint().height()));
}

void CMeasurementPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitBeatAndValues();
}

void CMeasurementPanel::OnBoundaryMoved(WaveBoundary which, std::optional<double> fromFiducial) {
    // Moves on a beat are ignored when no recording is held.
    if (!m_analysis.HoldsRecording())
        return;
    // MoveBoundary works out the new corrections from the analysis in hand and the document's
    // current ones.
    m_doc.SetCorrections(
        MoveBoundary(m_analysis.Analysis(), m_doc.m_corrections, which, fromFiducial));
}

void CMeasurementPanel::OnReset() {
    // Empty corrections put every boundary back.
    m_doc.SetCorrections(BoundaryCorrections{});
}
