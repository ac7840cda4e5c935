#include "EcgAnalysis.h"
#include "EmulatedRecording.h"
#include "Qtdb.h"
#include "TestSupport.h"
#include "ZM540Doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using qtdb::ClassedBeat;
using qtdb::MatchPairs;

namespace {

struct Recorded {
    std::unique_ptr<DocFixture> fixture = std::make_unique<DocFixture>();
    std::unique_ptr<EcgAnalysis> analysis = std::make_unique<EcgAnalysis>();
    std::vector<EcgBeatTruth> truth;    // the beats made within the recording
    std::vector<EcgPWaveTruth> blocked; // the P waves not conducted within it
    const BeatRhythm& Rhythm() const { return analysis->rhythm; }
};

// Beats this near an end of a recording cannot be told from the edge: neither counted nor
// looked for.
constexpr double kEndSeconds = 0.15;

// The emulated animal recorded as a stopped session leaves it, analysed, with what the
// emulator made: beats whose R peak lies in the recording, clear of its ends.
std::unique_ptr<Recorded> Record(const EcgOptions& options, bool bTwelveLead,
                                 Species species = Species::Dog) {
    auto r = std::make_unique<Recorded>();
    CZM540Doc& doc = *r->fixture->doc;
    RecordEmulated(doc, options, bTwelveLead);
    doc.m_details.species = species;
    auto scratch = std::make_unique<MeasurementScratch>();
    AnalyseRecording(doc, *r->analysis, *scratch);

    SyntheticEcg ecg(options);
    EcgInstant instant;
    for (int i = 0; i < doc.m_nSamples; ++i)
        ecg.Next(&instant);
    const double end = double(doc.m_nSamples) / kSampleRate;
    for (const EcgBeatTruth& b : ecg.Beats())
        if (b.dRPeak > kEndSeconds && b.dRPeak < end - kEndSeconds)
            r->truth.push_back(b);
    for (const EcgPWaveTruth& p : ecg.BlockedPWaves())
        if (p.dPOn > 0.0 && p.dPOff < end)
            r->blocked.push_back(p);
    return r;
}

char LetterOf(EcgBeatKind kind) {
    switch (kind) {
    case EcgBeatKind::Supraventricular:
        return 'S';
    case EcgBeatKind::Ventricular:
        return 'V';
    case EcgBeatKind::Sinus:
        break;
    }
    return 'N';
}

int CountOf(const std::vector<EcgBeatTruth>& truth, EcgBeatKind kind) {
    int n = 0;
    for (const EcgBeatTruth& b : truth)
        n += b.kind == kind ? 1 : 0;
    return n;
}

EcgOptions Options(Animal animal, double bpm, const char* script, bool bSteady = true) {
    EcgOptions o;
    o.animal = animal;
    o.dRateBpm = bpm;
    o.rhythm = script;
    o.bSteadyRate = bSteady;
    return o;
}

} // namespace

