#pragma once

#include "Alarms.h"

#include <QTimer>
#include <QWidget>

#include <array>

class CAlarmSound;
class CContinuousMonitor;
class CTrendView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The panel of a continuous monitoring run: the heart rate large, the alarm limits in force
// (changed here), the time monitored, the rate's trend, a banner of the active alarms flashing
// in their priority's colour at its rate, the sound's state, the file written or why it is not,
// and a line for the nurse's events. It shows the monitor's state and hands it what is typed;
// it never works anything out of the samples itself.
class CMonitoringPanel : public QWidget {
    Q_OBJECT
  public:
    CMonitoringPanel(CContinuousMonitor& monitor, CAlarmSound& sound, QWidget* parent = nullptr);

    // A run began with `limits` in force; the panel follows it until End.
    void Begin(const AlarmLimits& limits);
    void End();

    // The line for an event, opened with the focus in it; Enter notes what was typed.
    void OpenEventLine();
    // The sound paused for two minutes.
    void PauseAudio();
    // Shows what the monitor holds now (once a second, and when the alarms change).
    void Refresh();

    QLabel* RateLabel() const { return m_pRate; }
    QSpinBox* LowBox() const { return m_pLow; }
    QSpinBox* HighBox() const { return m_pHigh; }
    QLabel* ElapsedLabel() const { return m_pElapsed; }
    QComboBox* TrendChooser() const { return m_pTrendChooser; }
    CTrendView* TrendView() const { return m_pTrend; }
    // The banner line of a condition (hidden while it does not hold) and of a failed file.
    QLabel* AlarmLabel(AlarmCondition c) const { return m_alarms[std::size_t(c)]; }
    QLabel* WriteFailureLabel() const { return m_pFailure; }
    QPushButton* AcknowledgeButton() const { return m_pAcknowledge; }
    // The visible banner lines, top first.
    QStringList BannerTexts() const;
    QLabel* AudioLabel() const { return m_pAudio; }
    QLabel* FileLabel() const { return m_pFile; }
    QLineEdit* EventLine() const { return m_pEvent; }
    QLabel* EventNoteLabel() const { return m_pEventNote; }

    // "1:02:03"
    static QString ElapsedText(double seconds);

  signals:
    // The nurse chose new limits; the monitor has them already.
    void limitsChanged(const AlarmLimits& limits);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnLimitsEdited();
    void OnEventEntered();
    void OnAlarmsChanged();
    void OnWritingStopped();
    void Flash(AlarmPriority priority);
    void ShowBanner();
    void UpdateSound();
    void UpdateAudioText();

    CContinuousMonitor& m_monitor;
    CAlarmSound& m_sound;
    bool m_bRunning = false;
    QLabel* m_pRate = nullptr;
    QSpinBox* m_pLow = nullptr;
    QSpinBox* m_pHigh = nullptr;
    QLabel* m_pElapsed = nullptr;
    QComboBox* m_pTrendChooser = nullptr;
    CTrendView* m_pTrend = nullptr;
    std::array<QLabel*, kAlarmConditionCount> m_alarms{};
    QLabel* m_pFailure = nullptr;
    QPushButton* m_pAcknowledge = nullptr;
    bool m_bFailureShown = false; // a failed file not yet acknowledged
    QLabel* m_pAudio = nullptr;
    QLabel* m_pFile = nullptr;
    QLineEdit* m_pEvent = nullptr;
    QLabel* m_pEventNote = nullptr;
    // Each priority's light: on and off at its flashing rate.
    QTimer m_highFlash, m_mediumFlash;
    bool m_bHighOn = true, m_bMediumOn = true;
    QTimer m_clock; // the pause's countdown, once a second
};
