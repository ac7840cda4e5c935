/*
 * Writes a single-lead ECG as an EDF+C file, one data record per second. Open writes the header
 * and only then takes the sink. Each AppendSecond turns the second's recorder bytes into 16-bit
 * samples, builds the record with its annotation area, writes it at its fixed offset and then
 * rewrites the header's record count; Close writes the count a last time and syncs. Annotations
 * that fit no record yet wait, oldest first, in a fixed ring of TALs that Queue fills and
 * BuildRecord drains. A failed write or sync sets a lasting failure that refuses every later
 * append until Close reports it and releases the sink, after which Open may be called again.
 */
#include "ContinuousEdf.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A recorder byte as its 16-bit sample: units / 33 mV scaled to ±3.9 mV over ±32767.
const std::array<std::int16_t, 256>& DigitalOfUnits() {
    // Built once, on first use. Indexing by the byte's unsigned value maps the signed range onto 0
    // to 255, so units -1 lands at index 255 and units 0 at index 0.
    static const std::array<std::int16_t, 256> table = [] {
        std::array<std::int16_t, 256> t{};
        for (int units = -128; units < 128; ++units)
            t[std::uint8_t(units)] = std::int16_t(
                std::lround(double(units) / kUnitsPerMv * (kEdfDigitalMax / kEdfByteRangeMv)));
        return t;
    }();
    return table;
}

// Onsets and durations are written to the microsecond, with at most 8 digits of seconds.
constexpr double kLongestSeconds = 1e8;

// Callers may pass a null error, and then the text is dropped.
void Report(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Rounds to the nearest microsecond, so 1.5 s becomes 1500000 and 0.0000004 s becomes 0.
std::int64_t Microseconds(double seconds) {
    return std::llround(seconds * 1e6);
}

} // namespace

CContinuousEdfWriter::CContinuousEdfWriter() {
    // Room for a whole annotation area, which is as far as BuildRecord lets m_tal grow.
    m_tal.reserve(kContinuousEdfAnnotationBytes);
}

CContinuousEdfWriter::~CContinuousEdfWriter() {
    QString ignored;
    // Whatever Close reports is discarded here; even a failed writer gives up its sink.
    Close(&ignored);
}

bool CContinuousEdfWriter::Open(const QString& path, const ContinuousEdfSignal& signal,
                                const EdfPatient& patient, const EdfRecordingInfo& recording,
                                QString* error) {
    // Refused before CreateEdfFile is called, so an open writer never creates a second file.
    if (m_sink) {
        Report(error, QStringLiteral("a recording file is already open"));
        return false;
    }
    QString reason;
    std::unique_ptr<EdfSink> file = CreateEdfFile(path, &reason);
    if (!file) {
        Report(error, reason);
        return false;
    }
    return Open(std::move(file), signal, patient, recording, error);
}

bool CContinuousEdfWriter::Open(std::unique_ptr<EdfSink> sink, const ContinuousEdfSignal& signal,
                                const EdfPatient& patient, const EdfRecordingInfo& recording,
                                QString* error) {
    if (m_sink) {
        Report(error, QStringLiteral("a recording file is already open"));
        return false;
    }
    // The low-pass is written with up to six significant digits, so 40.0 Hz becomes "LP:40Hz"; a
    // zero or negative cutoff writes "none".
    const QByteArray prefilter =
        signal.dLowPassHz > 0.0
            ? QStringLiteral("LP:%1Hz").arg(signal.dLowPassHz, 0, 'g', 6).toLatin1()
            : QByteArray("none");
    const EdfSignalFields fields[] = {{EdfLeadLabel(signal.nLead), prefilter, kSamplesPerSecond}};
    const QByteArray header =
        EdfHeader(patient, recording, fields, kEdfByteRangeText, kContinuousEdfAnnotationBytes, 0);
    Q_ASSERT(header.size() == kContinuousEdfHeaderBytes);
    // Synced before the writer takes the sink. On failure the sink is destroyed with this call,
    // and the writer stays closed with its earlier state untouched.
    if (!sink->WriteAt(0, header) || !sink->Sync()) {
        Report(
            error,
            QStringLiteral("writing the recording's header failed: %1").arg(sink->ErrorString()));
        return false;
    }
    m_sink = std::move(sink);
    // State is reset only once the header is on the disk, ready for the first AppendSecond.
    m_nRecords = 0;
    m_bFailed = false;
    m_failure.clear();
    m_nPendingHead = 0;
    m_nPending = 0;
    return true;
}

