/*
 * Reads back a two-signal EDF+C recording, an ECG plus an annotation signal, through a seekable
 * QIODevice. Open checks the header strictly in ReadHeader and derives a linear millivolt scale
 * from the ECG's physical and digital limits and its unit. It then counts whole data records from
 * the device's size, dropping trailing records whose annotation area is all zeros. ReadUnits and
 * ReadMillivolts share ReadSamples, which caches one record's sample bytes in m_samples keyed by
 * m_nSamplesRecord, so reading forward touches the device once a record. ReadAnnotations parses
 * every record's TALs in large chunks and counts the records that do not parse instead of failing.
 * Every read needs a successful Open first; a failed Open leaves no device.
 */
#include "ContinuousEdfReader.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// With two signals the header is the 256-byte main part plus 256 bytes a signal, and only this
// exact size is accepted.
constexpr int kHeaderBytes = 256 * 3; // the main header and two signals
// Annotations longer than this a record are not what this program writes or reads.
constexpr int kMostAnnotationBytes = 65536;
// Physical limits beyond this (in the signal's unit) are no ECG's.
constexpr double kLargestPhysical = 1e7;

// Header field `width` bytes from `offset`, without the padding.
QByteArray Field(const char* header, int offset, int width) {
    // Fields are space-padded ASCII: trimming turns "0       " into "0" and an all-blank field
    // into an empty one.
    return QByteArray(header + offset, width).trimmed();
}

// An empty or non-numeric field fails and leaves *value at 0.
bool IntegerField(const char* header, int offset, int width, qint64* value) {
    bool bOk = false;
    *value = Field(header, offset, width).toLongLong(&bOk);
    return bOk;
}

// The finite check keeps out any infinity or NaN the text yields.
bool NumberField(const char* header, int offset, int width, double* value) {
    bool bOk = false;
    *value = Field(header, offset, width).toDouble(&bOk);
    return bOk && std::isfinite(*value);
}

// The header's "dd.mm.yy" and "hh.mm.ss" in local time, years 1985 to 2084; null when the
// recording field says the start is unknown or the fields make no date.
QDateTime StartOf(const char* header, const QByteArray& recordingField) {
    // EDF+ marks an unknown start this way in the recording field, so the date and time fields are
    // ignored.
    if (recordingField.startsWith("Startdate X"))
        return {};
    const QList<QByteArray> date = Field(header, 168, 8).split('.');
    const QList<QByteArray> time = Field(header, 176, 8).split('.');
    if (date.size() != 3 || time.size() != 3)
        return {};
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        bool bOk = false;
        const QByteArray& text = i < 3 ? date[i] : time[i - 3];
        // Each part must be exactly two digits. In "1.02.23" the "1" gives -1 and leaves bOk
        // false, so the start is null.
        parts[i] = text.size() == 2 ? text.toInt(&bOk) : -1;
        if (!bOk)
            return {};
    }
    // Two-digit years pivot at 85: "85" to "99" read as 1985 to 1999, and "00" to "84" as 2000 to
    // 2084.
    const int year = parts[2] >= 85 ? 1900 + parts[2] : 2000 + parts[2];
    const QDate day(year, parts[1], parts[0]);
    const QTime clock(parts[3], parts[4], parts[5]);
    // QDate and QTime reject impossible values such as 31.02 or 25.00.00, which gives a null
    // start.
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock, Qt::LocalTime);
}

// A TAL's onset or duration: a sign where `bSigned`, digits, and a fraction perhaps.
struct TalNumber {
    double seconds = 0.0;
    // The integer part with the sign applied, which ParseTals compares with the record's index for
    // the time-keeping TAL.
    qint64 whole = 0;
    bool bFraction = false; // a fraction other than zero
};

