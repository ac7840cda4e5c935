/*
 * Sums up a continuous monitoring EDF file as text. The reader is opened and its annotations are
 * read first. The samples are then taken in whole stretches of kStretchSeconds, and each stretch
 * is smoothed, filtered and searched for beats as the live rate is. The stretch rates are folded
 * into a lowest, a highest and a time-weighted mean. The output gives the header's label and
 * start, the duration, those rates, and the annotations sorted into alarms and events. Any failure
 * of the reader ends the summary with false and its reason in error.
 */
#include "ContinuousSummary.h"

#include "ContinuousEdfReader.h"
#include "Measurements.h"
#include "SignalFilter.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The heart rate is measured on stretches of this many seconds, as the live rate is.
constexpr int kStretchSeconds = 10;

// Formats seconds as hours:mm:ss, rounding to the nearest second and treating negative times as 0.
// For example, 3725.4 becomes 3725 and so "1:02:05". Hours are neither padded nor capped at 24.
QString Clock(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool LooksLikeEdf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // An unreadable file, or one shorter than 8 bytes, is not taken as EDF. The first 8 bytes of
    // an EDF header are its version field, "0" padded with spaces.
    return f.read(8) == QByteArrayLiteral("0       ");
}

bool SummariseContinuousFile(const QString& path, QString* text, QString* error) {
    CContinuousEdfReader reader;
    if (!reader.Open(path, error))
        return false;
    QList<EdfAnnotation> notes;
    std::int64_t nDamaged = 0;
    if (!reader.ReadAnnotations(&notes, &nDamaged, error))
        return false;

    // The rate of each stretch, processed as the live rate's samples are.
    const auto scratch = std::make_unique<MeasurementScratch>();
    // Holds one stretch's worth of samples. The loop reads only whole stretches, so a trailing
    // part shorter than a stretch counts toward the duration but not toward the heart rate.
    std::vector<std::int8_t> units(std::size_t(kStretchSeconds * kSamplesPerSecond));
    std::vector<double> trace(units.size());
    std::optional<double> lowest, highest;
    double beatsSum = 0.0, secondsSum = 0.0;
    const std::int64_t nSamples = reader.Samples();
    for (std::int64_t first = 0; first + std::int64_t(units.size()) <= nSamples;
         first += std::int64_t(units.size())) {
        if (!reader.ReadUnits(first, units, error))
            return false;
        // The stored units are widened to doubles because smoothing and filtering change the trace
        // in place.
        std::copy(units.begin(), units.end(), trace.begin());
        SmoothTrace(trace);
        FilterTrace(trace, 100.0, kSampleRate);
        TraceSet set;
        set.nLeads = 1;
        set.nSamples = int(trace.size());
        set.leads[0] = trace.data();
        const std::span<const int> beats = DetectBeats(set, *scratch);
        const std::optional<double> rate = HeartRateOfBeats(beats);
        // A stretch with no rate is left out of the lowest, highest and mean alike. A file with no
        // stretch that has a rate reports its heart rate as a dash.
        if (!rate)
            continue;
        // value_or(*rate) lets the first rate found set both extremes.
        lowest = std::min(lowest.value_or(*rate), *rate);
        highest = std::max(highest.value_or(*rate), *rate);
        // Sums beats, not rates. A 60 bpm stretch adds 10 beats and a 90 bpm one adds 15, so the
        // mean printed below is 25 × 60 / 20 s = 75 bpm.
        beatsSum += *rate * kStretchSeconds / 60.0;
        secondsSum += kStretchSeconds;
    }

    const ContinuousEdfHeader& h = reader.Header();
    const double seconds = double(nSamples) / kSamplesPerSecond;
    QString out;
    out += QStringLiteral("continuous monitoring: %1, %2 samples a second\n")
               .arg(h.label)
               .arg(kSamplesPerSecond);
    out += QStringLiteral("start: %1\n")
               .arg(h.start.isValid() ? h.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : QStringLiteral("not known"));
    out += QStringLiteral("duration: %1 (%2 s)\n").arg(Clock(seconds)).arg(nSamples / 300);
    if (lowest)
        out += QStringLiteral("heart rate: lowest %1, mean %2, highest %3 bpm (over %4-s "
                              "stretches)\n")
                   .arg(std::lround(*lowest))
                   .arg(std::lround(beatsSum * 60.0 / secondsSum))
                   .arg(std::lround(*highest))
                   .arg(kStretchSeconds);
    else
        out += QStringLiteral("heart rate: —\n");
    QStringList alarms, events;
    for (const EdfAnnotation& a : notes) {
        const QString line = QStringLiteral("  %1  %2\n").arg(Clock(a.onset), a.text);
        // Annotations beginning with "Alarm" are listed as alarms. The "Recording starts" and
        // "Padding" markers are dropped, and every other annotation is an event.
        if (a.text.startsWith(QLatin1String("Alarm")))
            alarms << line;
        else if (a.text != QLatin1String("Recording starts") && a.text != QLatin1String("Padding"))
            events << line;
    }
    out +=
        QStringLiteral("alarms: %1\n").arg(alarms.isEmpty() ? QStringLiteral("none") : QString());
    out += alarms.join(QString());
    out +=
        QStringLiteral("events: %1\n").arg(events.isEmpty() ? QStringLiteral("none") : QString());
    out += events.join(QString());
    // This line appears only when ReadAnnotations reported damaged records.
    if (nDamaged > 0)
        out += QStringLiteral("damaged annotation records: %1\n").arg(nDamaged);
    *text = out;
    return true;
}
