// `zm540vet-cli measure`: the tool run on the sample recordings and on recordings of the
// emulated animals made here, whose intervals are known.
#include "CliRun.h"
#include "EcgAnalysis.h"
#include "EmulatedRecording.h"
#include "HandRhythm.h"
#include "MeasureReport.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString kDogSample = QStringLiteral(ZM540_SAMPLES "/dog-12lead.vecg");
const QString kCatSample = QStringLiteral(ZM540_SAMPLES "/cat-monitor-II.vecg");

QJsonObject MeasureJson(const QString& path, const QStringList& extra = {}) {
    const CliRun r = Cli(QStringList{"measure", path, "--json"} + extra);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_TRUE(json.isObject());
    return json.object();
}

// A recording of the emulated animal with the intervals given, as a stopped session leaves
// it (10 s of 12-lead, or 40 s of lead II), saved as `name`.
QString Emulated(DocFixture& f, const char* name, Animal animal, bool bTwelveLead,
                 const RecordingDetails& details = {}) {
    EcgOptions o;
    o.animal = animal;
    o.bNoise = true;
    o.dRateBpm = animal == Animal::Dog ? 120.0 : 180.0;
    o.dPMs = animal == Animal::Dog ? 40.0 : 35.0;
    o.dPrMs = animal == Animal::Dog ? 100.0 : 70.0;
    o.dQrsMs = animal == Animal::Dog ? 50.0 : 35.0;
    o.dQtMs = animal == Animal::Dog ? 200.0 : 150.0;
    CZM540Doc& doc = *f.doc;
    doc.OnNewDocument();
    doc.m_nRhythmLead = kLeadII;
    RecordEmulated(doc, o, bTwelveLead);
    doc.SetDetails(details);
    EXPECT_TRUE(doc.OnSaveDocument(f.Path(QLatin1String(name))));
    return f.Path(QLatin1String(name));
}

// The flag of `key`, or an empty object.
QJsonObject FlagOf(const QJsonObject& json, const char* key) {
    for (const QJsonValue& flag : json[QStringLiteral("flags")].toArray())
        if (flag[QStringLiteral("measure")].toString() == QLatin1String(key))
            return flag.toObject();
    return {};
}

// `key` is flagged high, with `high` as the range's upper end, exactly when its value as shown
// (to `step`) lies above it; never without a range.
void ExpectJudgedBy(const QJsonObject& json, const char* key, std::optional<double> high,
                    double step) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(json[QLatin1String(key)].isDouble());
    const double shown = std::round(json[QLatin1String(key)].toDouble() / step);
    const QJsonObject flag = FlagOf(json, key);
    const bool bHigh = high && shown > std::round(*high / step);
    EXPECT_EQ(!flag.isEmpty(), bHigh) << shown * step;
    if (!bHigh)
        return;
    EXPECT_EQ(flag[QStringLiteral("state")].toString(), "high");
    EXPECT_EQ(flag[QStringLiteral("high")].toDouble(), *high);
    EXPECT_TRUE(flag[QStringLiteral("low")].isNull());
    EXPECT_NEAR(flag[QStringLiteral("value")].toDouble(), shown * step, step * 1e-6);
}

QStringList Strings(const QJsonValue& list) {
    QStringList strings;
    for (const QJsonValue& v : list.toArray())
        strings << v.toString();
    return strings;
}

} // namespace