bool ParseTalNumber(const char* p, int n, int* at, bool bSigned, TalNumber* number) {
    // Works on a copy of the position and stores it back only on success, so a failed parse leaves
    // *at where it was.
    int i = *at;
    bool bNegative = false;
    if (bSigned) {
        // An onset must begin with + or -; a duration carries no sign.
        if (i >= n || (p[i] != '+' && p[i] != '-'))
            return false;
        bNegative = p[i++] == '-';
    }
    // Up to 15 digits either side of the point: beyond any real onset, within a double.
    auto digits = [&](qint64* value, int* count) {
        *value = 0;
        *count = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            // More than 15 digits on either side fails the whole number, before qint64 could
            // overflow.
            if (++*count > 15)
                return false;
            *value = *value * 10 + (p[i++] - '0');
        }
        return true;
    };
    qint64 whole = 0;
    qint64 fraction = 0;
    int nWhole = 0;
    int nFraction = 0;
    // A point with no digit before it, as in "+.5", is refused. Digits after the point may be
    // absent, so "+3." reads as 3.
    if (!digits(&whole, &nWhole) || nWhole == 0)
        return false;
    if (i < n && p[i] == '.') {
        ++i;
        if (!digits(&fraction, &nFraction))
            return false;
    }
    // One division of exact integers where they fit a double's 15 digits: "3.056667" reads as
    // the double nearest to it.
    const double scale = std::pow(10.0, nFraction);
    // "+12.5" gives whole 12, fraction 5, scale 10 and (12 × 10 + 5) / 10 = 12.5. Past 15 digits
    // in all, the two parts are added separately instead.
    const double seconds = nWhole + nFraction <= 15
                               ? double(whole * qint64(scale) + fraction) / scale
                               : double(whole) + double(fraction) / scale;
    *number = {bNegative ? -seconds : seconds, bNegative ? -whole : whole, fraction != 0};
    *at = i;
    return true;
}

// The TALs of record `record`'s annotation area into `out`: the first is the time-keeping one
// (onset the record's start, first text empty), the rest annotations; zeros fill the rest.
// False, with nothing added, when they do not parse.
bool ParseTals(const char* p, int n, qint64 record, QList<EdfAnnotation>* out) {
    // Remembered so that a damaged record adds nothing, not even the annotations parsed from its
    // earlier TALs.
    const qsizetype before = out->size();
    auto damaged = [&] {
        out->resize(before);
        return false;
    };
    int i = 0;
    bool bFirst = true;
    // A zero where the next TAL would start ends the list, and so does the end of the area.
    while (i < n && p[i] != '\0') {
        TalNumber onset;
        TalNumber duration;
        // Stays -1 when the TAL has no 0x15 duration part.
        duration.seconds = -1.0;
        if (!ParseTalNumber(p, n, &i, true, &onset))
            return damaged();
        if (i < n && p[i] == '\x15') {
            ++i;
            if (!ParseTalNumber(p, n, &i, false, &duration))
                return damaged();
        }
        if (i >= n || p[i] != '\x14')
            return damaged();
        ++i;
        // The first TAL must be the time-keeping one: an onset equal to the record's index with no
        // nonzero fraction, such as "+7" or "+7.000" in record 7, followed at once by an empty
        // text.
        if (bFirst && (onset.whole != record || onset.bFraction || i >= n || p[i] != '\x14'))
            return damaged();
        // Texts, each closed by 0x14, then the 0 that closes the TAL.
        bool bTimeKeepingText = bFirst;
        // In record 5, the area +5, 0x14, 0x14, 0, then +5.2, 0x14, Beat, 0x14, 0 yields one
        // annotation: onset 5.2 s, duration -1, text "Beat".
        for (;;) {
            const int start = i;
            while (i < n && p[i] != '\x14' && p[i] != '\0')
                ++i;
            if (i >= n)
                return damaged();
            // A zero right after a separator closes the TAL. A zero that ends a text without its
            // separator makes the record damaged.
            if (p[i] == '\0') {
                if (i != start)
                    return damaged();
                ++i;
                break;
            }
            // Empty texts between separators are skipped, and so is the time-keeping TAL's own
            // text. Every other text becomes an annotation with its TAL's onset and duration.
            if (i > start && !bTimeKeepingText)
                out->append(
                    {onset.seconds, duration.seconds, QString::fromUtf8(p + start, i - start)});
            bTimeKeepingText = false;
            ++i;
        }
        bFirst = false;
    }
    // An area that starts with a zero has no time-keeping TAL, so it counts as damaged.
    if (bFirst) // not even the time-keeping TAL
        return damaged();
    return true;
}

} // namespace

std::int64_t CContinuousEdfReader::Samples() const {
    // Counts only the whole records Open kept, at kSamplesPerSecond samples each.
    return m_nRecords * kSamplesPerSecond;
}

bool CContinuousEdfReader::Open(const QString& path, QString* error) {
    // Any earlier file is closed and the device dropped first, so a failed Open leaves nothing
    // open.
    m_file.close();
    m_device = nullptr;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // A missing path falls through to open's own error; only an existing non-file, such as a
    // directory, is caught here.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a regular file").arg(shown);
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(shown, m_file.errorString());
        return false;
    }
    // The device overload does the checks, and its error gets the path, in native separators, put
    // in front.
    if (!Open(&m_file, error)) {
        *error = QStringLiteral("%1: %2").arg(shown, *error);
        m_file.close();
        return false;
    }
    return true;
}

