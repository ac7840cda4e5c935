#include "MeasurementBlock.h"

#include "EcgAnalysis.h"
#include "Judgement.h"
#include "RhythmText.h"

#include <QFont>
#include <QStringList>

#include <algorithm>

namespace {

// The block's places in millimetres from the page's origin.
constexpr int kLeftMm = 15;       // the grid's left edge
constexpr int kTopMm = 171;       // the first row starts 1 mm below the grid's bottom
constexpr int kRowMm = 3;         // from one row to the next
constexpr int kColumnMm = 65;     // from one column of values to the next
constexpr int kValueRightMm = 29; // values end here, from their column's left
constexpr int kMarkMm = 31;       // the flag mark
constexpr int kRangeMm = 34;      // the range
constexpr int kValueRows = 4;
constexpr int kNotesRightMm = 170; // formula and criteria end here
constexpr int kClinicianMm = 175;  // where "Interpretation:" and "Signed:" start
constexpr int kRuleGapMm = 1;      // between a label and its ruled line
constexpr int kRows = 8;
constexpr int kInterpretationRow = 5;
constexpr int kSignedRow = 7;
constexpr int kCountsRow = 4;  // the beat counts, on the right above "Interpretation:"
constexpr int kRhythmRows = 2; // the most the rhythm's findings take of the notes' rows

int X(const PageGeometry& g, int mm) {
    return int(mm * g.u.dUnitsPerCmX / 10);
}

int Y(const PageGeometry& g, int mm) {
    return int(mm * g.u.dUnitsPerCmY / 10);
}

// The line a row's texts stand on (their bottom), rows from 0.
int RowY(const PageGeometry& g, int row) {
    return Y(g, kTopMm + kRowMm * (row + 1));
}

// `pieces` one after the other with `joiner` between them, in lines no wider than `width`; a
// piece wider than that has a line of its own.
QStringList Joined(Canvas& dc, const QStringList& pieces, const QString& joiner, int width) {
    QStringList lines;
    for (const QString& piece : pieces) {
        if (!lines.isEmpty() && dc.TextWidth(lines.back() + joiner + piece) <= width)
            lines.back() += joiner + piece;
        else
            lines << piece;
    }
    return lines;
}

bool Fits(Canvas& dc, const QStringList& lines, int width, int nRows) {
    return lines.size() <= nRows && std::all_of(lines.begin(), lines.end(), [&](const QString& l) {
               return dc.TextWidth(l) <= width;
           });
}

// `texts` in at most `nRows` lines no wider than `width`: each on a line of its own where they
// fit so, else with "; " between them, whole where they fit so, else broken at spaces. What
// still does not fit ends in "…" on the last row.
QStringList Lines(Canvas& dc, const QStringList& texts, int width, int nRows) {
    if (Fits(dc, texts, width, nRows))
        return texts;
    const QString separator = QStringLiteral("; ");
    QStringList lines = Joined(dc, texts, separator, width);
    if (!Fits(dc, lines, width, nRows))
        lines = Joined(dc, texts.join(separator).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                       QStringLiteral(" "), width);
    if (lines.size() > nRows) {
        lines.resize(std::max(nRows, 1));
        QString& last = lines.back();
        while (last.contains(QLatin1Char(' ')) && dc.TextWidth(last + QStringLiteral(" …")) > width)
            last.truncate(last.lastIndexOf(QLatin1Char(' ')));
        last += QStringLiteral(" …");
    }
    return lines;
}

} // namespace

bool HasMeasurements(const EcgAnalysis& analysis) {
    return std::any_of(kMeasures.begin(), kMeasures.end(), [&](const MeasureInfo& info) {
        return ValueOf(analysis.values, analysis.judgement, info.measure).has_value();
    });
}

