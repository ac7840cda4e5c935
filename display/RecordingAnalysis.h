#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class CRecordingSession;
class CZM540Doc;
struct EcgAnalysis;
struct LiveAnalysis;
struct MeasurementScratch;

// What the window shows of its recording's waves, worked out once for everyone who shows it:
// the analysis of the document's recording, made again after every change of the document and
// at every start and stop of a session, and a running session's rate of its last 10 s, once a
// second, with the beats of a monitoring session named as they come. The measurements panel,
// the status bar's pane and the view read it; none of them measures.
class CRecordingAnalysis : public QObject {
    Q_OBJECT
  public:
    CRecordingAnalysis(const CZM540Doc& doc, const CRecordingSession& session,
                       QObject* parent = nullptr);
    ~CRecordingAnalysis() override;

    // The recording's analysis; empty (no beats, no values) for an empty document and while
    // a session runs.
    const EcgAnalysis& Analysis() const { return *m_pAnalysis; }
    // Whether it is of a recording: the document holds samples and no session runs.
    bool HoldsRecording() const { return m_bRecording; }
    // Whether a session runs, and its rate so far (none until it has three beats).
    bool IsLive() const { return m_bLive; }
    std::optional<double> LiveRate() const { return m_liveRate; }
    // A running monitoring session's last 10 s, its beats named where they lie in the ring;
    // empty (no beats) otherwise.
    const LiveAnalysis& Live() const { return *m_pLive; }

    // Analyses the document again, at once.
    void Refresh();
    // Measures a running session's last 10 s again, at once (the timer does so every second).
    void MeasureLive();

  signals:
    // The recording's analysis was made again.
    void changed();
    // A running session's rate (and a monitoring session's beats) were measured again, or the
    // session stopped.
    void liveRateChanged();

  private:
    void OnSessionStateChanged();

    const CZM540Doc& m_doc;
    const CRecordingSession& m_session;
    std::unique_ptr<EcgAnalysis> m_pAnalysis;
    std::unique_ptr<LiveAnalysis> m_pLive;
    std::unique_ptr<MeasurementScratch> m_pScratch;
    QTimer m_liveRateTimer;
    bool m_bRecording = false;
    bool m_bLive = false;
    std::optional<double> m_liveRate;
};