// The emulator's scripted rhythms, whose every beat is known: each beat found (within 150 ms of
// its R peak, none extra) and named as the emulator made it, in both modes; through noise, hum
// and wander every beat is still found and at most one in fifty (or one) named otherwise.
TEST(Rhythm, EveryBeatOfTheScriptedRhythmsFoundAndNamed) {
    struct Case {
        const char* name;
        Animal animal;
        double bpm;
        const char* script;
        bool bAtrialFibrillation = false;
    };
    const Case cases[] = {
        {"dog, single VPCs", Animal::Dog, 120, "NNNNNNNV"},
        {"dog, couplets", Animal::Dog, 150, "NNNNNNVV"},
        {"dog, ventricular tachycardia", Animal::Dog, 100, "NNNNNNNNVVVV"},
        {"dog, slow, VPCs", Animal::Dog, 50, "NNNNV"},
        {"dog, supraventricular premature", Animal::Dog, 110, "NNNNNNS"},
        {"dog, supraventricular run", Animal::Dog, 90, "NNNNNNNNSSS"},
        {"cat, VPCs", Animal::Cat, 180, "NNNNNNV"},
        {"cat, fast, supraventricular premature", Animal::Cat, 220, "NNNNNNNS"},
        {"dog, atrial fibrillation with VPCs", Animal::Dog, 140, "NNNNNNNV", true},
        // The ends of the range of rates, the cat's small complexes at the top of it.
        {"dog, 30 a minute", Animal::Dog, 30, ""},
        {"cat, 300 a minute", Animal::Cat, 300, ""},
        {"cat, 300 a minute, VPCs", Animal::Cat, 300, "NNNNNNNNNV"},
    };
    for (const Case& c : cases)
        for (const bool bTwelveLead : {false, true})
            for (const bool bNoisy : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (bTwelveLead ? ", 12-lead" : ", monitoring")
                             << (bNoisy ? ", noise, hum and wander" : ""));
                EcgOptions o = Options(c.animal, c.bpm, c.script, !c.bAtrialFibrillation);
                o.bAtrialFibrillation = c.bAtrialFibrillation;
                o.bNoise = o.bHum = o.bWander = bNoisy;
                o.nSeed = 11;
                const auto r =
                    Record(o, bTwelveLead, c.animal == Animal::Cat ? Species::Cat : Species::Dog);
                std::vector<ClassedBeat> reference, named;
                for (const EcgBeatTruth& b : r->truth)
                    reference.push_back({b.dRPeak, LetterOf(b.kind)});
                const BeatRhythm& rhythm = r->Rhythm();
                const double end = double(r->fixture->doc->m_nSamples) / kSampleRate;
                for (int b = 0; b < rhythm.nBeats; ++b) {
                    const double at = double(rhythm.samples[std::size_t(b)]) / kSampleRate;
                    if (at > kEndSeconds && at < end - kEndSeconds)
                        named.push_back({at, BeatClassLetter(rhythm.classes[std::size_t(b)])});
                }
                std::vector<double> referenceTimes, namedTimes;
                for (const ClassedBeat& b : reference)
                    referenceTimes.push_back(b.seconds);
                for (const ClassedBeat& b : named)
                    namedTimes.push_back(b.seconds);
                const std::vector<int> match = MatchPairs(referenceTimes, namedTimes, 0.15);
                ASSERT_FALSE(reference.empty());
                EXPECT_EQ(named.size(), reference.size());
                int nMisnamed = 0;
                for (std::size_t i = 0; i < reference.size(); ++i) {
                    SCOPED_TRACE(testing::Message() << "beat at " << reference[i].seconds << " s");
                    ASSERT_GE(match[i], 0);
                    const bool bNamed = named[std::size_t(match[i])].cls == reference[i].cls;
                    if (!bNoisy) {
                        EXPECT_TRUE(bNamed) << "named " << named[std::size_t(match[i])].cls
                                            << ", made " << reference[i].cls;
                    }
                    nMisnamed += bNamed ? 0 : 1;
                }
                EXPECT_LE(nMisnamed, std::max(1, int(reference.size()) / 50));
            }
}