void DrawMeasurementBlock(Canvas& dc, const PageGeometry& g, const EcgAnalysis& analysis,
                          Species species, std::optional<double> weightKg, ColourRef colour,
                          const CanvasPen& rule) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, g.u.nBlockHeight));
    dc.SelectFont(font);
    dc.SetTextColour(colour);
    dc.SetBkMode(true);

    // The values, down each column in the order of the measures.
    bool bEdited = false;
    for (std::size_t i = 0; i < kMeasures.size(); ++i) {
        const Measure m = kMeasures[i].measure;
        const int x = X(g, kLeftMm + int(i) / kValueRows * kColumnMm);
        const int y = RowY(g, int(i) % kValueRows);
        const int xValue = x + X(g, kValueRightMm);
        dc.SetTextAlign(AlignLeft | AlignBottom);
        dc.TextOut(x, y, QString::fromUtf8(kMeasures[i].name));
        if (IsEdited(analysis, m)) {
            dc.TextOut(xValue, y, QStringLiteral("*"));
            bEdited = true;
        }
        if (const QString mark = FlagMark(analysis.judgement, m); !mark.isEmpty())
            dc.TextOut(x + X(g, kMarkMm), y, mark);
        if (const QString range = RangeText(m, species, weightKg); !range.isEmpty())
            dc.TextOut(x + X(g, kRangeMm), y, QStringLiteral("(%1)").arg(range));
        dc.SetTextAlign(AlignRight | AlignBottom);
        dc.TextOut(xValue, y, ValueText(m, ValueOf(analysis.values, analysis.judgement, m)));
    }
    // The last column's free rows: whose amplitudes, and what the star means.
    const int xNotes = X(g, kLeftMm + 3 * kColumnMm);
    dc.SetTextAlign(AlignLeft | AlignBottom);
    dc.TextOut(xNotes, RowY(g, 2),
               QStringLiteral("Amplitudes in lead %1")
                   .arg(QLatin1String(
                       kLeadNames[std::size_t(SafeLimbLead(analysis.values.nJudgedLead))])));
    if (bEdited)
        dc.TextOut(xNotes, RowY(g, 3), QStringLiteral("* corrected by hand"));

    // Below the values on the left: the rhythm's findings, the QTc's formula, then the criteria
    // met.
    const BeatRhythm& rhythm = analysis.rhythm;
    const int notesWidth = X(g, kNotesRightMm) - X(g, kLeftMm);
    QStringList notes;
    if (rhythm.nBeats > 0 && !rhythm.findings.isEmpty())
        notes << Lines(dc, {QStringLiteral("Rhythm: ") + RhythmLabel(rhythm)}, notesWidth,
                       kRhythmRows);
    if (!analysis.judgement.qtcFormula.isEmpty())
        notes << analysis.judgement.qtcFormula;
    const int nCriteriaRows = kRows - kValueRows - int(notes.size());
    notes << Lines(dc, analysis.judgement.criteria, notesWidth, nCriteriaRows);
    for (int i = 0; i < int(notes.size()); ++i)
        dc.TextOut(X(g, kLeftMm), RowY(g, kValueRows + i), notes[i]);

    // On the right, the beats of each class, the couplets and runs and the pauses, then the
    // clinician's lines.
    const int xLabel = X(g, kClinicianMm);
    if (rhythm.nBeats > 0) {
        const QStringList counts{
            QStringLiteral("Beats: ") + RhythmCountsText(rhythm),
            QStringLiteral("Couplets and runs: %1").arg(std::max(rhythm.nRuns, 0)),
            QStringLiteral("Pauses: %1").arg(std::max(rhythm.nPauses, 0))};
        const QStringList line = Lines(dc, counts, g.grid.right - xLabel, 1);
        dc.TextOut(xLabel, RowY(g, kCountsRow), line.front());
    }
    dc.SelectPen(rule);
    for (const auto& [label, row] :
         {std::pair{"Interpretation:", kInterpretationRow}, std::pair{"Signed:", kSignedRow}}) {
        const QString text = QLatin1String(label);
        const int y = RowY(g, row);
        dc.TextOut(xLabel, y, text);
        dc.MoveTo(xLabel + dc.TextWidth(text) + X(g, kRuleGapMm), y);
        dc.LineTo(g.grid.right, y);
    }
}