bool CContinuousEdfReader::Open(QIODevice* device, QString* error) {
    // Only the pointer is kept. An m_nSamplesRecord of -1 empties the sample cache left by any
    // earlier file.
    m_device = device;
    m_header = {};
    m_nRecords = 0;
    m_nSamplesRecord = -1;
    if (!ReadHeader(error)) {
        m_device = nullptr;
        m_nRecords = 0;
        return false;
    }
    // Whole records only; then those at the end the system never wrote.
    m_nRecords = (device->size() - kHeaderBytes) / RecordBytes();
    // The count comes from the device's size, not the header's. Integer division drops a partial
    // record at the end: if RecordBytes() is 856, then 768 + 2 × 856 + 100 bytes give 2 records.
    // Trailing records with an all-zero annotation area are then dropped one by one, stopping at
    // the first written one or at none.
    for (;;) {
        if (m_nRecords == 0)
            return true;
        bool bUnwritten = false;
        if (!IsUnwritten(m_nRecords - 1, &bUnwritten, error)) {
            m_device = nullptr;
            m_nRecords = 0;
            return false;
        }
        if (!bUnwritten)
            return true;
        --m_nRecords;
    }
}

bool CContinuousEdfReader::ReadHeader(QString* error) {
    // ReadAt seeks to every offset, so a pipe or other sequential device cannot be read.
    if (m_device->isSequential()) {
        *error = QStringLiteral("the file cannot be read from any point (a pipe or a device?)");
        return false;
    }
    const qint64 size = m_device->size();
    if (size < 256) {
        *error = QStringLiteral("not an EDF file: it is shorter than an EDF header");
        return false;
    }
    char h[kHeaderBytes];
    // Only the main 256 bytes are read first, because the signal count and header size must be
    // checked before the rest is read.
    if (!ReadAt(0, h, 256, error))
        return false;
    if (Field(h, 0, 8) != "0") {
        *error = QStringLiteral("not an EDF file: its version is not 0");
        return false;
    }
    const QByteArray kind = Field(h, 192, 44);
    // The reserved field tells EDF+C from EDF+D, and both from plain EDF, which carries neither.
    if (kind.startsWith("EDF+D")) {
        *error =
            QStringLiteral("a discontinuous EDF+ file (EDF+D): a continuous recording is EDF+C");
        return false;
    }
    if (!kind.startsWith("EDF+C")) {
        *error = QStringLiteral("an EDF file without annotations: a continuous recording is EDF+C");
        return false;
    }
    qint64 nSignals = 0;
    qint64 headerBytes = 0;
    if (!IntegerField(h, 252, 4, &nSignals) || nSignals != 2) {
        *error = QStringLiteral("the file holds %1 signals: a continuous recording holds the ECG "
                                "and the annotations")
                     .arg(QString::fromLatin1(Field(h, 252, 4)));
        return false;
    }
    if (!IntegerField(h, 184, 8, &headerBytes) || headerBytes != kHeaderBytes) {
        *error = QStringLiteral("the header's size (%1) does not match its two signals")
                     .arg(QString::fromLatin1(Field(h, 184, 8)));
        return false;
    }
    // Checked only now that the header is known to be 768 bytes. A file of exactly 768 bytes opens
    // with no records.
    if (size < kHeaderBytes) {
        *error = QStringLiteral("the file ends inside its header");
        return false;
    }
    if (!ReadAt(256, h + 256, kHeaderBytes - 256, error))
        return false;

    double duration = 0.0;
    if (!NumberField(h, 244, 8, &duration) || duration != 1.0) {
        *error = QStringLiteral("its data records last %1 s: a continuous recording's last 1 s")
                     .arg(QString::fromLatin1(Field(h, 244, 8)));
        return false;
    }
    // The annotations must be the second signal and only the second. The signal fields are stored
    // field by field, so the two labels lie at 256 and 272.
    if (Field(h, 272, 16) != "EDF Annotations" || Field(h, 256, 16) == "EDF Annotations") {
        *error = QStringLiteral("its second signal is not the annotations (\"EDF Annotations\")");
        return false;
    }
    qint64 nEcgSamples = 0;
    qint64 nAnnotationSamples = 0;
    // The samples-per-record fields follow the same order: 688 for the ECG and 696 for the
    // annotations.
    if (!IntegerField(h, 688, 8, &nEcgSamples) || nEcgSamples != kSamplesPerSecond) {
        *error = QStringLiteral("its ECG has %1 samples a second, not 300")
                     .arg(QString::fromLatin1(Field(h, 688, 8)));
        return false;
    }
    // The annotation signal counts 2-byte samples, so 1 to 32768 of them give an area of 2 to
    // 65536 bytes.
    if (!IntegerField(h, 696, 8, &nAnnotationSamples) || nAnnotationSamples < 1 ||
        nAnnotationSamples > kMostAnnotationBytes / 2) {
        *error = QStringLiteral("its annotation signal's size (%1) is out of range")
                     .arg(QString::fromLatin1(Field(h, 696, 8)));
        return false;
    }

    // The ECG's scale: physical and digital limits, and a unit of voltage.
    ContinuousEdfHeader& header = m_header;
    qint64 digitalMin = 0;
    qint64 digitalMax = 0;
    // The physical limits may come in either order; only equal limits and magnitudes beyond 10^7
    // are refused.
    if (!NumberField(h, 464, 8, &header.physicalMin) ||
        !NumberField(h, 480, 8, &header.physicalMax) || header.physicalMin == header.physicalMax ||
        std::abs(header.physicalMin) > kLargestPhysical ||
        std::abs(header.physicalMax) > kLargestPhysical) {
        *error =
            QStringLiteral("its ECG's physical range (%1 to %2) is not usable")
                .arg(QString::fromLatin1(Field(h, 464, 8)), QString::fromLatin1(Field(h, 480, 8)));
        return false;
    }
    // The digital limits must rise and fit a signed 16-bit sample.
    if (!IntegerField(h, 496, 8, &digitalMin) || !IntegerField(h, 512, 8, &digitalMax) ||
        digitalMin >= digitalMax || digitalMin < -32768 || digitalMax > 32767) {
        *error =
            QStringLiteral("its ECG's digital range (%1 to %2) is not usable")
                .arg(QString::fromLatin1(Field(h, 496, 8)), QString::fromLatin1(Field(h, 512, 8)));
        return false;
    }
    const QByteArray unit = Field(h, 448, 8);
    double mvPerUnit = 0.0;
    // Both the ASCII "uV" and the micro-sign spelling are taken as microvolts.
    if (unit == "mV")
        mvPerUnit = 1.0;
    else if (unit == "uV" || unit == "\xb5V")
        mvPerUnit = 1e-3;
    else if (unit == "V")
        mvPerUnit = 1e3;
    if (mvPerUnit == 0.0) {
        *error =
            QStringLiteral("its ECG's unit \"%1\" is not a voltage").arg(QString::fromLatin1(unit));
        return false;
    }

    header.digitalMin = int(digitalMin);
    header.digitalMax = int(digitalMax);
    // A digital value d maps to m_dMvAtZero + m_dMvPerDigit × d. For example, with physical 0 to
    // 10 mV over digital -1000 to 1000, the gain is 10 / 2000 = 0.005. Digital 0 then reads 0 -
    // (-1000 × 0.005) = 5 mV, and digital 1000 reads 10 mV.
    const double gain = (header.physicalMax - header.physicalMin) / double(digitalMax - digitalMin);
    m_dMvPerDigit = gain * mvPerUnit;
    m_dMvAtZero = (header.physicalMin - double(digitalMin) * gain) * mvPerUnit;
    // Each annotation sample takes two bytes.
    header.annotationBytes = int(2 * nAnnotationSamples);
    header.patient = QString::fromLatin1(Field(h, 8, 80));
    const QByteArray recording = Field(h, 88, 80);
    header.recording = QString::fromLatin1(recording);
    header.start = StartOf(h, recording);
    header.label = QString::fromLatin1(Field(h, 256, 16));
    header.dimension = QString::fromLatin1(unit);
    header.prefilter = QString::fromLatin1(Field(h, 528, 80));
    qint64 headerRecords = -1;
    // The header's own record count is kept for the caller, or -1 when it does not parse; Open
    // counts records from the size instead.
    header.headerRecords = IntegerField(h, 236, 8, &headerRecords) ? headerRecords : -1;
    return true;
}