// Why `a` cannot go into the file; empty when it can.
QString CContinuousEdfWriter::RefusalOf(const EdfAnnotation& a) const {
    // The test is negated so that a NaN onset, which fails both comparisons, is refused too. The
    // range is half-open, so an onset of exactly 10^8 s is refused.
    if (!(a.onset >= 0.0 && a.onset < kLongestSeconds))
        return QStringLiteral("the annotation \"%1\" has an onset of %2 s, outside 0 to "
                              "100000000 s")
            .arg(a.text)
            .arg(a.onset);
    // Any negative duration means none; NaN is no duration either way.
    if (std::isnan(a.duration) || a.duration >= kLongestSeconds)
        return QStringLiteral("the annotation \"%1\" has a duration of %2 s, beyond 100000000 s")
            .arg(a.text)
            .arg(a.duration);
    // The text is checked after trimming, so a text of only spaces counts as empty.
    if (a.text.trimmed().isEmpty())
        return QStringLiteral("an annotation at %1 s has no text").arg(a.onset);
    // The ring holds at most kContinuousEdfMaxPending TALs. The next annotation is refused rather
    // than overwriting the oldest.
    if (m_nPending == kContinuousEdfMaxPending)
        return QStringLiteral("no room for the annotation \"%1\": %2 are waiting already")
            .arg(a.text)
            .arg(kContinuousEdfMaxPending);
    return {};
}

void CContinuousEdfWriter::Queue(const EdfAnnotation& annotation) {
    const QByteArray text =
        EdfAnnotationText(annotation.text.trimmed(), kContinuousEdfMaxTextBytes);
    // This is the slot after the last waiting one: with the head at 62 and 3 waiting, it is (62 +
    // 3) % 64 = 1.
    QByteArray& tal =
        m_pending[std::size_t((m_nPendingHead + m_nPending) % kContinuousEdfMaxPending)];
    tal.resize(0);
    // Any negative duration is passed as -1 instead of being converted, so -0.5 s and -3 s give
    // the same duration part.
    AppendEdfTal(tal, Microseconds(annotation.onset),
                 annotation.duration >= 0.0 ? Microseconds(annotation.duration) : -1, text);
    ++m_nPending;
}

// The samples, the record's time-keeping TAL, then the waiting annotations in their order as
// long as the next one fits; `nTaken` of them went in.
void CContinuousEdfWriter::BuildRecord(std::span<const std::int8_t> samples, int* nTaken) {
    const auto& digital = DigitalOfUnits();
    char* out = m_record.data();
    // Each recorder byte is looked up and stored little-endian, two bytes apart, filling the first
    // kContinuousEdfSampleBytes of m_record.
    for (int k = 0; k < kSamplesPerSecond; ++k)
        qToLittleEndian(digital[std::uint8_t(samples[std::size_t(k)])], out + 2 * k);

    m_tal.resize(0);
    // Every record begins with its time-keeping TAL for record m_nRecords. The first record also
    // carries a "Recording starts" entry at 0 s.
    AppendEdfTimeKeepingTal(m_tal, m_nRecords);
    if (m_nRecords == 0)
        AppendEdfTal(m_tal, 0, -1, "Recording starts");
    int n = 0;
    // The loop stops at the first TAL that does not fit instead of skipping it, so waiting
    // annotations keep their order. With the head at 10 and 3 waiting, slots 10, 11 and 12 are
    // tried in turn.
    while (n < m_nPending) {
        const QByteArray& tal =
            m_pending[std::size_t((m_nPendingHead + n) % kContinuousEdfMaxPending)];
        if (m_tal.size() + tal.size() > kContinuousEdfAnnotationBytes)
            break;
        m_tal += tal;
        ++n;
    }
    *nTaken = n;
    char* annotations = out + kContinuousEdfSampleBytes;
    // The unused tail of the area is zeroed; that zero is where a reader's TAL loop stops.
    std::memcpy(annotations, m_tal.constData(), std::size_t(m_tal.size()));
    std::memset(annotations + m_tal.size(), 0,
                std::size_t(kContinuousEdfAnnotationBytes - m_tal.size()));
}

