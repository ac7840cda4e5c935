#pragma once

#include "Alarms.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class QAudioSink;
class CAlarmToneSource;

// The alarms heard: the burst of the highest priority active, generated as it plays, and a
// pause of the sound for two minutes at the nurse's word. Where the machine has no sound
// device, or the device fails, the program goes on silent and says so (HasDevice).
class CAlarmSound : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPauseSeconds = 120;

    explicit CAlarmSound(QObject* parent = nullptr);
    ~CAlarmSound() override;

    // Finds the sound device, the first time only: at the first monitoring run rather than at
    // the program's start, which it would slow where a sound server answers late.
    void Prepare();

    bool HasDevice() const { return m_pSink != nullptr && !m_bFailed; }
    // The burst of `priority` from its start (a change of priority starts the new burst), or
    // silence.
    void Sound(std::optional<AlarmPriority> priority);
    std::optional<AlarmPriority> Priority() const { return m_priority; }
    // Whether a burst is being played now.
    bool IsPlaying() const { return m_bPlaying; }

    // Silences the sound for kPauseSeconds of the program's clock, whatever begins meanwhile.
    void Pause();
    // Seconds of the pause left; 0 when not paused.
    int PauseLeft() const;
    // Looks at the clock: a pause that has run out ends and the sound comes back.
    void Tick();
    // Ends any pause and silences the sound (monitoring stopped).
    void Reset();

  private:
    void Apply();

    std::unique_ptr<QAudioSink> m_pSink;
    CAlarmToneSource* m_pSource = nullptr; // a child
    std::optional<AlarmPriority> m_priority;
    std::optional<AlarmPriority> m_playing;
    std::int64_t m_nPausedUntil = 0; // program clock, seconds; 0 when not paused
    bool m_bPlaying = false;
    bool m_bFailed = false;
    bool m_bPrepared = false;
};