TEST(CliMeasure, JsonHasExactlyTheDocumentedKeysAndTheSamplesBeats) {
    const QStringList keys = {"axis_deg",       "beats", "criteria",    "edited", "flags",
                              "heart_rate_bpm", "p_ms",  "p_mv",        "pr_ms",  "q_mv",
                              "qrs_ms",         "qt_ms", "qtc_formula", "qtc_ms", "r_mv",
                              "rhythm",         "rr_ms", "s_mv",        "st_mv",  "t_mv"};
    const QStringList rhythmKeys = {"counts", "hr_max_bpm", "hr_mean_bpm", "hr_min_bpm",
                                    "label",  "pauses",     "runs"};
    struct Case {
        QString path;
        double rateBpm;
        int nSamples;
        bool bAxis;
    };
    for (const Case& c :
         {Case{kDogSample, 120.0, 3000, true}, Case{kCatSample, 180.0, 12000, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        const QJsonObject j = MeasureJson(c.path);
        EXPECT_EQ(j.keys(), keys); // QJsonObject keeps its keys sorted
        EXPECT_NEAR(j["heart_rate_bpm"].toDouble(), c.rateBpm, 2.0);
        EXPECT_NEAR(j["rr_ms"].toDouble(), 60000.0 / c.rateBpm, 15.0);
        if (c.bAxis) {
            EXPECT_GE(j["axis_deg"].toDouble(), 60.0);
            EXPECT_LE(j["axis_deg"].toDouble(), 80.0);
        } else {
            EXPECT_TRUE(j["axis_deg"].isNull());
        }
        // Nothing entered about the animal: no ranges, no flags, no QTc.
        EXPECT_TRUE(j["flags"].toArray().isEmpty());
        EXPECT_TRUE(j["qtc_formula"].isNull());
        EXPECT_TRUE(j["qtc_ms"].isNull());
        EXPECT_TRUE(j["edited"].toArray().isEmpty());
        EXPECT_GT(j["r_mv"].toDouble(), 0.3);
        EXPECT_TRUE(j["qrs_ms"].isDouble());
        EXPECT_TRUE(j["qt_ms"].isDouble());

        // Every beat of the recording, in time order, one RR apart, each of one of the classes,
        // and the rhythm's counts those of the beats.
        const QJsonArray beats = j["beats"].toArray();
        const double expected = c.nSamples / 300.0 * c.rateBpm / 60.0;
        EXPECT_GE(beats.size(), expected - 2);
        EXPECT_LE(beats.size(), expected + 1);
        const QJsonObject rhythm = j["rhythm"].toObject();
        EXPECT_EQ(rhythm.keys(), rhythmKeys);
        EXPECT_EQ(rhythm["counts"].toObject().keys(), QStringList({"F", "N", "Q", "S", "V"}));
        EXPECT_TRUE(rhythm["label"].isString());
        EXPECT_TRUE(rhythm["runs"].isArray());
        EXPECT_TRUE(rhythm["pauses"].isArray());
        for (const char* key : {"hr_min_bpm", "hr_mean_bpm", "hr_max_bpm"}) {
            EXPECT_TRUE(rhythm[key].isDouble() || rhythm[key].isNull()) << key;
        }
        QJsonObject tally{{"F", 0}, {"N", 0}, {"Q", 0}, {"S", 0}, {"V", 0}};
        int last = -1;
        for (const QJsonValue& beat : beats) {
            EXPECT_EQ(beat.toObject().keys(), QStringList({"class", "sample"}));
            const QString cls = beat["class"].toString();
            ASSERT_TRUE(tally.contains(cls)) << cls.toStdString();
            tally[cls] = tally[cls].toInt() + 1;
            const int sample = beat["sample"].toInt(-1);
            EXPECT_GE(sample, 0);
            EXPECT_LT(sample, c.nSamples);
            if (last >= 0) {
                EXPECT_NEAR(sample - last, 18000.0 / c.rateBpm, 10.0);
            }
            last = sample;
        }
        EXPECT_EQ(rhythm["counts"].toObject(), tally);
    }
}

namespace {

// The hand-made rhythm in an analysis of its own.
std::unique_ptr<EcgAnalysis> HandAnalysis() {
    auto a = std::make_unique<EcgAnalysis>();
    a->rhythm = HandRhythm();
    return a;
}

} // namespace

// The rhythm as the JSON and the text give it, from a rhythm made by hand: classes and samples
// as named, rates and durations to 0.1 (a run naming no beat left out), and a rhythm without
// beats as zeros, empty lists and nulls.
TEST(CliMeasure, RhythmOfHandMadeBeatsInJsonAndText) {
    const auto a = HandAnalysis();
    const QJsonObject j = QJsonDocument::fromJson(MeasurementsJson(*a)).object();
    const QJsonArray beats = j["beats"].toArray();
    ASSERT_EQ(beats.size(), 6);
    EXPECT_EQ(beats[1].toObject(), (QJsonObject{{"class", "V"}, {"sample", 400}}));
    EXPECT_EQ(beats[4].toObject(), (QJsonObject{{"class", "S"}, {"sample", 1500}}));
    const QJsonObject rhythm = j["rhythm"].toObject();
    EXPECT_EQ(rhythm["label"].toString(), "Sinus rhythm; Ventricular couplets (1)");
    EXPECT_EQ(rhythm["counts"].toObject(),
              (QJsonObject{{"N", 3}, {"S", 1}, {"V", 2}, {"F", 0}, {"Q", 0}}));
    EXPECT_EQ(rhythm["runs"].toArray(),
              (QJsonArray{QJsonObject{
                  {"class", "V"}, {"length", 2}, {"rate_bpm", 112.5}, {"sample", 400}}}));
    EXPECT_EQ(rhythm["pauses"].toArray(),
              (QJsonArray{QJsonObject{{"sample", 2400}, {"ms", 3000.0}}}));
    EXPECT_EQ(rhythm["hr_min_bpm"].toDouble(), 40.0);
    EXPECT_EQ(rhythm["hr_mean_bpm"].toDouble(), 90.6);
    EXPECT_EQ(rhythm["hr_max_bpm"].toDouble(), 112.5);

    // 400 / 300 s = 1.33 s; rates whole: 112.5 to 113, 90.56 to 91, 112.46 to 112.
    EXPECT_EQ(RhythmText(a->rhythm), "Rhythm:          Sinus rhythm\n"
                                     "                 Ventricular couplets (1)\n"
                                     "Beat classes:    N 3, S 1, V 2, F 0, Q 0\n"
                                     "Couplets, runs:  V couplet at 1.33 s, 113 bpm\n"
                                     "Pauses:          3000 ms, ending at 8.00 s\n"
                                     "HR min/mean/max: 40 / 91 / 112 bpm\n"
                                     "RR variability:  SD 35 ms\n");
    EXPECT_TRUE(MeasurementsText(*a, Species::Dog, std::nullopt).endsWith(RhythmText(a->rhythm)));

    // More runs than are listed: the JSON lists kMaxRuns, the text says how many more.
    const auto many = HandAnalysis();
    many->rhythm.runs.fill(many->rhythm.runs[0]);
    many->rhythm.nRuns = kMaxRuns + 3;
    const QJsonObject manyJson = QJsonDocument::fromJson(MeasurementsJson(*many)).object();
    EXPECT_EQ(manyJson["rhythm"]["runs"].toArray().size(), kMaxRuns);
    EXPECT_TRUE(RhythmText(many->rhythm).contains("\n                 and 3 more\n"));

    const auto none = std::make_unique<EcgAnalysis>();
    const QJsonObject empty = QJsonDocument::fromJson(MeasurementsJson(*none)).object();
    EXPECT_TRUE(empty["beats"].toArray().isEmpty());
    const QJsonObject emptyRhythm = empty["rhythm"].toObject();
    EXPECT_EQ(emptyRhythm["label"].toString(), "");
    EXPECT_EQ(emptyRhythm["counts"].toObject(),
              (QJsonObject{{"N", 0}, {"S", 0}, {"V", 0}, {"F", 0}, {"Q", 0}}));
    EXPECT_TRUE(emptyRhythm["runs"].toArray().isEmpty());
    EXPECT_TRUE(emptyRhythm["pauses"].toArray().isEmpty());
    for (const char* key : {"hr_min_bpm", "hr_mean_bpm", "hr_max_bpm"}) {
        EXPECT_TRUE(emptyRhythm[key].isNull()) << key;
    }
    EXPECT_EQ(RhythmText(none->rhythm), "Rhythm:          no beats found\n");
}

// The sample recordings' intervals, as a vet would read them off the trace.
TEST(CliMeasure, IntervalsOfTheSampleRecordingsAreSensible) {
    const QJsonObject dog = MeasureJson(kDogSample, {"--species", "dog"});
    EXPECT_GE(dog["qrs_ms"].toDouble(), 30.0);
    EXPECT_LE(dog["qrs_ms"].toDouble(), 80.0);
    EXPECT_GE(dog["pr_ms"].toDouble(), 60.0);
    EXPECT_LE(dog["pr_ms"].toDouble(), 130.0);
    const QJsonObject cat = MeasureJson(kCatSample, {"--species", "cat"});
    EXPECT_GE(cat["qrs_ms"].toDouble(), 20.0);
    EXPECT_LE(cat["qrs_ms"].toDouble(), 60.0);
    EXPECT_TRUE(cat["p_ms"].isDouble());
}

// The emulated animals beat with the intervals they were given; what is measured lies near them,
// in milliseconds to 0.1 and millivolts to 0.001.
TEST(CliMeasure, IntervalsOfTheEmulatedAnimals) {
    struct Case {
        Animal animal;
        bool bTwelveLead;
        double p, pr, qrs, qt;
    };
    const Case cases[] = {
        {Animal::Dog, true, 40, 100, 50, 200},
        {Animal::Dog, false, 40, 100, 50, 200},
        {Animal::Cat, true, 35, 70, 35, 150},
        {Animal::Cat, false, 35, 70, 35, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.animal == Animal::Dog ? "dog" : "cat")
                                        << (c.bTwelveLead ? ", 12-lead" : ", monitoring"));
        DocFixture f;
        const QJsonObject j = MeasureJson(Emulated(f, "a.vecg", c.animal, c.bTwelveLead));
        EXPECT_NEAR(j["p_ms"].toDouble(), c.p, 8.0);
        EXPECT_NEAR(j["pr_ms"].toDouble(), c.pr, 8.0);
        EXPECT_NEAR(j["qrs_ms"].toDouble(), c.qrs, 8.0);
        EXPECT_NEAR(j["qt_ms"].toDouble(), c.qt, 12.0);
        for (const char* key : {"p_ms", "pr_ms", "qrs_ms", "qt_ms", "rr_ms", "heart_rate_bpm"}) {
            const double v = j[key].toDouble();
            EXPECT_NEAR(v * 10.0, std::round(v * 10.0), 1e-6) << key;
        }
        for (const char* key : {"p_mv", "q_mv", "r_mv", "s_mv", "st_mv", "t_mv"}) {
            const double v = j[key].toDouble();
            EXPECT_NEAR(v * 1000.0, std::round(v * 1000.0), 1e-6) << key;
        }
    }
}

// The species' ranges: a dog's QRS and R by its size (under 20 kg: 50 ms and 2.5 mV, else or
// unknown 60 ms and 3.0 mV), a cat's 40 ms and 0.9 mV, none for a horse or another animal.
TEST(CliMeasure, SpeciesAndWeightChangeTheFlagsAsTheRangesSay) {
    DocFixture f;
    RecordingDetails cat;
    cat.species = Species::Cat;
    cat.weightKg = 4.0;
    const QString dog = Emulated(f, "dog.vecg", Animal::Dog, true);
    const QString dogAsCat = Emulated(f, "dog-as-cat.vecg", Animal::Dog, true, cat);
    struct Case {
        QString path;
        QStringList args;
        std::optional<double> qrsHigh, rHigh;
        bool bQtc;
    };
    const Case cases[] = {
        {dog, {"--species", "dog"}, 60, 3.0, true},
        {dog, {"--species", "dog", "--weight", "12.5"}, 50, 2.5, true},
        {dog, {"--species", "dog", "--weight", "20"}, 60, 3.0, true},
        {dog, {"--species", "cat"}, 40, 0.9, false},
        {dog, {"--species", "horse"}, {}, {}, false},
        {dog, {"--species", "other", "--weight", "3"}, {}, {}, false},
        {dogAsCat, {}, 40, 0.9, false},                  // the details
        {dogAsCat, {"--species", "dog"}, 50, 2.5, true}, // the details' 4 kg
        {dogAsCat, {"--species", "dog", "--weight", ""}, 60, 3.0, true},
        {kDogSample, {"--species", "cat"}, 40, 0.9, false},
        {kDogSample, {"--species", "dog", "--weight", "8"}, 50, 2.5, true},
        {kCatSample, {"--species", "cat"}, 40, 0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QFileInfo(c.path).fileName() + ' ' + c.args.join(' ')).toStdString());
        const QJsonObject j = MeasureJson(c.path, c.args);
        ExpectJudgedBy(j, "qrs_ms", c.qrsHigh, 1.0);
        ExpectJudgedBy(j, "r_mv", c.rHigh, 0.01);
        EXPECT_EQ(j["qtc_formula"].isString(), c.bQtc);
        EXPECT_EQ(j["qtc_ms"].isDouble(), c.bQtc);
        // Where there are no QRS and R ranges there is at most a heart rate's.
        if (!c.qrsHigh) {
            for (const QJsonValue& flag : j["flags"].toArray())
                EXPECT_EQ(flag["measure"].toString(), "heart_rate_bpm");
        }
    }
    // The sample dog's R of about 1.9 mV lies far above a cat's 0.9 mV, and within a dog's range.
    const QJsonObject asCat = MeasureJson(kDogSample, {"--species", "cat"});
    ASSERT_GT(asCat["r_mv"].toDouble(), 0.9);
    EXPECT_FALSE(FlagOf(asCat, "r_mv").isEmpty());
    EXPECT_TRUE(FlagOf(MeasureJson(kDogSample, {"--species", "dog"}), "r_mv").isEmpty());
}

