#pragma once

#include "SpeciesReference.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The alarms of a monitored animal, worked out from the times of its beats and a clock, so that
// the same logic serves the screen, the file's annotations and the tests. Times are seconds
// from the start of the session.

enum class AlarmCondition : std::uint8_t { Asystole, RateLow, RateHigh, ConnectionLost };
constexpr int kAlarmConditionCount = 4;

// IEC 60601-1-8 priorities: high calls for an immediate response, medium for a prompt one.
enum class AlarmPriority : std::uint8_t { Medium, High };
AlarmPriority PriorityOf(AlarmCondition c);
// "Alarm: asystole", and "Alarm ended: asystole" when it ends.
QString AlarmText(AlarmCondition c);
QString AlarmEndedText(AlarmCondition c);

// How each priority is signalled (IEC 60601-1-8). The sound is a burst of pulses repeated:
// high ten pulses (3 + 2, a pause, 3 + 2), medium three; the light flashes at the given rate.
struct TonePulse {
    int nStartMs;  // from the burst's start
    int nLengthMs; // from the start of its rise to the end of its fall
};
struct AlarmSignal {
    std::span<const TonePulse> pulses;
    int nBurstEveryMs; // from one burst's start to the next
    int nToneHz;       // the pulses' fundamental, sounded with its harmonics
    double dFlashHz;   // the light's flashing
};
AlarmSignal SignalOf(AlarmPriority p);

struct AlarmSettings {
    AlarmLimits limits{40, 200};
    // Asystole: no beat for this long.
    double asystoleSeconds = 5.0;
    // Connection lost: nothing received from the recorder for this long.
    double silenceSeconds = 3.0;
};

// The heart rate the alarms judge: the mean of the last kAveragedIntervals intervals between
// beats; once the time since the last beat is longer than that mean, it counts as the newest
// interval, so that a slowing heart is noticed before its next beat.
constexpr int kAveragedIntervals = 8;
std::optional<double> AveragedRate(std::span<const double> beatSeconds, double now);

// One alarm beginning or ending, at the time it was signalled.
struct AlarmEvent {
    AlarmCondition condition = AlarmCondition::Asystole;
    bool bStarted = true;
    double seconds = 0.0;
};
using AlarmEvents = std::array<AlarmEvent, 2 * kAlarmConditionCount>;

// Follows one session's alarms. Fed the beats as they are found (each call may repeat beats
// it was given before: only those after the newest it holds count) and checked on a clock.
class CAlarmMonitor {
  public:
    explicit CAlarmMonitor(const AlarmSettings& settings = {});

    const AlarmSettings& Settings() const { return m_settings; }
    void SetSettings(const AlarmSettings& settings) { m_settings = settings; }

    // Beats found, in seconds, oldest first.
    void AddBeats(std::span<const double> beatSeconds);
    // Data arrived from the recorder at `seconds`.
    void DataAt(double seconds) { m_lastData = seconds; }

    // Works out which alarms hold at `now` and writes to `events` those that began or ended
    // since the last check; returns how many.
    int Check(double now, AlarmEvents& events);

    bool IsActive(AlarmCondition c) const { return m_active[std::size_t(c)]; }
    // The rate the last check judged; none before three beats.
    std::optional<double> Rate() const { return m_rate; }

  private:
    AlarmSettings m_settings;
    // The newest beats, a ring.
    static constexpr int kKept = kAveragedIntervals + 1;
    std::array<double, kKept> m_beats{};
    int m_nBeats = 0; // beats ever added
    std::optional<double> m_lastData;
    std::array<bool, kAlarmConditionCount> m_active{};
    std::optional<double> m_rate;
};