// What the rhythm adds up to, counted by hand from the scripts: the counts, couplets and runs
// with their rates, pauses, blocked P waves and the findings.
TEST(Rhythm, SummaryOfTheScriptedRhythms) {
    // Dog at 120 a minute: one interval is 500 ms; premature beats come 0.62 of it (310 ms,
    // 193.5 a minute) after the beat before them.
    {
        const auto r = Record(Options(Animal::Dog, 120, "NNNNNNVV"), false);
        const BeatRhythm& rhythm = r->Rhythm();
        const int nV = CountOf(r->truth, EcgBeatKind::Ventricular);
        ASSERT_GT(nV, 4);
        EXPECT_EQ(rhythm.Count(BeatClass::V), nV);
        EXPECT_EQ(rhythm.Count(BeatClass::S), 0);
        ASSERT_EQ(rhythm.nRuns, nV / 2);
        for (int i = 0; i < rhythm.nRuns; ++i) {
            EXPECT_EQ(rhythm.runs[std::size_t(i)].nLength, 2);
            EXPECT_EQ(rhythm.runs[std::size_t(i)].cls, BeatClass::V);
            EXPECT_NEAR(rhythm.runs[std::size_t(i)].rateBpm, 193.5, 2.0);
        }
        EXPECT_EQ(rhythm.nPauses, 0);
        EXPECT_EQ(RhythmLabel(rhythm),
                  QStringLiteral("Sinus rhythm; Ventricular premature complexes (%1)").arg(nV));
    }
    // A run of four: ventricular tachycardia at 193.5 a minute.
    {
        const auto r = Record(Options(Animal::Dog, 120, "NNNNNNNNNNVVVV"), false);
        const BeatRhythm& rhythm = r->Rhythm();
        ASSERT_GE(rhythm.nRuns, 1);
        EXPECT_EQ(rhythm.runs[0].nLength, 4);
        EXPECT_NEAR(rhythm.runs[0].rateBpm, 193.5, 2.0);
    }
    // Sinus pauses of two missing beats at 60 a minute: 3 s from beat to beat.
    {
        const auto r = Record(Options(Animal::Dog, 60, "NNNNN--"), false);
        const BeatRhythm& rhythm = r->Rhythm();
        EXPECT_EQ(rhythm.Count(BeatClass::N), int(r->truth.size()));
        ASSERT_GE(rhythm.nPauses, 4);
        for (int i = 0; i < rhythm.nPauses; ++i)
            EXPECT_NEAR(rhythm.pauses[std::size_t(i)].ms, 3000.0, 10.0);
        EXPECT_NEAR(*rhythm.hrMinBpm, 60000.0 / ((3000.0 + 3 * 1000.0) / 4), 1.0); // 40
        EXPECT_NEAR(*rhythm.hrMaxBpm, 60.0, 1.0);
    }
    // Second-degree AV block, one P wave in four not conducted.
    {
        const auto r = Record(Options(Animal::Dog, 120, "NNNB"), false);
        const BeatRhythm& rhythm = r->Rhythm();
        const int nBlocked = int(r->blocked.size());
        ASSERT_GT(nBlocked, 10);
        EXPECT_NEAR(rhythm.nBlockedP, nBlocked, 1);
        EXPECT_EQ(rhythm.Count(BeatClass::V) + rhythm.Count(BeatClass::S), 0);
        EXPECT_TRUE(rhythm.findings.contains(
            QStringLiteral("P waves not conducted (%1) — consider second-degree AV block")
                .arg(rhythm.nBlockedP)));
    }
    // Atrial fibrillation: irregular, no P waves, and no beat called supraventricular.
    {
        EcgOptions o = Options(Animal::Dog, 150, "", false);
        o.bAtrialFibrillation = true;
        const auto r = Record(o, true);
        const BeatRhythm& rhythm = r->Rhythm();
        EXPECT_EQ(rhythm.Count(BeatClass::S), 0);
        EXPECT_EQ(
            RhythmLabel(rhythm),
            QStringLiteral("Irregular rhythm without P waves — consider atrial fibrillation"));
    }
    // The rate against the species' range (dog 60 to 160, cat 140 to 240 a minute).
    struct RateCase {
        Animal animal;
        double bpm;
        const char* finding;
    };
    const RateCase rates[] = {
        {Animal::Dog, 120, "Sinus rhythm"},      {Animal::Dog, 200, "Sinus tachycardia"},
        {Animal::Dog, 45, "Sinus bradycardia"},  {Animal::Cat, 180, "Sinus rhythm"},
        {Animal::Cat, 260, "Sinus tachycardia"}, {Animal::Cat, 110, "Sinus bradycardia"},
    };
    for (const RateCase& c : rates) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm");
        const auto r = Record(Options(c.animal, c.bpm, ""), false,
                              c.animal == Animal::Cat ? Species::Cat : Species::Dog);
        EXPECT_EQ(RhythmLabel(r->Rhythm()), QString::fromUtf8(c.finding));
        EXPECT_NEAR(*r->Rhythm().hrMinBpm, c.bpm, 1.0);
        EXPECT_NEAR(*r->Rhythm().hrMaxBpm, c.bpm, 1.0);
    }
    // The rate swinging between 90 and 150 a minute every few seconds, with every P wave in
    // place: sinus arrhythmia, no premature beat.
    {
        EcgOptions o = Options(Animal::Dog, 90, "");
        for (int s = 3; s < 40; s += 3)
            o.rateSteps.push_back({double(s), s % 2 ? 150.0 : 90.0});
        const auto r = Record(o, false);
        EXPECT_EQ(RhythmLabel(r->Rhythm()), QStringLiteral("Sinus arrhythmia"));
        EXPECT_NEAR(*r->Rhythm().hrMinBpm, 90.0, 2.0);
        EXPECT_NEAR(*r->Rhythm().hrMaxBpm, 150.0, 2.0);
    }
}

