#pragma once

#include "BoundaryCorrections.h"
#include "Judgement.h"

#include <QWidget>

#include <array>
#include <optional>

class CBeatView;
class CRecordingAnalysis;
class CRhythmSection;
class CZM540Doc;
class QLabel;
class QPushButton;
class QScrollArea;

// The measurements panel beside the ECG: the judged lead's representative beat with the wave
// boundaries the values are measured by, and every value with its unit, the species' range and
// a mark ("↑", "↓") where it lies outside; the QTc with its formula and the criteria met; the
// rhythm, whose counts step through their beats in the view (beatChosen).
// Values measured from a boundary the user moved, or changed by one, carry "✎". Moving a
// boundary on the beat gives the document its corrections, and Reset takes them away. The
// panel shows the window's analysis and follows it; it never analyses the recording itself.
class CMeasurementPanel : public QWidget {
    Q_OBJECT
  public:
    CMeasurementPanel(CZM540Doc& doc, const CRecordingAnalysis& analysis,
                      QWidget* parent = nullptr);

    // Shows what the analysis holds now.
    void Refresh();

    CBeatView* BeatView() const { return m_pBeat; }
    QPushButton* ResetButton() const { return m_pReset; }
    // A measure's value (with its marks) and its range as shown.
    QLabel* ValueLabel(Measure m) const { return m_values[std::size_t(m)]; }
    QLabel* RangeLabel(Measure m) const { return m_ranges[std::size_t(m)]; }
    QLabel* SpeciesLabel() const { return m_pSpecies; }
    QLabel* FormulaLabel() const { return m_pFormula; }
    QLabel* CriteriaLabel() const { return m_pCriteria; }
    CRhythmSection* RhythmSection() const { return m_pRhythm; }

  signals:
    // The view should show the beat at `sample` of the recording.
    void beatChosen(int sample);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FitBeatAndValues();
    void OnBoundaryMoved(WaveBoundary which, std::optional<double> fromFiducial);
    void OnReset();

    CZM540Doc& m_doc;
    const CRecordingAnalysis& m_analysis;
    CBeatView* m_pBeat = nullptr;
    QPushButton* m_pReset = nullptr;
    QLabel* m_pSpecies = nullptr;
    QWidget* m_pTable = nullptr;
    QScrollArea* m_pScroll = nullptr;
    std::array<QLabel*, kMeasureCount> m_values{};
    std::array<QLabel*, kMeasureCount> m_ranges{};
    QLabel* m_pFormula = nullptr;
    QLabel* m_pCriteria = nullptr;
    CRhythmSection* m_pRhythm = nullptr;
};
