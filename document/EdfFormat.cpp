/*
 * Builds the fixed-width ASCII header of an EDF+C file and the annotation lists (TALs) that go
 * into each data record. Patient and recording texts pass through Subfield, which turns them into
 * space-free printable ASCII. PutField then pads or cuts every value to its width, so the header
 * is always 256 bytes plus 256 per signal. Times in TALs come in as integer microseconds, and
 * PutSeconds prints them as decimal seconds without rounding.
 */
#include "EdfFormat.h"

#include "Leads.h"

#include <QList>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Width of the patient and recording identification fields; RecordingField budgets its subfields
// against it.
constexpr int kFieldLength = 80;
constexpr char kEquipment[] = "ZM540_Vet";

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Appends `text` as a header field: left-justified, space-padded, cut to `width`.
void PutField(QByteArray& out, const QByteArray& text, int width) {
    // Longer text is cut rather than spilling over, so every following field keeps its header
    // offset.
    const QByteArray cut = text.left(width);
    out += cut;
    out += QByteArray(width - int(cut.size()), ' ');
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// "02-AUG-1951", English months whatever the locale; "X" when unknown.
QString DateText(const QDate& date) {
    // A valid date has a month from 1 to 12, so the kMonths index below stays in range.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QStringLiteral("X");
    return QStringLiteral("%1-%2-%3")
        .arg(TwoDigits(date.day()), QLatin1String(kMonths[std::size_t(date.month() - 1)]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// One subfield of the identification fields: printable ASCII, letters stripped of their
// accents, anything else (spaces included) "_"; "X" when empty.
QString Subfield(const QString& text) {
    QString out;
    // NFKD splits an accented letter into its base letter and a combining mark, which the category
    // check drops, so "Éclair" becomes "Eclair". Trimming first keeps outer spaces from becoming
    // "_".
    const QList<uint> codes = text.trimmed().normalized(QString::NormalizationForm_KD).toUcs4();
    for (const uint code : codes) {
        const QChar::Category category = QChar::category(char32_t(code));
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        // Subfields are separated by spaces, so an inner space becomes "_": "Rex Jr" gives
        // "Rex_Jr".
        out += (code > 0x20 && code < 0x7F) ? QChar(char16_t(code)) : QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("X") : out;
}

QString PatientField(const EdfPatient& patient) {
    // Lowercase 'm' or 'f' is accepted; anything else is written as 'X'.
    const QChar sex = patient.sex.toUpper();
    const QChar sexCode = (sex == QLatin1Char('M') || sex == QLatin1Char('F')) ? sex : QChar('X');
    return QStringList{Subfield(patient.code), QString(sexCode), DateText(patient.birth),
                       Subfield(patient.name)}
        .join(QLatin1Char(' '));
}

// "Startdate 10-DEC-2026 case clinician ZM540_Vet". Long case numbers and clinicians share the
// room left, so that the equipment subfield is never cut off.
QString RecordingField(const QString& startDate, const EdfRecordingInfo& recording) {
    QString caseNumber = Subfield(recording.caseNumber);
    QString clinician = Subfield(recording.clinician);
    const QString head = QStringLiteral("Startdate ") + startDate;
    // With the start date "10-DEC-2026" the head takes 21 characters, so room = 80 - 21 - 3 - 9 =
    // 47 (sizeof counts the terminating NUL).
    const qsizetype room =
        kFieldLength - head.size() - 3 - qsizetype(sizeof(kEquipment) - 1); // three spaces
    if (caseNumber.size() + clinician.size() > room) {
        // The case number keeps at least half the room, or more when the clinician is short. With
        // room 47, case 40 and clinician 30, the case gets max(23, 17) = 23 and the clinician 24.
        // With case 10 and clinician 60, the case keeps 10 and the clinician gets 37.
        const qsizetype caseLength =
            std::min(caseNumber.size(), std::max(room / 2, room - clinician.size()));
        caseNumber.truncate(caseLength);
        clinician.truncate(room - caseLength);
    }
    return QStringList{head, caseNumber, clinician, QLatin1String(kEquipment)}.join(
        QLatin1Char(' '));
}

// Seconds from a count of microseconds (not negative), with no trailing zeros: "0.003333",
// "1", into `out` (room for 27 characters); the length.
int PutSeconds(char* out, std::int64_t us) {
    // Whole seconds; an int64 microsecond count gives at most 13 digits here, within the 20
    // allowed.
    char* end = std::to_chars(out, out + 20, us / 1000000).ptr;
    std::int64_t fraction = us % 1000000;
    if (fraction != 0) {
        int digits = 6;
        // Drops trailing zeros: 500000 µs leaves fraction 5 with one digit, giving "0.5".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *end++ = '.';
        char* const fractionEnd = end + digits;
        // Writes exactly `digits` characters from the right, which keeps leading zeros: 3333 µs
        // with six digits gives "003333".
        for (char* p = fractionEnd; p != end; fraction /= 10)
            *--p = char('0' + fraction % 10);
        end = fractionEnd;
    }
    return int(end - out);
}

} // namespace

QByteArray EdfLeadLabel(int nLead) {
    // Only the six limb leads are labelled; any other index becomes "ECG II".
    return QByteArray("ECG ") + kLeadNames[std::size_t(SafeLimbLead(nLead))];
}

QByteArray EdfHeader(const EdfPatient& patient, const EdfRecordingInfo& recording,
                     std::span<const EdfSignalFields> signalFields, const QByteArray& rangeText,
                     int annotationBytes, std::int64_t nRecords) {
    const int nSignals = int(signalFields.size());
    const int nAllSignals = nSignals + 1;
    // One general header block plus one per signal, the annotation signal included: six ECG
    // signals give 7 × 256 + 256 = 2048 bytes.
    const int headerBytes = 256 * (nAllSignals + 1);

    // The start is written to the second it falls in.
    const QDateTime& start = recording.start;
    // Outside this span, the date and time fields get the placeholders "01.01.85" and "00.00.00",
    // and the recording field gets "X".
    const bool bKnownStart =
        start.isValid() && start.date().year() >= 1985 && start.date().year() <= 2084;
    const QDate startDate = start.date();
    const QTime startTime = start.time();

    QByteArray out;
    out.reserve(headerBytes);
    PutField(out, "0", 8);
    PutField(out, PatientField(patient).toLatin1(), kFieldLength);
    PutField(out,
             RecordingField(bKnownStart ? DateText(startDate) : QStringLiteral("X"), recording)
                 .toLatin1(),
             kFieldLength);
    PutField(out,
             bKnownStart ? QStringLiteral("%1.%2.%3")
                               .arg(TwoDigits(startDate.day()), TwoDigits(startDate.month()),
                                    TwoDigits(startDate.year() % 100))
                               .toLatin1()
                         : QByteArray("01.01.85"),
             8);
    PutField(out,
             bKnownStart ? QStringLiteral("%1.%2.%3")
                               .arg(TwoDigits(startTime.hour()), TwoDigits(startTime.minute()),
                                    TwoDigits(startTime.second()))
                               .toLatin1()
                         : QByteArray("00.00.00"),
             8);
    PutField(out, QByteArray::number(headerBytes), 8);
    // The reserved field's "EDF+C" marks the file as continuous EDF+.
    PutField(out, "EDF+C", 44);
    // The count is written exactly at kEdfRecordCountOffset, the same place it is later written
    // into a header rewritten in place.
    char count[kEdfRecordCountWidth];
    PutEdfRecordCount(count, nRecords);
    out.append(count, kEdfRecordCountWidth);
    // Each data record lasts 1 s, which the time-keeping TALs rely on.
    PutField(out, "1", 8);
    PutField(out, QByteArray::number(nAllSignals), 4);

    // Each field for every signal in turn, the annotation signal last.
    auto perSignal = [&](int width, auto ecgText, const QByteArray& annotationText) {
        for (const EdfSignalFields& s : signalFields)
            PutField(out, ecgText(s), width);
        PutField(out, annotationText, width);
    };
    auto same = [](const QByteArray& text) {
        return [text](const EdfSignalFields&) { return text; };
    };
    perSignal(
        16, [](const EdfSignalFields& s) { return s.label; }, "EDF Annotations");
    perSignal(80, same(""), "");
    perSignal(8, same("mV"), "");
    perSignal(8, same('-' + rangeText), "-1");
    perSignal(8, same(rangeText), "1");
    perSignal(8, same(QByteArray::number(-kEdfDigitalMax)), "-32768");
    perSignal(8, same(QByteArray::number(kEdfDigitalMax)), "32767");
    perSignal(
        80, [](const EdfSignalFields& s) { return s.prefilter; }, "");
    // The annotation signal's samples are 2 bytes each, so 64 bytes per record is declared as 32
    // samples.
    perSignal(
        8, [](const EdfSignalFields& s) { return QByteArray::number(s.nSamplesPerRecord); },
        QByteArray::number(annotationBytes / 2));
    perSignal(32, same(""), "");
    // The widths above add up to 256 per block; a new field or width change would trip this.
    Q_ASSERT(out.size() == headerBytes);
    return out;
}

void PutEdfRecordCount(char (&field)[kEdfRecordCountWidth], std::int64_t nRecords) {
    std::fill(std::begin(field), std::end(field), ' ');
    std::to_chars(std::begin(field), std::end(field), nRecords);
}

void AppendEdfTimeKeepingTal(QByteArray& tal, std::int64_t nRecord) {
    char text[32];
    text[0] = '+';
    // Because records last 1 s, the record number is also its onset in seconds: record 12 gives
    // "+12", 0x14, 0x14, 0.
    char* end = std::to_chars(text + 1, text + 21, nRecord).ptr;
    *end++ = '\x14';
    *end++ = '\x14';
    *end++ = '\0';
    tal.append(text, end - text);
}

void AppendEdfTal(QByteArray& tal, std::int64_t onsetUs, std::int64_t durationUs,
                  QByteArrayView text) {
    char head[64];
    int n = 0;
    head[n++] = '+';
    // A padding TAL with onset 10003333 µs reads "+10.003333", 0x15, the duration, 0x14. At most 1
    // + 27 + 1 + 27 + 1 bytes, within 64.
    n += PutSeconds(head + n, onsetUs);
    if (durationUs >= 0) {
        head[n++] = '\x15';
        n += PutSeconds(head + n, durationUs);
    }
    head[n++] = '\x14';
    tal.append(head, n);
    tal.append(text);
    // The length is explicit because the terminating 0 would otherwise end the literal early.
    tal.append("\x14\0", 2);
}

QByteArray EdfAnnotationText(const QString& text, int maxBytes) {
    QByteArray utf8 = text.toUtf8();
    // UTF-8 lead and continuation bytes are all 0x80 or above, so only ASCII control bytes are
    // replaced.
    for (char& c : utf8)
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            c = ' ';
    if (utf8.size() > maxBytes) {
        // Back to the start of the character the cut falls in: continuation bytes are 10xxxxxx.
        qsizetype cut = maxBytes;
        // With maxBytes 5, "abcdé" (6 bytes) has a continuation byte at index 5, so the cut moves
        // back to 4 and gives "abcd".
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    return utf8;
}