bool CContinuousEdfReader::ReadAt(std::int64_t offset, char* to, std::int64_t n, QString* error) {
    // A short read counts as a failure, so a file that ends inside the requested range gives an
    // error.
    if (!m_device->seek(offset) || m_device->read(to, n) != n) {
        *error = QStringLiteral("reading the file failed at byte %1: %2")
                     .arg(offset)
                     .arg(m_device->errorString());
        return false;
    }
    return true;
}

// A record the system never wrote: zeros where every written record has its time-keeping TAL.
bool CContinuousEdfReader::IsUnwritten(std::int64_t record, bool* bUnwritten, QString* error) {
    // Only the annotation area is read, which lies after the record's kSampleBytes of samples. A
    // record counts as unwritten only when every byte of that area is zero.
    QByteArray area(m_header.annotationBytes, Qt::Uninitialized);
    if (!ReadAt(kHeaderBytes + record * RecordBytes() + kSampleBytes, area.data(), area.size(),
                error))
        return false;
    *bUnwritten = std::all_of(area.cbegin(), area.cend(), [](char c) { return c == '\0'; });
    return true;
}

template <typename Convert>
bool CContinuousEdfReader::ReadSamples(std::int64_t first, std::size_t n, QString* error,
                                       Convert convert) {
    if (!m_device) {
        *error = QStringLiteral("no recording is open");
        return false;
    }
    // Written as n > Samples() - first so that a huge n cannot overflow the sum. An n of 0 with
    // first equal to Samples() is accepted and reads nothing.
    if (first < 0 || std::int64_t(n) > Samples() - first) {
        *error = QStringLiteral("samples %1 to %2 lie outside the recording's %3")
                     .arg(first)
                     .arg(first + std::int64_t(n))
                     .arg(Samples());
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t sample = first + std::int64_t(i);
        const std::int64_t record = sample / kSamplesPerSecond;
        // The cached record serves consecutive samples: sample 650 is record 2, position 50, and
        // samples 600 to 899 need a single read.
        if (record != m_nSamplesRecord) {
            // Cleared before the read, so a failed read leaves no record marked as cached.
            m_nSamplesRecord = -1;
            if (!ReadAt(kHeaderBytes + record * RecordBytes(), m_samples.data(), kSampleBytes,
                        error))
                return false;
            m_nSamplesRecord = record;
        }
        const int k = int(sample % kSamplesPerSecond);
        const double mv =
            m_dMvAtZero + m_dMvPerDigit * qFromLittleEndian<qint16>(m_samples.data() + 2 * k);
        // When convert returns false, out already holds the samples before this one.
        if (!convert(i, mv)) {
            *error = QStringLiteral("sample %1 (%2 mV) lies beyond the recorder's range")
                         .arg(sample)
                         .arg(mv);
            return false;
        }
    }
    return true;
}

