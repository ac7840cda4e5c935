#include "CliRun.h"
#include "ContinuousEdf.h"
#include "SyntheticEcg.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

// `info` of a continuous monitoring file: a minute of a dog at 120 a minute then 60 a minute
// (the rate steps at 30 s), an event and an alarm; the rate over 10-s stretches is 120 and 60,
// their mean 90.
TEST(CliContinuous, InfoSumsUpTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.edf"));
    CContinuousEdfWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, {}, {}, {}, &error)) << error.toStdString();
    EcgOptions o;
    o.dRateBpm = 120.0;
    o.bSteadyRate = true;
    o.rateSteps = {{30.0, 60.0}};
    SyntheticEcg ecg(o);
    for (int s = 0; s < 60; ++s) {
        std::array<std::int8_t, 300> second{};
        for (std::int8_t& v : second) {
            EcgInstant instant;
            ecg.Next(&instant);
            v = std::int8_t(instant.units[kChII]);
        }
        std::vector<EdfAnnotation> notes;
        if (s == 12)
            notes.push_back({12.5, -1.0, QStringLiteral("atropine 0.02 mg/kg")});
        if (s == 41)
            notes.push_back({41.0, -1.0, QStringLiteral("Alarm: heart rate low")});
        ASSERT_TRUE(writer.AppendSecond(second, notes, &error)) << error.toStdString();
    }
    ASSERT_TRUE(writer.Close(&error));

    const CliRun run = Cli({"info", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString& out = run.out;
    EXPECT_TRUE(out.contains(QStringLiteral("continuous monitoring: ECG II, 300 samples a second")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("duration: 0:01:00 (60 s)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("heart rate: lowest 60, mean 90, highest 120 bpm")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("alarms: \n  0:00:41  Alarm: heart rate low\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("events: \n  0:00:13  atropine 0.02 mg/kg\n")))
        << out.toStdString();

    // Something that is not such a file: one line and status 1.
    QFile bad(dir.filePath(QStringLiteral("bad.edf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("0       not really an EDF header");
    bad.close();
    const CliRun refused = Cli({"info", bad.fileName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
}
