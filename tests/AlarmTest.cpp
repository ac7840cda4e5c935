#include "Alarms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Beats every `rr` seconds from `from` up to `to`.
void AddBeats(std::vector<double>& beats, double from, double to, double rr) {
    for (double t = from; t <= to + 1e-9; t += rr)
        beats.push_back(t);
}

// "start RateLow 35" for each alarm that began or ended, in order.
std::string Text(const AlarmEvent& e) {
    static const char* names[] = {"Asystole", "RateLow", "RateHigh", "ConnectionLost"};
    return std::string(e.bStarted ? "start " : "end ") + names[int(e.condition)] + " " +
           std::to_string(int(e.seconds + 0.5));
}

// A session checked once a second from 1 s to `until`: the beats found by then are handed over
// at each check (again and again, as a look at the last 10 s finds them), and the recorder's
// data arrives until `dataUntil` and from `dataAgain` on.
std::vector<std::string> RunSession(const AlarmSettings& settings, const std::vector<double>& beats,
                                    double until, double dataUntil = 1e9, double dataAgain = 1e9) {
    CAlarmMonitor monitor(settings);
    std::vector<std::string> out;
    for (double now = 1.0; now <= until + 1e-9; now += 1.0) {
        std::vector<double> seen;
        for (const double b : beats)
            if (b <= now && b > now - 10.0)
                seen.push_back(b);
        monitor.AddBeats(seen);
        if (now <= dataUntil || now >= dataAgain)
            monitor.DataAt(now);
        AlarmEvents events;
        const int n = monitor.Check(now, events);
        for (int i = 0; i < n; ++i)
            out.push_back(Text(events[std::size_t(i)]));
    }
    return out;
}

AlarmSettings Dog() {
    AlarmSettings s;
    s.limits = DefaultAlarmLimits(Species::Dog, std::nullopt);
    return s;
}

} // namespace

// The rate the alarms judge, by hand: the mean of the last eight intervals, the time since the
// last beat standing in for the oldest once it is longer than their mean.
TEST(Alarms, AveragedRate) {
    std::vector<double> beats;
    AddBeats(beats, 0.0, 4.0, 0.5); // 9 beats, 8 intervals of 0.5 s
    EXPECT_DOUBLE_EQ(*AveragedRate(beats, 4.2), 120.0);
    // 1.5 s since the last beat: (3.5 + 1.5) / 8 = 0.625 s.
    EXPECT_DOUBLE_EQ(*AveragedRate(beats, 5.5), 96.0);
    // Two intervals of 1 s; then 1.5 s since the last joins them: 3.5 / 3 s.
    const std::vector<double> three = {0.0, 1.0, 2.0};
    EXPECT_DOUBLE_EQ(*AveragedRate(three, 2.5), 60.0);
    EXPECT_NEAR(*AveragedRate(three, 3.5), 60.0 / (3.5 / 3.0), 1e-9);
    EXPECT_FALSE(AveragedRate(std::vector<double>{0.0, 1.0}, 1.5).has_value());
    EXPECT_FALSE(AveragedRate({}, 1.0).has_value());
}

