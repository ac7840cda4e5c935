#pragma once

#include "Alarms.h"
#include "ContinuousEdf.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CRecordingAnalysis;
class CRecordingSession;
class CZM540Doc;

// Continuous monitoring: a running monitoring session's every sample written to an EDF+ file
// a second at a time, its alarms worked out once a second from the beats the live analysis
// names, and its heart-rate trend kept. The session and its 40-s recording go on exactly as
// without it; a file that can no longer be written stops the writing, never the monitoring.
// Time is the session's: the samples received, 300 a second, and the program's clock while
// none arrive.
class CContinuousMonitor : public QObject {
    Q_OBJECT
  public:
    // The live analysis is asked to look again after every second of samples, so that the
    // alarms keep the session's time however fast the samples come.
    CContinuousMonitor(const CZM540Doc& doc, const CRecordingSession& session,
                       CRecordingAnalysis& analysis, QObject* parent = nullptr);
    ~CContinuousMonitor() override;

    // Starts with the running monitoring session: creates `path` (never replacing a file) and
    // writes from the session's first sample on. False, with the reason, when no monitoring
    // session runs or the file cannot be made.
    bool Start(const QString& path, const AlarmSettings& settings, QString* error);
    bool IsActive() const { return m_bActive; }
    // The file being written (or last written).
    const QString& Path() const { return m_path; }

    // An event typed by the nurse ("atropine 0.02 mg/kg"), kept in the file at this moment.
    void AddEvent(const QString& text);
    // New alarm limits; the file notes them from this moment.
    void SetAlarmSettings(const AlarmSettings& settings);
    const CAlarmMonitor& Alarms() const { return m_alarms; }

    // Seconds of the session so far.
    double ElapsedSeconds() const;
    // Seconds written to the file.
    std::int64_t SecondsWritten() const { return m_pWriter ? m_pWriter->Records() : 0; }
    // Why the file stopped being written; empty while it is written.
    const QString& WriteFailure() const { return m_failure; }

    // The averaged heart rate once a second (0 where there was none), the newest last: up to
    // the last hour.
    static constexpr int kTrendSeconds = 3600;
    int TrendCount() const { return std::min(m_nTrend, kTrendSeconds); }
    float TrendAt(int i) const; // 0 the oldest kept

  signals:
    // Alarms began or ended (Alarms() tells which hold).
    void alarmsChanged();
    // A second was analysed: the rate, the trend and the elapsed time moved on.
    void ticked();
    // The file could not be written any more (WriteFailure() says why), or it was finished.
    void writingStopped();

  private:
    void OnSamples();
    void OnLive();
    // Hands the live analysis's beats to the alarms and checks them; `nNewSeconds` seconds of
    // samples came since the last tick.
    void Tick(int nNewSeconds);
    void OnSessionStateChanged();
    void WriteSecond();
    void Finish();
    void Note(double seconds, const QString& text);
    double Now() const;

    const CZM540Doc& m_doc;
    const CRecordingSession& m_session;
    CRecordingAnalysis& m_analysis;
    std::unique_ptr<CContinuousEdfWriter> m_pWriter;
    CAlarmMonitor m_alarms;
    bool m_bActive = false;
    QString m_path;
    QString m_failure;

    // Where the next sample lies in the monitoring ring, and how many were taken.
    int m_nRingNext = 0;
    std::int64_t m_nTaken = 0;
    std::array<std::int8_t, kSamplesPerSecond> m_second{};
    int m_nSecondFill = 0;
    // The program's clock when samples last arrived.
    std::int64_t m_nWallAtData = 0;
    bool m_bTaking = false; // within OnSamples
    // Annotations for the next second written.
    std::vector<EdfAnnotation> m_pending;

    std::array<float, kTrendSeconds> m_trend{};
    int m_nTrend = 0;
};