bool CContinuousEdfReader::ReadUnits(std::int64_t first, std::span<std::int8_t> out,
                                     QString* error) {
    return ReadSamples(first, out.size(), error, [out](std::size_t i, double mv) {
        // Rounded to recorder units. A value outside -128 to 127, or NaN, which fails both
        // comparisons, is refused.
        const double units = std::round(mv * kUnitsPerMv);
        if (!(units >= -128.0 && units <= 127.0))
            return false;
        out[i] = std::int8_t(units);
        return true;
    });
}

bool CContinuousEdfReader::ReadMillivolts(std::int64_t first, std::span<double> out,
                                          QString* error) {
    return ReadSamples(first, out.size(), error, [out](std::size_t i, double mv) {
        // Millivolts need no range check, so only a read error or a range error can fail this
        // call.
        out[i] = mv;
        return true;
    });
}

bool CContinuousEdfReader::ReadAnnotations(QList<EdfAnnotation>* out, std::int64_t* nDamaged,
                                           QString* error) {
    // Cleared first. On a read failure, out keeps the annotations of the records parsed so far.
    out->clear();
    *nDamaged = 0;
    if (!m_device) {
        *error = QStringLiteral("no recording is open");
        return false;
    }
    // Records read in chunks of about 64 KB.
    const std::int64_t recordBytes = RecordBytes();
    // At least one record goes in a chunk, even when a record exceeds 64 KB. If a record takes 856
    // bytes, a chunk holds 65536 / 856 = 76 records.
    const std::int64_t perChunk = std::max<std::int64_t>(1, 65536 / recordBytes);
    QByteArray chunk(qsizetype(perChunk * recordBytes), Qt::Uninitialized);
    for (std::int64_t r = 0; r < m_nRecords; r += perChunk) {
        // The last chunk may be shorter.
        const std::int64_t n = std::min(perChunk, m_nRecords - r);
        if (!ReadAt(kHeaderBytes + r * recordBytes, chunk.data(), n * recordBytes, error))
            return false;
        for (std::int64_t j = 0; j < n; ++j) {
            const char* area = chunk.constData() + j * recordBytes + kSampleBytes;
            // A damaged record adds nothing and is counted, and the records after it are still
            // parsed.
            if (!ParseTals(area, m_header.annotationBytes, r + j, out))
                ++*nDamaged;
        }
    }
    return true;
}
