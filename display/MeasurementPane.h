#pragma once

#include <QLabel>

class CRecordingAnalysis;
class CZM540Doc;

// The status bar's heart rate and axis: a recording's rate and (12-lead) axis with the species'
// resting ranges, a running session's rate of its last 10 s once a second, nothing for an empty
// window. A rate outside the species' range carries the mark "↑" or "↓". It shows what the
// window's analysis holds and follows it by itself.
class CMeasurementPane : public QLabel {
    Q_OBJECT
  public:
    CMeasurementPane(const CZM540Doc& doc, const CRecordingAnalysis& analysis,
                     QWidget* parent = nullptr);

    // Shows what the analysis holds now.
    void Refresh();

  private:
    const CZM540Doc& m_doc;
    const CRecordingAnalysis& m_analysis;
};
