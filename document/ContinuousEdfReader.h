#pragma once

// Reads a continuous recording's EDF+ file, as the writer left it or as a crash did: whatever
// the header's count says, the data are the whole records present; a partial record at the end,
// and records at the end that the system never wrote (zeros where the annotations belong), are
// not part of it.

#include "EdfFormat.h"
#include "RecordingConstants.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

class QIODevice;

struct ContinuousEdfHeader {
    QString patient;   // the patient field, trimmed
    QString recording; // the recording field, trimmed
    QDateTime start;   // local time to the second; null when the file says it is unknown
    QString label;     // the ECG signal's label: "ECG II"
    QString dimension; // its unit: "mV", "uV" or "V"
    QString prefilter;
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    int digitalMin = 0;
    int digitalMax = 0;
    int annotationBytes = 0;         // per record
    std::int64_t headerRecords = -1; // the count the header states; -1 when it is no number
};

class CContinuousEdfReader {
  public:
    // Refuses, with a message saying why, anything but an EDF+C file of 1-s records holding one
    // ECG signal of 300 samples a second and the annotations.
    bool Open(const QString& path, QString* error);
    // The same from `device`: open, readable and seekable, and kept open while it is read.
    bool Open(QIODevice* device, QString* error);

    const ContinuousEdfHeader& Header() const { return m_header; }
    // Whole data records (seconds) and samples present.
    std::int64_t Records() const { return m_nRecords; }
    std::int64_t Samples() const;
    std::int64_t RecordBytes() const { return kSampleBytes + m_header.annotationBytes; }

    // out.size() samples from sample `first` on: in recorder units (33 a millivolt; false where
    // one lies beyond a byte's range) or in millivolts.
    bool ReadUnits(std::int64_t first, std::span<std::int8_t> out, QString* error);
    bool ReadMillivolts(std::int64_t first, std::span<double> out, QString* error);

    // Every annotation in the order of the records, without the records' time-keeping entries.
    // A record whose annotations do not parse gives none and is counted in `nDamaged`.
    bool ReadAnnotations(QList<EdfAnnotation>* out, std::int64_t* nDamaged, QString* error);

  private:
    static constexpr int kSampleBytes = 2 * kSamplesPerSecond;

    bool ReadHeader(QString* error);
    bool ReadAt(std::int64_t offset, char* to, std::int64_t n, QString* error);
    bool IsUnwritten(std::int64_t record, bool* bUnwritten, QString* error);
    template <typename Convert>
    bool ReadSamples(std::int64_t first, std::size_t n, QString* error, Convert convert);

    QFile m_file;
    QIODevice* m_device = nullptr;
    ContinuousEdfHeader m_header;
    double m_dMvPerDigit = 0.0;
    double m_dMvAtZero = 0.0;
    std::int64_t m_nRecords = 0;
    // The samples of one record, kept while consecutive reads stay in it.
    std::array<char, kSampleBytes> m_samples{};
    std::int64_t m_nSamplesRecord = -1;
};