// Boundaries moved by hand: the intervals are measured from them, hand-computed here in samples
// of 1/300 s from the fiducial point, and listed under `edited` with the amplitudes of the waves
// whose boundaries moved.
TEST(CliMeasure, CorrectionsInTheFileMoveTheIntervalsAndAreListed) {
    using O = std::optional<double>;
    struct Case {
        const char* name;
        Animal animal;
        std::array<O, 5> offsets; // P on, P off, QRS on, QRS off, T end
        std::optional<double> p, qrs, qt;
        QStringList edited;
    };
    const Case cases[] = {
        {"QRS",
         Animal::Dog,
         {O{}, O{}, -9.0, 12.0, O{}},
         {},
         70.0,
         {},
         {"pr_ms", "qrs_ms", "qt_ms", "qtc_ms", "q_mv", "r_mv", "s_mv", "st_mv", "t_mv"}},
        {"QRS off",
         Animal::Dog,
         {O{}, O{}, O{}, 15.0, O{}},
         {},
         {},
         {},
         {"qrs_ms", "q_mv", "r_mv", "s_mv", "st_mv", "t_mv"}},
        {"QRS and T end",
         Animal::Dog,
         {O{}, O{}, -9.0, 12.0, 60.0},
         {},
         70.0,
         230.0,
         {"pr_ms", "qrs_ms", "qt_ms", "qtc_ms", "q_mv", "r_mv", "s_mv", "st_mv", "t_mv"}},
        {"P", Animal::Dog, {-40.5, -18.0, O{}, O{}, O{}}, 75.0, {}, {}, {"p_ms", "pr_ms", "p_mv"}},
        {"P off", Animal::Dog, {O{}, -18.0, O{}, O{}, O{}}, {}, {}, {}, {"p_ms", "p_mv"}},
        {"T end",
         Animal::Dog,
         {O{}, O{}, O{}, O{}, 66.25},
         {},
         {},
         {},
         {"qt_ms", "qtc_ms", "t_mv"}},
        {"cat's T end: no QTc",
         Animal::Cat,
         {O{}, O{}, -8.0, O{}, 40.0},
         {},
         {},
         160.0,
         {"pr_ms", "qrs_ms", "qt_ms", "q_mv", "r_mv", "s_mv", "t_mv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        RecordingDetails details;
        details.species = c.animal == Animal::Dog ? Species::Dog : Species::Cat;
        const QString plain = Emulated(f, "plain.vecg", c.animal, true, details);
        const QJsonObject before = MeasureJson(plain);
        ASSERT_FALSE(before["beats"].toArray().isEmpty());

        // Moved on the first beat, as the window would.
        BoundaryCorrections corrections;
        corrections.nAnchor = before["beats"][0]["sample"].toInt();
        corrections.offsets = c.offsets;
        f.doc->SetCorrections(corrections);
        ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("edited.vecg")));
        const QJsonObject after = MeasureJson(f.Path("edited.vecg"));

        EXPECT_EQ(Strings(after["edited"]), c.edited);
        if (c.p) {
            EXPECT_EQ(after["p_ms"].toDouble(), *c.p);
        }
        if (c.qrs) {
            EXPECT_EQ(after["qrs_ms"].toDouble(), *c.qrs);
        }
        if (c.qt) {
            EXPECT_EQ(after["qt_ms"].toDouble(), *c.qt);
        }
        // Everything edited changed; what was not edited, and cannot follow an edited value,
        // stayed as it was.
        for (const char* key : {"p_ms", "pr_ms", "qrs_ms", "qt_ms"})
            EXPECT_EQ(after[key] != before[key], c.edited.contains(key)) << key;
        for (const char* key : {"heart_rate_bpm", "rr_ms", "axis_deg"})
            EXPECT_EQ(after[key], before[key]) << key;
        // The QTc follows the QT.
        if (c.animal == Animal::Dog) {
            EXPECT_NEAR(after["qtc_ms"].toDouble() - before["qtc_ms"].toDouble(),
                        after["qt_ms"].toDouble() - before["qt_ms"].toDouble(), 0.15);
        }
    }
}