// The limits for each species and size, and the texts the file and the screen carry.
TEST(Alarms, LimitsAndTexts) {
    struct Case {
        Species species;
        std::optional<double> kg;
        AlarmLimits limits;
    };
    const Case cases[] = {
        {Species::Dog, 20.0, {50, 160}},
        {Species::Dog, 19.9, {70, 180}},
        {Species::Dog, std::nullopt, {70, 180}},
        {Species::Cat, 4.0, {100, 200}},
        {Species::Horse, 500.0, {25, 60}},
        {Species::Other, 3.0, {40, 200}},
        {Species::Unknown, std::nullopt, {40, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultAlarmLimits(c.species, c.kg), c.limits) << int(c.species);
    EXPECT_EQ(AlarmText(AlarmCondition::Asystole), QStringLiteral("Alarm: asystole"));
    EXPECT_EQ(AlarmEndedText(AlarmCondition::RateLow),
              QStringLiteral("Alarm ended: heart rate low"));
    EXPECT_EQ(AlarmText(AlarmCondition::RateHigh), QStringLiteral("Alarm: heart rate high"));
    EXPECT_EQ(AlarmText(AlarmCondition::ConnectionLost), QStringLiteral("Alarm: connection lost"));
    EXPECT_EQ(PriorityOf(AlarmCondition::Asystole), AlarmPriority::High);
    EXPECT_EQ(PriorityOf(AlarmCondition::ConnectionLost), AlarmPriority::High);
    EXPECT_EQ(PriorityOf(AlarmCondition::RateLow), AlarmPriority::Medium);
}

// Sessions with a clock: when each alarm begins and ends, worked out by hand (a small dog, 70 to
// 180 a minute; asystole after 5 s without a beat; connection lost after 3 s without data).
TEST(Alarms, SessionsOnAClock) {
    using Events = std::vector<std::string>;
    {
        SCOPED_TRACE("steady 120 a minute: nothing");
        std::vector<double> beats;
        AddBeats(beats, 0.3, 120.0, 0.5);
        EXPECT_EQ(RunSession(Dog(), beats, 120.0), Events{});
    }
    {
        SCOPED_TRACE("sinus arrhythmia, 0.4 and 0.8 s in turn (100 a minute): nothing");
        std::vector<double> beats;
        for (double t = 0.3; t < 120.0; t += 1.2) {
            beats.push_back(t);
            beats.push_back(t + 0.4);
        }
        EXPECT_EQ(RunSession(Dog(), beats, 120.0), Events{});
    }
    {
        // 120 a minute until 30 s, then 40: at 35 s the last eight intervals are five of 0.5 s
        // and three of 1.5 s, 0.875 s, 68.6 a minute; at 34 s (3.5 + 1 s since the beat at 33 s)
        // / 8 = 0.8125 s, 73.8 a minute, still inside.
        SCOPED_TRACE("slowing to 40 a minute");
        std::vector<double> beats;
        AddBeats(beats, 0.0, 30.0, 0.5);
        AddBeats(beats, 31.5, 90.0, 1.5);
        EXPECT_EQ(RunSession(Dog(), beats, 60.0), (Events{"start RateLow 35"}));
    }
    {
        // The beats stop after 20 s: the rate falls under 70 at 24 s ((3.5 + 4) / 8 s), the
        // asystole is signalled at 25 s and takes the rate's place. The heart starts again at
        // 40 s and is judged on its new beats.
        SCOPED_TRACE("asystole and recovery");
        std::vector<double> beats;
        AddBeats(beats, 0.0, 20.0, 0.5);
        AddBeats(beats, 40.0, 80.0, 0.5);
        EXPECT_EQ(RunSession(Dog(), beats, 80.0), (Events{"start RateLow 24", "start Asystole 25",
                                                          "end RateLow 25", "end Asystole 40"}));
    }
    {
        SCOPED_TRACE("the recorder goes silent from 10 to 20 s");
        std::vector<double> beats;
        AddBeats(beats, 0.0, 60.0, 0.5);
        EXPECT_EQ(RunSession(Dog(), beats, 60.0, 10.0, 20.0),
                  (Events{"start ConnectionLost 13", "end ConnectionLost 20"}));
    }
    // Rates exactly at the limits are inside; one beat a minute past them is not. A steady
    // rate's third beat gives the first rate: at 69 a minute the beats come at 0.05, 0.92 and
    // 1.79 s, at 181 at 0.05, 0.38 and 0.71 s.
    struct Limit {
        double bpm;
        Events events;
    };
    const Limit limits[] = {
        {70.0, {}},
        {180.0, {}},
        {69.0, {"start RateLow 2"}},
        {181.0, {"start RateHigh 1"}},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.bpm);
        std::vector<double> beats;
        AddBeats(beats, 0.05, 60.0, 60.0 / l.bpm);
        EXPECT_EQ(RunSession(Dog(), beats, 60.0), l.events);
    }
}

// The sound and light of each priority: ten pulses in two groups of 3 + 2 for high, three for
// medium, with the spacings and flashing rates the alarm standard allows.
TEST(Alarms, SignalTimings) {
    const AlarmSignal high = SignalOf(AlarmPriority::High);
    ASSERT_EQ(high.pulses.size(), 10u);
    // Within a group the gap from one pulse's end to the next's start is x; before the fourth
    // (and ninth) pulse it is 2x plus a pulse's length.
    const int x = high.pulses[1].nStartMs - high.pulses[0].nStartMs - high.pulses[0].nLengthMs;
    const int td = high.pulses[0].nLengthMs;
    EXPECT_GE(td, 75);
    EXPECT_LE(td, 200);
    EXPECT_GE(x, 50);
    EXPECT_LE(x, 125);
    const auto gapBefore = [&](int i) {
        return high.pulses[std::size_t(i)].nStartMs - high.pulses[std::size_t(i - 1)].nStartMs -
               high.pulses[std::size_t(i - 1)].nLengthMs;
    };
    for (int i : {1, 2, 4, 6, 7, 9})
        EXPECT_EQ(gapBefore(i), x) << i;
    EXPECT_EQ(gapBefore(3), 2 * x + td);
    EXPECT_EQ(gapBefore(8), 2 * x + td);
    EXPECT_GE(gapBefore(5), 350);
    EXPECT_LE(gapBefore(5), 1300);
    const int highEnd = high.pulses[9].nStartMs + high.pulses[9].nLengthMs;
    EXPECT_GE(high.nBurstEveryMs - highEnd, 2500);
    EXPECT_LE(high.nBurstEveryMs - highEnd, 15000);
    EXPECT_GE(high.dFlashHz, 1.4);
    EXPECT_LE(high.dFlashHz, 2.8);

    const AlarmSignal medium = SignalOf(AlarmPriority::Medium);
    ASSERT_EQ(medium.pulses.size(), 3u);
    const int xm = medium.pulses[1].nStartMs - medium.pulses[0].nLengthMs;
    EXPECT_GE(medium.pulses[0].nLengthMs, 125);
    EXPECT_LE(medium.pulses[0].nLengthMs, 250);
    EXPECT_GE(xm, 125);
    EXPECT_LE(xm, 250);
    const int mediumEnd = medium.pulses[2].nStartMs + medium.pulses[2].nLengthMs;
    EXPECT_GE(medium.nBurstEveryMs - mediumEnd, 2500);
    EXPECT_LE(medium.nBurstEveryMs - mediumEnd, 30000);
    EXPECT_GE(medium.dFlashHz, 0.4);
    EXPECT_LE(medium.dFlashHz, 0.8);
    for (const AlarmSignal& s : {high, medium}) {
        EXPECT_GE(s.nToneHz, 150);
        EXPECT_LE(s.nToneHz, 1000);
    }
}
