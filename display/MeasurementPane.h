#pragma once

#include <QLabel>
#include <QTimer>

#include <memory>

class CRecordingSession;
class CZM540Doc;
struct MeasurementScratch;

// The status bar's heart rate and axis: a recording's rate and (12-lead) axis with the species'
// resting ranges, a running session's rate of its last 10 s once a second, nothing for an empty
// window. It follows the document's updates and the session's starts and stops by itself.
class CMeasurementPane : public QLabel {
    Q_OBJECT
  public:
    CMeasurementPane(const CZM540Doc& doc, const CRecordingSession& session,
                     QWidget* parent = nullptr);
    ~CMeasurementPane() override;

    // Measures again and shows the result.
    void Refresh();

  private:
    void OnSessionStateChanged();

    const CZM540Doc& m_doc;
    const CRecordingSession& m_session;
    std::unique_ptr<MeasurementScratch> m_pScratch;
    QTimer m_liveRateTimer;
    bool m_bWasAcquiring = false;
};