TEST(CliMeasure, TextIsATableWithRangesMarksAndEdits) {
    DocFixture f;
    RecordingDetails details;
    details.species = Species::Dog;
    details.weightKg = 12.5;
    const QString path = Emulated(f, "rex.vecg", Animal::Dog, true, details);
    const int nBeats = int(MeasureJson(path)["beats"].toArray().size());
    BoundaryCorrections corrections;
    corrections.nAnchor = MeasureJson(path)["beats"][0]["sample"].toInt();
    corrections.offsets[std::size_t(WaveBoundary::QrsOn)] = -9.0;
    corrections.offsets[std::size_t(WaveBoundary::QrsOff)] = 12.0;
    f.doc->SetCorrections(corrections);
    ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("edited.vecg")));

    const CliRun r = Cli({"measure", f.Path("edited.vecg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    const QStringList lines = r.out.split('\n');
    auto line = [&](const QString& start) {
        for (const QString& l : lines)
            if (l.startsWith(start))
                return l.simplified();
        return QString();
    };
    EXPECT_EQ(line("Species:"), "Species: Dog");
    EXPECT_EQ(line("Weight:"), "Weight: 12.5 kg");
    EXPECT_EQ(line("Beats:"), QStringLiteral("Beats: %1").arg(nBeats));
    EXPECT_EQ(line("Amplitudes:"), "Amplitudes: lead II");
    EXPECT_EQ(line("Measure"), "Measure Value Range");
    // The QRS of 70 ms, above a 12.5 kg dog's 50 ms and edited.
    EXPECT_EQ(line("QRS duration"), QStringLiteral("QRS duration 70 ms ↑ ≤ 50 ms edited"));
    EXPECT_TRUE(line("Heart rate").startsWith("Heart rate 120 bpm 60–160 bpm"))
        << line("Heart rate").toStdString();
    EXPECT_FALSE(line("Heart rate").contains("edited"));
    EXPECT_EQ(line("QTc formula:"), "QTc formula: Van de Water: QTc = QT − 0.087 × (RR − 1000)");
    EXPECT_EQ(line("Edited by hand:"),
              "Edited by hand: PR interval, QRS duration, QT interval, QTc, Q depth, R amplitude, "
              "S depth, ST level, T amplitude");
    // A 70 ms QRS meets the left ventricular criterion of a QRS over 60 ms.
    EXPECT_TRUE(r.out.contains("Left ventricular enlargement: criteria met ("))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("QRS 70 ms)")) << r.out.toStdString();
    for (const char* name :
         {"RR interval", "Axis", "P duration", "PR interval", "QT interval", "QTc", "P amplitude",
          "Q depth", "R amplitude", "S depth", "ST level", "T amplitude"})
        EXPECT_FALSE(line(name).isEmpty()) << name;

    // The cat sample: no QTc for cats, and nothing edited.
    const CliRun cat = Cli({"measure", kCatSample, "--species", "cat"});
    ASSERT_EQ(cat.exitCode, 0);
    EXPECT_TRUE(cat.out.contains("QTc formula:     none for this species\n"));
    EXPECT_TRUE(cat.out.contains("Edited by hand:  none\n"));
    EXPECT_TRUE(cat.out.contains("R amplitude     0.")) << cat.out.toStdString();
}

TEST(CliMeasure, ErrorsAreOneLineExitOneAndNothingOnStandardOutput) {
    DocFixture f;
    WriteAll(f.Path("text.vecg"), QByteArray("not an ECG at all, just some text in a file"));
    WriteAll(f.Path("empty.vecg"), QByteArray());
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"measure", f.Path("missing.vecg")}, "missing.vecg"},
        {{"measure", f.Path("text.vecg")}, "The is not a valid ZM540Vet ECG file"},
        {{"measure", f.Path("text.vecg"), "--json"}, "not a valid"},
        {{"measure", f.Path("empty.vecg"), "--json"}, "nothing to measure"},
        {{"measure", kDogSample, "--species", "fish"},
         "--species must be dog, cat, horse or other"},
        {{"measure", kDogSample, "--species", "Dogs", "--json"}, "--species"},
        {{"measure", kDogSample, "--weight", "0"}, "--weight must be a positive number"},
        {{"measure", kDogSample, "--weight", "-4"}, "--weight"},
        {{"measure", kDogSample, "--weight", "12kg"}, "--weight"},
        {{"measure", kDogSample, "--weight", "inf", "--json"}, "--weight"},
        {{"measure", kDogSample, "--weight"}, "weight"},
        {{"measure", kDogSample, "--bogus"}, "bogus"},
        {{"measure", kDogSample, "--name", "Rex"}, "measure takes no --name"},
        {{"measure", kDogSample, "-o", f.Path("out")}, "measure takes no --output"},
        {{"measure", kDogSample, "--format", "csv"}, "--format"},
        {{"measure"}, "file"},
        {{"info", kDogSample, "--json"}, "--json applies to measure only"},
        {{"export", kDogSample, "--weight", "3", "-o", f.Path("out"), "--format", "csv"},
         "--weight applies to details and measure only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(f.Path("out")));
    }
}
