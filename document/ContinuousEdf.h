#pragma once

// A monitoring session's ECG as one EDF+C file written as it comes, a data record a second, so
// that every second stays on the disk and a crash leaves a file that reads up to its last whole
// second (doc/continuous-edf.md).

#include "EdfFormat.h"
#include "EdfSink.h"
#include "Leads.h"
#include "RecordingConstants.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// The file's layout: the header of two signals (the monitored lead and the annotations), then a
// data record per second of 300 16-bit samples and 256 bytes of annotations (TALs).
constexpr int kContinuousEdfHeaderBytes = 256 * 3;
constexpr int kContinuousEdfSampleBytes = 2 * kSamplesPerSecond;
// Room for the time-keeping entry, an event text of 80 characters and two alarms, with their
// onsets and durations, in every record.
constexpr int kContinuousEdfAnnotationBytes = 256;
constexpr int kContinuousEdfRecordBytes = kContinuousEdfSampleBytes + kContinuousEdfAnnotationBytes;
// The header's count has eight digits.
constexpr std::int64_t kContinuousEdfMaxRecords = 99999999;
// Annotation texts are cut to this many bytes of UTF-8, so that any one of them fits a record
// beside the time-keeping entry ("+99999999", 12 bytes) with the longest onset and duration
// (35 bytes of TAL).
constexpr int kContinuousEdfMaxTextBytes = 200;
static_assert(12 + 35 + kContinuousEdfMaxTextBytes <= kContinuousEdfAnnotationBytes);
static_assert(kContinuousEdfRecordBytes == 856);
// The file reaches the disk every 4 records: a power cut loses less than the last 5 s.
constexpr int kContinuousEdfSyncEvery = 4;
// Annotations waiting for room in a later record; more are refused.
constexpr int kContinuousEdfMaxPending = 64;

// The monitored lead's signal.
struct ContinuousEdfSignal {
    int nLead = kLeadII;     // labelled "ECG II"
    double dLowPassHz = 0.0; // the real-time low-pass the samples went through; 0 for none
};

// Writes the file. Each AppendSecond writes one whole data record and then the header's count,
// so that the file is valid after every call. A failed write ends the file: it is cut back to
// its last whole record with the count to match, and every later append is refused.
class CContinuousEdfWriter {
  public:
    CContinuousEdfWriter();
    // Closes an open file; a caller who wants to know how that went calls Close first.
    ~CContinuousEdfWriter();
    CContinuousEdfWriter(const CContinuousEdfWriter&) = delete;
    CContinuousEdfWriter& operator=(const CContinuousEdfWriter&) = delete;

    // Creates `path` (never replacing anything there) and writes the header with no data
    // records. The recording's start is the session's, from the program's clock. Every
    // `error` may be null.
    bool Open(const QString& path, const ContinuousEdfSignal& signal, const EdfPatient& patient,
              const EdfRecordingInfo& recording, QString* error);
    bool Open(std::unique_ptr<EdfSink> sink, const ContinuousEdfSignal& signal,
              const EdfPatient& patient, const EdfRecordingInfo& recording, QString* error);

    // One second: 300 samples in recorder units and the annotations it brought (onsets from the
    // start of the file, 0 to 10^8 s). They go into this record after those still waiting, as
    // many as fit; the rest wait for the next records. True when all of it was taken. False,
    // with the reason in `error`:
    // - after a failed write: the file is cut back to its whole records, HasFailed() is true
    //   and nothing more is taken;
    // - for samples it cannot take (not 300, no file open, the file full): nothing is written;
    // - for annotations it cannot take (no text, an onset or duration out of range, more than
    //   can wait): the second is written (Records() counts it) without them.
    bool AppendSecond(std::span<const std::int8_t> samples,
                      std::span<const EdfAnnotation> annotations, QString* error);

    // Writes the count once more and puts the file on the disk. False, with the reason, after a
    // failed write, when that fails, or when annotations were still waiting for room (the file
    // is complete without them).
    bool Close(QString* error);

    bool IsOpen() const { return m_sink != nullptr; }
    bool HasFailed() const { return m_bFailed; }
    // Whole records (seconds) in the file.
    std::int64_t Records() const { return m_nRecords; }
    int PendingAnnotations() const { return m_nPending; }

  private:
    QString RefusalOf(const EdfAnnotation& annotation) const;
    void Queue(const EdfAnnotation& annotation);
    void BuildRecord(std::span<const std::int8_t> samples, int* nTaken);
    bool FailWrite(QString* error);
    bool FailSync(QString* error);

    std::unique_ptr<EdfSink> m_sink;
    std::int64_t m_nRecords = 0;
    bool m_bFailed = false;
    QString m_failure;
    // Annotations' TALs waiting for room, oldest first, in a ring.
    std::array<QByteArray, kContinuousEdfMaxPending> m_pending;
    int m_nPendingHead = 0;
    int m_nPending = 0;
    // The record being written and its annotation area, reused every second.
    std::array<char, kContinuousEdfRecordBytes> m_record{};
    QByteArray m_tal;
};
