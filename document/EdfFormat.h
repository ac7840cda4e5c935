#pragma once

// What the EDF+ export and the continuous EDF+ file share: the identification fields, the
// header, the samples' scale and the annotation lists (TALs).

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>

// Who the recording is of, for the file's patient field. Empty or null members are unknown.
struct EdfPatient {
    QString code;
    QChar sex; // 'M', 'F' or 'X'; anything else is unknown
    QDate birth;
    QString name;
};

// When and by whom it was recorded. A null start (or one outside 1985 to 2084, which the file's
// two-digit year cannot hold) is written as unknown; empty texts are unknown.
struct EdfRecordingInfo {
    QDateTime start;
    QString caseNumber;
    QString clinician;
};

// Samples are stored symmetrically, -32767 to 32767, so that 0 mV is digital 0.
constexpr int kEdfDigitalMax = 32767;
// The recorder's bytes span -128 to 127 units, within ±3.88 mV: ±3.9 mV holds them in steps of
// 0.12 µV.
constexpr double kEdfByteRangeMv = 3.9;
constexpr char kEdfByteRangeText[] = "3.9";

// An annotation as the file holds it.
struct EdfAnnotation {
    double onset = 0.0;     // seconds from the start of the file
    double duration = -1.0; // seconds; negative when it has none
    QString text;

    bool operator==(const EdfAnnotation&) const = default;
};

// Where the header keeps the number of data records: 8 characters from byte 236.
constexpr int kEdfRecordCountOffset = 236;
constexpr int kEdfRecordCountWidth = 8;

// The label of an ECG lead's signal: "ECG II".
QByteArray EdfLeadLabel(int nLead);

// An ECG signal's own header fields; the rest are common to all of them (mV, ±range,
// digital ±32767).
struct EdfSignalFields {
    QByteArray label;
    QByteArray prefilter;
    int nSamplesPerRecord = 0;
};

// The whole header of an EDF+C file with data records of 1 s: the ECG signals, each from
// -rangeText to rangeText mV, then the "EDF Annotations" signal of `annotationBytes` bytes
// per record (an even number).
QByteArray EdfHeader(const EdfPatient& patient, const EdfRecordingInfo& recording,
                     std::span<const EdfSignalFields> signalFields, const QByteArray& rangeText,
                     int annotationBytes, std::int64_t nRecords);

// The header's record count field, space-padded to its 8 characters, without allocating.
void PutEdfRecordCount(char (&field)[kEdfRecordCountWidth], std::int64_t nRecords);

// Appends the TAL that says when data record `nRecord` starts: "+12", two 0x14 and a 0.
void AppendEdfTimeKeepingTal(QByteArray& tal, std::int64_t nRecord);
// Appends an annotation's TAL: onset (and duration when not negative) in microseconds, the
// text (as made by EdfAnnotationText), 0x14 and a 0. Allocates only where `tal` has to grow.
void AppendEdfTal(QByteArray& tal, std::int64_t onsetUs, std::int64_t durationUs,
                  QByteArrayView text);

// An annotation's text as a TAL holds it: UTF-8, control characters (which delimit TALs) as
// spaces, cut at a character's boundary to at most `maxBytes` bytes.
QByteArray EdfAnnotationText(const QString& text, int maxBytes);
