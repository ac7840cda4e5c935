#include "EcgAnalysis.h"
#include "EmulatedRecording.h"
#include "QtdbEvaluation.h"
#include "TestSupport.h"
#include "ZM540Doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A recording of the emulated animal as a stopped session leaves it (0: unfiltered).
std::unique_ptr<DocFixture> Record(const EcgOptions& options, bool bTwelveLead,
                                   double cutoff = 100.0) {
    auto f = std::make_unique<DocFixture>();
    RecordEmulated(*f->doc, options, bTwelveLead, cutoff);
    return f;
}

EcgValues ValuesOf(const CZM540Doc& doc) {
    auto scratch = std::make_unique<MeasurementScratch>();
    auto analysis = std::make_unique<EcgAnalysis>();
    AnalyseRecording(doc, *analysis, *scratch);
    return analysis->values;
}

constexpr double kSampleMs = 1000.0 / kSampleRate;

} // namespace

// Every interval of the emulated dog and cat, from a resting dog to a cat in a hurry, against
// the intervals the emulator was told to make: within one sample. The filter a recording is shown
// with does not change them: a 40 Hz display filter would round and widen a cat's waves.
TEST(Delineation, IntervalsOfTheEmulatedAnimalsWithinOneSample) {
    struct Case {
        Animal animal;
        double bpm, p, pr, qrs, qt;
    };
    const Case cases[] = {
        {Animal::Dog, 60, 40, 110, 50, 220}, {Animal::Dog, 120, 40, 100, 50, 200},
        {Animal::Dog, 160, 35, 90, 45, 180}, {Animal::Dog, 220, 35, 80, 40, 160},
        {Animal::Cat, 140, 35, 80, 35, 170}, {Animal::Cat, 200, 35, 70, 35, 150},
        {Animal::Cat, 240, 30, 60, 30, 140},
    };
    for (const Case& c : cases)
        for (const bool bTwelveLead : {true, false})
            for (const double cutoff : {100.0, 40.0}) {
                SCOPED_TRACE(testing::Message()
                             << (c.animal == Animal::Dog ? "dog " : "cat ") << c.bpm << " bpm, "
                             << (bTwelveLead ? "12-lead" : "monitoring") << ", filter " << cutoff
                             << " Hz");
                EcgOptions o;
                o.animal = c.animal;
                o.dRateBpm = c.bpm;
                o.dPMs = c.p;
                o.dPrMs = c.pr;
                o.dQrsMs = c.qrs;
                o.dQtMs = c.qt;
                o.nSeed = 7;
                const EcgValues v = ValuesOf(*Record(o, bTwelveLead, cutoff)->doc);
                ASSERT_TRUE(v.pMs && v.prMs && v.qrsMs && v.qtMs);
                EXPECT_NEAR(*v.pMs, c.p, kSampleMs);
                EXPECT_NEAR(*v.prMs, c.pr, kSampleMs);
                EXPECT_NEAR(*v.qrsMs, c.qrs, kSampleMs);
                EXPECT_NEAR(*v.qtMs, c.qt, kSampleMs);
            }
}

// Atrial fibrillation has no P waves: none is reported, while the QRS and QT still are.
TEST(Delineation, NoPWaveInAtrialFibrillation) {
    for (const Animal animal : {Animal::Dog, Animal::Cat})
        for (const bool bTwelveLead : {true, false}) {
            SCOPED_TRACE(testing::Message() << (animal == Animal::Dog ? "dog" : "cat")
                                            << (bTwelveLead ? ", 12-lead" : ", monitoring"));
            EcgOptions o;
            o.animal = animal;
            o.bAtrialFibrillation = true;
            o.bNoise = true;
            o.nSeed = 3;
            const EcgValues v = ValuesOf(*Record(o, bTwelveLead)->doc);
            EXPECT_FALSE(v.pMs);
            EXPECT_FALSE(v.prMs);
            EXPECT_TRUE(v.qrsMs);
            EXPECT_TRUE(v.qtMs);
        }
}

// Two records of the QT Database, through the recorder's path (300 a second, 33 units per mV,
// the 100 Hz filter), against the cardiologists' marks: each boundary's mean error and spread
// stay where the method puts them (the figures of the whole database are in the evaluation
// tool's output).
TEST(Delineation, QtDatabaseRecordsKeepTheirAccuracy) {
    struct Limit {
        const char* record;
        std::array<double, qtdb::kBoundaryCount> maxAbsMeanMs; // P on/off, QRS on/off, T end
        std::array<double, qtdb::kBoundaryCount> maxSdMs;
    };
    const Limit limits[] = {
        {"sel100", {9, 4, 4, 12, 14}, {16, 11, 12, 6, 23}},
        {"sel16265", {11, 17, 17, 6, 4}, {13, 17, 9, 12, 19}},
    };
    auto scratch = std::make_unique<MeasurementScratch>();
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.record);
        const qtdb::RecordEvaluation r = qtdb::EvaluateRecord(QTDB_DATA, l.record, {}, *scratch);
        ASSERT_TRUE(r.error.empty()) << r.error;
        for (int b = 0; b < qtdb::kBoundaryCount; ++b) {
            SCOPED_TRACE(b);
            const qtdb::BoundaryTally& t = r.eval.boundaries[std::size_t(b)];
            EXPECT_EQ(t.nMissed, 0);
            const qtdb::Summary s = qtdb::Summarise(t.errors);
            EXPECT_GE(s.n, 30);
            EXPECT_LE(std::fabs(s.mean), l.maxAbsMeanMs[std::size_t(b)]);
            EXPECT_LE(s.sd, l.maxSdMs[std::size_t(b)]);
        }
    }
}
