// The continuous EDF+ file: what a second of monitoring costs to write, and what putting the
// file on the disk costs, which it does every fourth second.
#include "BenchSupport.h"

#include "ContinuousEdf.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Takes every call and keeps nothing: the writer's own work alone.
class NullSink : public EdfSink {
  public:
    bool WriteAt(std::int64_t, std::span<const char> bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        return true;
    }
    bool Truncate(std::int64_t) override { return true; }
    bool Sync() override { return true; }
    QString ErrorString() const override { return {}; }
};

std::vector<std::int8_t> OneSecond(int s) {
    std::mt19937 gen{unsigned(s)};
    std::vector<std::int8_t> samples(kSamplesPerSecond);
    for (int k = 0; k < kSamplesPerSecond; ++k)
        samples[std::size_t(k)] = SyntheticSample(s * kSamplesPerSecond + k, 1.0, gen);
    return samples;
}

// Argument 0: into nothing (building the record); 1: into a file on the disk, synced every
// fourth second as in a session. Every tenth second brings an annotation. A new file every hour
// of recording keeps the disk use small.
void BM_ContinuousEdfSecond(benchmark::State& state) {
    const bool bFile = state.range(0) != 0;
    state.SetLabel(bFile ? "file, synced every 4 s" : "no file");
    QTemporaryDir dir;
    const std::vector<std::int8_t> samples = OneSecond(1);
    const std::vector<EdfAnnotation> alarm = {{0.0, -1.0, QStringLiteral("Alarm: asystole")}};
    CContinuousEdfWriter writer;
    QString error;
    int nFiles = 0;
    auto open = [&] {
        const bool bOpened =
            bFile ? writer.Open(dir.filePath(QStringLiteral("s%1.edf").arg(nFiles++)), {}, {}, {},
                                &error)
                  : writer.Open(std::make_unique<NullSink>(), {}, {}, {}, &error);
        if (!bOpened)
            state.SkipWithError(qPrintable(error));
        return bOpened;
    };
    if (!open())
        return;
    std::vector<EdfAnnotation> annotations;
    for (auto _ : state) {
        const std::int64_t s = writer.Records();
        annotations.clear();
        if (s % 10 == 0) {
            annotations = alarm;
            annotations[0].onset = double(s) + 0.25;
        }
        if (!writer.AppendSecond(samples, annotations, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        if (writer.Records() == 3600) {
            state.PauseTiming();
            writer.Close(&error);
            QFile::remove(dir.filePath(QStringLiteral("s%1.edf").arg(nFiles - 1)));
            const bool bOpened = open();
            state.ResumeTiming();
            if (!bOpened)
                break;
        }
    }
    writer.Close(&error);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContinuousEdfSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One record written to a file and the file put on the disk: the price of the sync alone is
// this less the file's write above.
void BM_ContinuousEdfSync(benchmark::State& state) {
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<EdfSink> file = CreateEdfFile(dir.filePath(QStringLiteral("sync.edf")), &error);
    if (!file) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const std::vector<char> record(kContinuousEdfRecordBytes, 1);
    std::int64_t offset = kContinuousEdfHeaderBytes;
    for (auto _ : state) {
        if (!file->WriteAt(offset, record) || !file->Sync()) {
            state.SkipWithError(qPrintable(file->ErrorString()));
            break;
        }
        offset += kContinuousEdfRecordBytes;
    }
}
BENCHMARK(BM_ContinuousEdfSync)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
