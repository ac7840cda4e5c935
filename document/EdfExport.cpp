#include "EdfExport.h"

#include "Leads.h"
#include "RecordingConstants.h"
#include "RecordingDetails.h"
#include "SignalFilter.h"
#include "ZM540Doc.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// The annotation signal's bytes in each data record: the time-keeping entry ("+49" and three
// bytes at most), "Recording starts" (21 bytes) in the first and the padding (at most 32 bytes)
// in the last record fit in 64.
constexpr int kAnnotationBytes = 64;

QString PrefilterText(const CZM540Doc& doc, bool bRaw) {
    if (bRaw)
        return QStringLiteral("none");
    // As ProcessRecord applies it: a cutoff that gives no usable filter leaves the trace smoothed.
    if (doc.m_dCutoff > 0.0 && IsUsableCutoff(doc.m_dCutoff, kSampleRate))
        return QStringLiteral("3-point smoothing LP:%1Hz").arg(doc.m_dCutoff, 0, 'g', 6);
    return QStringLiteral("3-point smoothing, no low-pass");
}

struct Signal {
    const std::int8_t* record;
    const double* trace;
    QByteArray label;
};

} // namespace

QDateTime RecordingStart(const CZM540Doc& doc) {
    const qint64 endMs = qint64(doc.m_header.tRecorded) * 1000;
    const qint64 durationMs =
        (qint64(doc.m_nSamples) * 1000 + kSamplesPerSecond / 2) / kSamplesPerSecond;
    return QDateTime::fromMSecsSinceEpoch(endMs - durationMs, Qt::LocalTime);
}

QByteArray TracesAsEdf(const CZM540Doc& doc, bool bRaw, const EdfPatient& patient,
                       const EdfRecordingInfo& recording, QString* error) {
    const int nSamples = doc.m_nSamples;
    if (nSamples <= 0) {
        // Readers refuse a file without data records.
        *error = QStringLiteral("the recording holds no samples: there is nothing to export");
        return {};
    }
    if (nSamples > doc.Capacity()) {
        *error = QStringLiteral("the recording holds more samples than its mode can");
        return {};
    }

    std::array<Signal, kLimbLeadCount> signalList{};
    int nSignals = 0;
    if (doc.m_bTwelveLead) {
        for (int lead = 0; lead < kLimbLeadCount; ++lead)
            signalList[std::size_t(nSignals++)] = {doc.m_leadRecord[std::size_t(lead)].data(),
                                                   doc.m_leadTrace[std::size_t(lead)].data(),
                                                   EdfLeadLabel(lead)};
    } else {
        signalList[std::size_t(nSignals++)] = {
            doc.m_monitorRecord.data(), doc.m_monitorTrace.data(), EdfLeadLabel(doc.RhythmLead())};
    }
    auto valueMv = [&](const Signal& s, int i) {
        return bRaw ? double(s.record[i]) / kUnitsPerMv : s.trace[i] / kUnitsPerMv;
    };

    // One physical range for every signal, wide enough for the largest value: the stored bytes'
    // (±3.9 mV), or, where the low-pass overshoots a large step beyond the byte range, the next
    // 0.1 mV above the traces' peak, which keeps steps below 1 µV up to ±65 mV.
    double peak = 0.0;
    bool bFinite = true;
    for (int s = 0; s < nSignals; ++s) {
        for (int i = 0; i < nSamples; ++i) {
            const double v = valueMv(signalList[std::size_t(s)], i);
            bFinite = bFinite && std::isfinite(v);
            peak = std::max(peak, std::abs(v));
        }
    }
    QByteArray rangeText(kEdfByteRangeText);
    if (peak > kEdfByteRangeMv)
        rangeText = QByteArray::number(std::ceil(peak * 10.0) / 10.0, 'f', 1);
    if (!bFinite || rangeText.size() > 7) {
        *error = QStringLiteral("the processed traces exceed what the file can hold; export the "
                                "stored samples (raw) instead");
        return {};
    }
    // Scaled by the range as written, so that readers decode exactly what was meant.
    const double range = rangeText.toDouble();

    const int nRecords = (nSamples + kSamplesPerSecond - 1) / kSamplesPerSecond;
    const int nPadding = nRecords * kSamplesPerSecond - nSamples;

    std::array<EdfSignalFields, kLimbLeadCount> fields{};
    const QByteArray prefilter = PrefilterText(doc, bRaw).toLatin1();
    for (int s = 0; s < nSignals; ++s)
        fields[std::size_t(s)] = {signalList[std::size_t(s)].label, prefilter, kSamplesPerSecond};
    QByteArray out = EdfHeader(patient, recording, std::span(fields.data(), std::size_t(nSignals)),
                               rangeText, kAnnotationBytes, nRecords);
    const qint64 recordBytes = 2 * (qint64(nSignals) * kSamplesPerSecond) + kAnnotationBytes;
    out.reserve(out.size() + nRecords * recordBytes);

    const double scale = kEdfDigitalMax / range;
    QByteArray tal;
    tal.reserve(kAnnotationBytes);
    for (int r = 0; r < nRecords; ++r) {
        for (int s = 0; s < nSignals; ++s) {
            char buffer[2 * kSamplesPerSecond];
            for (int k = 0; k < kSamplesPerSecond; ++k) {
                // A short last record repeats the last value: a step to zero would ring in the
                // reader's own filters. The padding annotation marks where it begins.
                const int i = std::min(r * kSamplesPerSecond + k, nSamples - 1);
                const long digital = std::lround(valueMv(signalList[std::size_t(s)], i) * scale);
                qToLittleEndian(
                    std::int16_t(std::clamp(digital, long(-kEdfDigitalMax), long(kEdfDigitalMax))),
                    buffer + 2 * k);
            }
            out.append(buffer, sizeof buffer);
        }

        tal.clear();
        AppendEdfTimeKeepingTal(tal, r);
        if (r == 0)
            AppendEdfTal(tal, 0, -1, "Recording starts");
        if (r == nRecords - 1 && nPadding > 0) {
            // Onset and duration in whole microseconds, so that they add up to the file's end.
            const qint64 onsetUs =
                (qint64(nSamples) * 1000000 + kSamplesPerSecond / 2) / kSamplesPerSecond;
            AppendEdfTal(tal, onsetUs, qint64(nRecords) * 1000000 - onsetUs, "Padding");
        }
        Q_ASSERT(tal.size() <= kAnnotationBytes);
        tal.append(kAnnotationBytes - tal.size(), '\0');
        out += tal;
    }
    return out;
}

EdfPatient EdfPatientOf(const RecordingDetails& details) {
    QChar sex(QLatin1Char('X'));
    if (details.sex == Sex::Male || details.sex == Sex::MaleNeutered)
        sex = QLatin1Char('M');
    else if (details.sex == Sex::Female || details.sex == Sex::FemaleSpayed)
        sex = QLatin1Char('F');
    return EdfPatient{details.caseNumber, sex, details.born, details.name};
}

QByteArray DocumentAsEdf(const CZM540Doc& doc, bool bRaw, QString* error) {
    const RecordingDetails& d = doc.m_details;
    return TracesAsEdf(doc, bRaw, EdfPatientOf(d),
                       EdfRecordingInfo{RecordingStart(doc), d.caseNumber, d.clinician}, error);
}
