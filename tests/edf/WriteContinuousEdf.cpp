// Writes a continuous recording's EDF+ file for check-continuous-edf.py:
//
//   write_continuous_edf OUT.edf SECONDS [--killed-mid-record]
//
// SECONDS seconds of lead II, sample k of second s being the byte 7 s + 13 k, with annotations
// (an event at 2.5 s, an asystole alarm from 4 s for 3.25 s and its end at 7.25 s, and at 3.5 s
// four events of 80 characters, two of which wait for room in the next record), then closed.
// With --killed-mid-record the program kills itself (SIGKILL) halfway through writing the next
// second, as a crash would.
#include "ContinuousEdf.h"

#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The file, until the write of record `killAt` has put down half of it.
class KilledSink : public EdfSink {
  public:
    KilledSink(std::unique_ptr<EdfSink> file, std::int64_t killAt)
        : m_file(std::move(file)),
          m_killOffset(kContinuousEdfHeaderBytes + killAt * kContinuousEdfRecordBytes) {}
    bool WriteAt(std::int64_t offset, std::span<const char> bytes) override {
        if (m_killOffset >= 0 && offset == m_killOffset) {
            m_file->WriteAt(offset, bytes.first(bytes.size() / 2));
            std::raise(SIGKILL);
        }
        return m_file->WriteAt(offset, bytes);
    }
    bool Truncate(std::int64_t size) override { return m_file->Truncate(size); }
    bool Sync() override { return m_file->Sync(); }
    QString ErrorString() const override { return m_file->ErrorString(); }

  private:
    std::unique_ptr<EdfSink> m_file;
    std::int64_t m_killOffset;
};

int Fail(const QString& text) {
    std::fprintf(stderr, "write_continuous_edf: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_continuous_edf OUT.edf SECONDS [--killed-mid-record]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int nSeconds = std::atoi(argv[2]);
    const bool bKilled = argc > 3 && std::strcmp(argv[3], "--killed-mid-record") == 0;

    QString error;
    std::unique_ptr<EdfSink> file = CreateEdfFile(path, &error);
    if (!file)
        return Fail(error);
    if (bKilled)
        file = std::make_unique<KilledSink>(std::move(file), nSeconds);
    const EdfPatient patient{QStringLiteral("2026-117"), QLatin1Char('F'), QDate(2019, 3, 4),
                             QStringLiteral("Mimi")};
    const EdfRecordingInfo recording{QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)),
                                     QStringLiteral("2026-117"), QStringLiteral("Dr Hale")};
    CContinuousEdfWriter writer;
    if (!writer.Open(std::move(file), ContinuousEdfSignal{kLeadII, 0.0}, patient, recording,
                     &error))
        return Fail(error);

    std::vector<std::int8_t> samples(kSamplesPerSecond);
    for (int s = 0; s < nSeconds + (bKilled ? 1 : 0); ++s) {
        for (int k = 0; k < kSamplesPerSecond; ++k)
            samples[std::size_t(k)] = std::int8_t(std::uint8_t(7 * s + 13 * k));
        std::vector<EdfAnnotation> annotations;
        if (s == 2)
            annotations.push_back({2.5, -1.0, QStringLiteral("atropine 0.02 mg/kg")});
        if (s == 3)
            for (int n = 1; n <= 4; ++n)
                annotations.push_back(
                    {3.5, -1.0, QStringLiteral("event %1 ").arg(n).leftJustified(80, '.')});
        if (s == 4)
            annotations.push_back({4.0, 3.25, QStringLiteral("Alarm: asystole")});
        if (s == 7)
            annotations.push_back({7.25, -1.0, QStringLiteral("Alarm ended: asystole")});
        if (!writer.AppendSecond(samples, annotations, &error))
            return Fail(error);
    }
    return writer.Close(&error) ? 0 : Fail(error);
}
