#pragma once

#include "Rhythm.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QToolButton;

// The measurements panel's rhythm: the findings, one a line; the beats of each class with the
// couplets and runs and the pauses; the lowest, mean and highest heart rate; the variability of
// the intervals. Each count is a button that steps through its beats one by one, from the first
// and round again after the last, asking the window to show each (beatChosen). The first five
// runs and pauses are listed under their counts.
class CRhythmSection : public QWidget {
    Q_OBJECT
  public:
    explicit CRhythmSection(QWidget* parent = nullptr);

    // Shows `rhythm`, which stays where it is until the next call; none: dashes. Any stepping
    // starts again.
    void SetRhythm(const BeatRhythm* rhythm);

    QLabel* FindingsLabel() const { return m_pFindings; }
    QToolButton* CountButton(BeatClass c) const { return m_counts[std::size_t(c)]; }
    QToolButton* RunsButton() const { return m_pRuns; }
    QToolButton* PausesButton() const { return m_pPauses; }
    QLabel* RunsLabel() const { return m_pRunList; }
    QLabel* PausesLabel() const { return m_pPauseList; }
    QLabel* RatesLabel() const { return m_pRates; }
    QLabel* VariabilityLabel() const { return m_pVariability; }
    // Which beat the last step showed: "V 2 of 3, at 4.53 s"; empty before any.
    QLabel* StepLabel() const { return m_pStep; }

  signals:
    // The window should show the beat at `sample` of the recording.
    void beatChosen(int sample);

  private:
    // What a button steps through: a class's beats, the runs' first beats, the pauses' ends.
    enum Walk { kRunsWalk = kBeatClassCount, kPausesWalk, kWalkCount };
    void Step(int walk);
    // The samples of walk `walk`, in time order.
    std::vector<int> WalkSamples(int walk) const;
    static QString WalkName(int walk);

    const BeatRhythm* m_pRhythm = nullptr;
    int m_nWalk = -1; // the walk stepped last, -1 for none
    int m_nStep = -1;
    QLabel* m_pFindings = nullptr;
    std::array<QToolButton*, kBeatClassCount> m_counts{};
    QToolButton* m_pRuns = nullptr;
    QToolButton* m_pPauses = nullptr;
    QLabel* m_pRunList = nullptr;
    QLabel* m_pPauseList = nullptr;
    QLabel* m_pRates = nullptr;
    QLabel* m_pVariability = nullptr;
    QLabel* m_pStep = nullptr;
};
