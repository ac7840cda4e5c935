#include "Alarms.h"

#include <algorithm>
#include <cmath>

namespace {

// A beat found again in a later look at the trace lies within this of where it was found
// before: the same beat, not a new one (no two beats come closer).
constexpr double kSameBeatSeconds = 0.1;

struct ConditionInfo {
    AlarmPriority priority;
    const char* name;
};
constexpr std::array<ConditionInfo, kAlarmConditionCount> kConditions = {{
    {AlarmPriority::High, "asystole"},
    {AlarmPriority::Medium, "heart rate low"},
    {AlarmPriority::Medium, "heart rate high"},
    {AlarmPriority::High, "connection lost"},
}};

const ConditionInfo& InfoOf(AlarmCondition c) {
    return kConditions[std::min(std::size_t(c), kConditions.size() - 1)];
}

// High priority: pulses of 150 ms, 100 ms apart within a group; 3 + 2 with 2 x 100 + 150 ms
// before the fourth; 500 ms between the halves of the burst; 4 s of quiet after it.
constexpr std::array<TonePulse, 10> kHighPulses = {{
    {0, 150},
    {250, 150},
    {500, 150},
    {1000, 150},
    {1250, 150},
    {1900, 150},
    {2150, 150},
    {2400, 150},
    {2900, 150},
    {3150, 150},
}};
// Medium priority: three pulses of 200 ms, 200 ms apart; 6 s of quiet after them.
constexpr std::array<TonePulse, 3> kMediumPulses = {{{0, 200}, {400, 200}, {800, 200}}};

} // namespace

AlarmSignal SignalOf(AlarmPriority p) {
    if (p == AlarmPriority::High)
        return {kHighPulses, 3300 + 4000, 880, 2.0};
    return {kMediumPulses, 1000 + 6000, 660, 0.6};
}

AlarmPriority PriorityOf(AlarmCondition c) {
    return InfoOf(c).priority;
}

QString AlarmText(AlarmCondition c) {
    return QStringLiteral("Alarm: ") + QLatin1String(InfoOf(c).name);
}

QString AlarmEndedText(AlarmCondition c) {
    return QStringLiteral("Alarm ended: ") + QLatin1String(InfoOf(c).name);
}

std::optional<double> AveragedRate(std::span<const double> beatSeconds, double now) {
    const int nIntervals = std::min(int(beatSeconds.size()) - 1, kAveragedIntervals);
    if (nIntervals < 2)
        return std::nullopt;
    const std::size_t last = beatSeconds.size() - 1;
    const double span = beatSeconds[last] - beatSeconds[last - std::size_t(nIntervals)];
    double mean = span / nIntervals;
    const double open = now - beatSeconds[last];
    if (open > mean) {
        // The time since the last beat replaces the oldest interval (or joins them, when
        // fewer than kAveragedIntervals are known).
        const double oldest = nIntervals == kAveragedIntervals
                                  ? beatSeconds[last - std::size_t(nIntervals) + 1] -
                                        beatSeconds[last - std::size_t(nIntervals)]
                                  : 0.0;
        const int n = nIntervals == kAveragedIntervals ? nIntervals : nIntervals + 1;
        mean = (span - oldest + open) / n;
    }
    if (mean <= 0.0)
        return std::nullopt;
    return 60.0 / mean;
}

CAlarmMonitor::CAlarmMonitor(const AlarmSettings& settings) : m_settings(settings) {}

void CAlarmMonitor::AddBeats(std::span<const double> beatSeconds) {
    for (const double t : beatSeconds) {
        if (m_nBeats > 0 && t < m_beats[std::size_t((m_nBeats - 1) % kKept)] + kSameBeatSeconds)
            continue;
        m_beats[std::size_t(m_nBeats % kKept)] = t;
        ++m_nBeats;
    }
}

int CAlarmMonitor::Check(double now, AlarmEvents& events) {
    std::array<bool, kAlarmConditionCount> active{};
    const bool bSilent = now - m_lastData.value_or(0.0) >= m_settings.silenceSeconds;
    active[std::size_t(AlarmCondition::ConnectionLost)] = bSilent;

    // A heart that starts again after an asystole is judged on its new beats alone.
    if (m_active[std::size_t(AlarmCondition::Asystole)] && m_nBeats > 0 &&
        now - m_beats[std::size_t((m_nBeats - 1) % kKept)] < m_settings.asystoleSeconds) {
        m_beats[0] = m_beats[std::size_t((m_nBeats - 1) % kKept)];
        m_nBeats = 1;
    }

    // The kept beats in time order.
    std::array<double, kKept> beats{};
    const int n = std::min(m_nBeats, kKept);
    for (int i = 0; i < n; ++i)
        beats[std::size_t(i)] = m_beats[std::size_t((m_nBeats - n + i) % kKept)];
    m_rate = AveragedRate(std::span<const double>(beats.data(), std::size_t(n)), now);

    // Without data nothing can be said of the heart.
    if (!bSilent) {
        const double lastBeat = n > 0 ? beats[std::size_t(n - 1)] : 0.0;
        const bool bAsystole = now - lastBeat >= m_settings.asystoleSeconds;
        active[std::size_t(AlarmCondition::Asystole)] = bAsystole;
        // The rate as it is shown, in whole beats a minute: one shown at a limit is inside.
        if (!bAsystole && m_rate) {
            const long shown = std::lround(*m_rate);
            active[std::size_t(AlarmCondition::RateLow)] = shown < m_settings.limits.nLowBpm;
            active[std::size_t(AlarmCondition::RateHigh)] = shown > m_settings.limits.nHighBpm;
        }
    }

    int nEvents = 0;
    for (int c = 0; c < kAlarmConditionCount; ++c)
        if (active[std::size_t(c)] != m_active[std::size_t(c)])
            events[std::size_t(nEvents++)] = {AlarmCondition(c), active[std::size_t(c)], now};
    m_active = active;
    return nEvents;
}
