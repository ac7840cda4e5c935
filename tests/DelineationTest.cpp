#include "Delineation.h"
#include "Intervals.h"
#include "QtdbEvaluation.h"
#include "SyntheticEcg.h"
#include "TestSupport.h"
#include "ZM540Doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A recording of the emulated animal as a stopped session leaves it: 10 s of 12-lead or 40 s
// of monitoring (lead II), processed at the 100 Hz filter.
std::unique_ptr<DocFixture> Record(const EcgOptions& options, bool bTwelveLead) {
    auto f = std::make_unique<DocFixture>();
    CZM540Doc* doc = f->doc.get();
    doc->m_bTwelveLead = bTwelveLead ? 1 : 0;
    doc->m_dCutoff = 100.0;
    doc->m_nSamples = bTwelveLead ? kLeadKept : kMonitorKept;
    SyntheticEcg ecg(options);
    EcgInstant instant;
    for (int i = 0; i < doc->m_nSamples; ++i) {
        ecg.Next(&instant);
        if (bTwelveLead)
            for (int lead = 0; lead < kLimbLeadCount; ++lead)
                doc->m_leadRecord[std::size_t(lead)][std::size_t(i)] =
                    std::int8_t(instant.units[std::size_t(lead)]);
        else
            doc->m_monitorRecord[std::size_t(i)] = std::int8_t(instant.units[kChII]);
    }
    doc->ProcessRecord();
    return f;
}

struct Measured {
    EcgValues values;
    int nDominant = 0;
};

Measured Measure(const CZM540Doc& doc) {
    auto scratch = std::make_unique<MeasurementScratch>();
    auto d = std::make_unique<EcgDelineation>();
    const TraceSet traces = RecordingTraces(doc);
    DelineateTraces(traces, DetectBeats(traces, *scratch), *d, *scratch);
    Measured m;
    m.values = IntervalsAndAmplitudes(*d, d->global, doc.m_bTwelveLead ? kLeadI : kLeadII);
    for (int b = 0; b < d->nBeats; ++b)
        m.nDominant += d->dominant[std::size_t(b)] ? 1 : 0;
    return m;
}

} // namespace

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
            const Measured m = Measure(*Record(o, bTwelveLead)->doc);
            EXPECT_FALSE(m.values.pMs);
            EXPECT_FALSE(m.values.prMs);
            EXPECT_TRUE(m.values.qrsMs);
            EXPECT_TRUE(m.values.qtMs);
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