bool CContinuousEdfWriter::AppendSecond(std::span<const std::int8_t> samples,
                                        std::span<const EdfAnnotation> annotations,
                                        QString* error) {
    if (!m_sink) {
        Report(error, QStringLiteral("no recording file is open"));
        return false;
    }
    if (m_bFailed) {
        Report(error, QStringLiteral("the recording file takes no more data after an earlier "
                                     "failure: %1")
                          .arg(m_failure));
        return false;
    }
    if (samples.size() != std::size_t(kSamplesPerSecond)) {
        Report(error, QStringLiteral("a second holds %1 samples, not %2")
                          .arg(kSamplesPerSecond)
                          .arg(samples.size()));
        return false;
    }
    if (m_nRecords >= kContinuousEdfMaxRecords) {
        Report(error, QStringLiteral("the recording file holds the most seconds an EDF+ file can "
                                     "count (%1)")
                          .arg(kContinuousEdfMaxRecords));
        return false;
    }
    // What cannot go in is left out, never the samples.
    QString refusal;
    // Acceptable annotations are queued even when others in the same call are refused. Only the
    // first refusal's reason is kept for the error.
    int nRefused = 0;
    for (const EdfAnnotation& a : annotations) {
        const QString reason = RefusalOf(a);
        if (reason.isEmpty())
            Queue(a);
        else if (nRefused++ == 0)
            refusal = reason;
    }

    int nTaken = 0;
    BuildRecord(samples, &nTaken);
    // Records have a fixed size, so record n starts at 768 + 856 n bytes; the third record
    // (m_nRecords 2) starts at byte 2480.
    const std::int64_t offset =
        kContinuousEdfHeaderBytes + m_nRecords * std::int64_t(kContinuousEdfRecordBytes);
    if (!m_sink->WriteAt(offset, m_record))
        return FailWrite(error);
    char count[kEdfRecordCountWidth];
    // The count m_nRecords + 1 goes out only after the record itself. m_nRecords is not raised
    // until both writes succeed, so FailWrite cuts this record back off whichever write failed.
    PutEdfRecordCount(count, m_nRecords + 1);
    if (!m_sink->WriteAt(kEdfRecordCountOffset, count))
        return FailWrite(error);

    ++m_nRecords;
    // The TALs taken leave from the head: a head of 63 with 2 taken becomes (63 + 2) % 64 = 1.
    m_nPendingHead = (m_nPendingHead + nTaken) % kContinuousEdfMaxPending;
    m_nPending -= nTaken;
    // A sync runs after records 4, 8, 12 and so on. A failed sync comes after the count was
    // raised, so the record stays counted.
    if (m_nRecords % kContinuousEdfSyncEvery == 0 && !m_sink->Sync())
        return FailSync(error);
    // Refused annotations make the call return false even though the second was written and
    // counted.
    if (nRefused > 0) {
        Report(error,
               nRefused == 1
                   ? QStringLiteral("the second was written without an annotation: %1").arg(refusal)
                   : QStringLiteral("the second was written without %1 annotations: %2, "
                                    "and more")
                         .arg(nRefused)
                         .arg(refusal));
        return false;
    }
    return true;
}

// A write fell short: back to the whole records written before it, with the count to match, as
// far as the system lets us.
bool CContinuousEdfWriter::FailWrite(QString* error) {
    // The failure lasts: every later AppendSecond is refused, and Close returns this text.
    m_bFailed = true;
    m_failure = QStringLiteral("writing the recording failed: %1").arg(m_sink->ErrorString());
    char count[kEdfRecordCountWidth];
    PutEdfRecordCount(count, m_nRecords);
    // Truncating to the whole records, writing the matching count and syncing are tried in that
    // order. The first step to fail stops the rest, and its error is appended to the message.
    if (!m_sink->Truncate(kContinuousEdfHeaderBytes +
                          m_nRecords * std::int64_t(kContinuousEdfRecordBytes)) ||
        !m_sink->WriteAt(kEdfRecordCountOffset, count) || !m_sink->Sync())
        m_failure += QStringLiteral("; cutting the file back to its last whole second failed "
                                    "too: %1")
                         .arg(m_sink->ErrorString());
    Report(error, m_failure);
    return false;
}

// Nothing is half written, but what the system kept of the last seconds is unknown.
bool CContinuousEdfWriter::FailSync(QString* error) {
    // There is no truncation here: the written records and the count agree, and only whether they
    // reached the disk is in doubt.
    m_bFailed = true;
    m_failure =
        QStringLiteral("putting the recording on the disk failed: %1").arg(m_sink->ErrorString());
    Report(error, m_failure);
    return false;
}

bool CContinuousEdfWriter::Close(QString* error) {
    // Closing a writer with no file, or one already closed, succeeds and reports nothing.
    if (!m_sink)
        return true;
    bool bClosed = true;
    // After a failure the count is not rewritten; FailWrite already set it to the records kept.
    if (m_bFailed) {
        Report(error, m_failure);
        bClosed = false;
    } else {
        char count[kEdfRecordCountWidth];
        PutEdfRecordCount(count, m_nRecords);
        if (!m_sink->WriteAt(kEdfRecordCountOffset, count) || !m_sink->Sync()) {
            Report(
                error,
                QStringLiteral("closing the recording file failed: %1").arg(m_sink->ErrorString()));
            bClosed = false;
        } else if (m_nPending > 0) {
            // Waiting annotations are dropped. The file is complete and its count written, yet
            // Close returns false to report them.
            Report(error,
                   QStringLiteral("%1 annotations found no room in the file before it closed")
                       .arg(m_nPending));
            bClosed = false;
        }
    }
    // The sink and the waiting TALs are released whatever happened above, so the writer can Open
    // again.
    m_sink.reset();
    for (QByteArray& tal : m_pending)
        tal.clear();
    m_nPendingHead = 0;
    m_nPending = 0;
    return bClosed;
}