// A running monitoring session's last 10 s, its ring wrapped: every beat the emulator made there
// is named as it made it, and found where it lies in the ring.
TEST(Rhythm, LiveBeatsOfAWrappedRingNamedWhereTheyLie) {
    DocFixture f;
    CZM540Doc& doc = *f.doc;
    doc.m_bTwelveLead = 0;
    doc.m_dCutoff = 40.0;
    doc.m_details.species = Species::Dog;
    const EcgOptions o = Options(Animal::Dog, 120, "NNNNNV");
    SyntheticEcg ecg(o);
    const int n = 6000, head = 2000;
    EcgInstant instant;
    for (int k = 0; k < n; ++k) {
        ecg.Next(&instant);
        doc.m_monitorRing[std::size_t((head - n + k + kMonitorCapacity) % kMonitorCapacity)] =
            std::int8_t(instant.units[kChII]);
    }
    auto scratch = std::make_unique<MeasurementScratch>();
    auto live = std::make_unique<LiveAnalysis>();
    AnalyseLive(doc, head, n, *live, *scratch);
    ASSERT_TRUE(live->rateBpm.has_value());
    // Each round of the script: four intervals of 500 ms, the V 310 ms after the N before it and
    // the next N 690 ms after the V (a compensatory pause): six intervals in 3 s, 120 a minute.
    EXPECT_NEAR(*live->rateBpm, 60000.0 / ((4 * 500.0 + 310.0 + 690.0) / 6), 2.0);

    // Sample k of the session lies at ring index head - n + k.
    const auto secondsAt = [&](int ringIndex) {
        return double((ringIndex - (head - n) + 2 * kMonitorCapacity) % kMonitorCapacity) /
               kSampleRate;
    };
    const double from = double(n - kLiveSpan) / kSampleRate + kEndSeconds;
    const double to = double(n) / kSampleRate - kEndSeconds;
    int nFound = 0, nV = 0;
    for (const EcgBeatTruth& b : ecg.Beats()) {
        if (b.dRPeak < from || b.dRPeak > to)
            continue;
        SCOPED_TRACE(testing::Message() << "beat at " << b.dRPeak << " s");
        int match = -1;
        for (int i = 0; i < live->rhythm.nBeats; ++i)
            if (std::abs(secondsAt(live->rhythm.samples[std::size_t(i)]) - b.dRPeak) <= 0.15)
                match = i;
        ASSERT_GE(match, 0);
        EXPECT_EQ(BeatClassLetter(live->rhythm.classes[std::size_t(match)]), LetterOf(b.kind));
        ++nFound;
        nV += b.kind == EcgBeatKind::Ventricular ? 1 : 0;
    }
    EXPECT_GE(nFound, 18);
    EXPECT_GE(nV, 3);
}
