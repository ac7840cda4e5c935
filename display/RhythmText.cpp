/*
 * Turns a BeatRhythm into the text used for its counts, runs, pauses, heart rates and interval
 * spread. Every beat index taken from a run or pause passes through BeatSample, so an index
 * outside the beats gives an empty string instead of a read into the samples. Missing or
 * non-finite figures become a dash.
 */
#include "RhythmText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Callers check isfinite first, since std::lround of NaN or infinity has no defined result; halves
// round away from zero, so 149.5 gives "150".
QString Whole(double value) {
    return QString::number(std::lround(value));
}

} // namespace

int ListedRuns(const BeatRhythm& rhythm) {
    // A negative count lists none, and a count above kMaxRuns lists only kMaxRuns.
    return std::clamp(rhythm.nRuns, 0, kMaxRuns);
}

int ListedPauses(const BeatRhythm& rhythm) {
    return std::clamp(rhythm.nPauses, 0, kMaxPauses);
}

std::optional<int> BeatSample(const BeatRhythm& rhythm, int b) {
    // The bound is the smaller of nBeats and kMaxBeats, so an index at or past kMaxBeats is
    // refused even when nBeats claims more beats.
    if (b < 0 || b >= std::min(rhythm.nBeats, kMaxBeats))
        return std::nullopt;
    return rhythm.samples[std::size_t(b)];
}

QString BeatTimeText(int sample) {
    // The division is done in double so the fraction survives, then shown with two decimals: 6.2
    // prints as "6.20 s".
    return QStringLiteral("%1 s").arg(double(sample) / kSampleRate, 0, 'f', 2);
}

QString RhythmCountsText(const BeatRhythm& rhythm) {
    QStringList counts;
    for (int c = 0; c < kBeatClassCount; ++c)
        counts << QStringLiteral("%1 %2")
                      .arg(QChar::fromLatin1(BeatClassLetter(BeatClass(c))))
                      .arg(rhythm.Count(BeatClass(c)));
    return counts.join(QStringLiteral(", "));
}

QString RhythmRunText(const BeatRhythm& rhythm, const BeatRun& run) {
    const std::optional<int> first = BeatSample(rhythm, run.nFirst);
    if (!first)
        return QString();
    const QChar letter = QChar::fromLatin1(BeatClassLetter(run.cls));
    // Only a length of exactly 2 is a couplet; any other length, 1 included, reads "run of N".
    QString text = run.nLength == 2 ? QStringLiteral("%1 couplet").arg(letter)
                                    : QStringLiteral("%1 run of %2").arg(letter).arg(run.nLength);
    text += QStringLiteral(" at ") + BeatTimeText(*first);
    // A zero, negative or non-finite rate drops the ", N bpm" part.
    if (run.rateBpm > 0.0 && std::isfinite(run.rateBpm))
        text += QStringLiteral(", %1 bpm").arg(Whole(run.rateBpm));
    return text;
}

QString RhythmPauseText(const BeatRhythm& rhythm, const RhythmPause& pause) {
    const std::optional<int> end = BeatSample(rhythm, pause.nBeat);
    if (!end || !std::isfinite(pause.ms))
        return QString();
    return QStringLiteral("%1 ms, ending at %2").arg(Whole(pause.ms), BeatTimeText(*end));
}

QString RhythmRatesText(const BeatRhythm& rhythm) {
    // Each of the three is optional: with all absent, one dash. Otherwise each absent or
    // non-finite part is a dash, so min 62, no mean, max 148 gives "62 / — / 148 bpm".
    if (!rhythm.hrMinBpm && !rhythm.hrMeanBpm && !rhythm.hrMaxBpm)
        return QStringLiteral("—");
    const auto part = [](std::optional<double> bpm) {
        return bpm && std::isfinite(*bpm) ? Whole(*bpm) : QStringLiteral("—");
    };
    return QStringLiteral("%1 / %2 / %3 bpm")
        .arg(part(rhythm.hrMinBpm), part(rhythm.hrMeanBpm), part(rhythm.hrMaxBpm));
}

QString RhythmRrSdText(const BeatRhythm& rhythm) {
    return rhythm.rrSdMs && std::isfinite(*rhythm.rrSdMs)
               ? QStringLiteral("%1 ms").arg(Whole(*rhythm.rrSdMs))
               : QStringLiteral("—");
}
