// The continuous EDF+ file as written: its bytes, its annotations, the schedule on which it
// reaches the disk, bad arguments, failed writes and targets it must not replace.
#include "TestSupport.h"

#include "ContinuousEdf.h"
#include "ContinuousEdfReader.h"
#include "EdfTestSink.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

using namespace Qt::Literals::StringLiterals;

// The same space padding EDF header fields take.
QByteArray Pad(const QByteArray& text, int width) {
    return text + QByteArray(width - int(text.size()), ' ');
}

// A record's annotation area from its TALs: the rest is zeros.
QByteArray Area(const QByteArray& tals) {
    // E.g. the 5 bytes of a time keeping TAL alone leave 251 zeros.
    return tals + QByteArray(256 - tals.size(), '\0');
}

QByteArray AreaOf(const QByteArray& file, int record) {
    // Record r's annotations start after the 768-byte header, r records of 856 bytes and its own
    // 600 bytes of samples, e.g. record 1 at 768 + 856 + 600 = 2224.
    return file.mid(768 + 856 * record + 600, 256);
}

// Patient and recording for writes to real files; the header test shows how they are laid out.
const EdfPatient kMimi{u"2026-117"_s, QLatin1Char('F'), QDate(2019, 3, 4), u"Mimi"_s};
const EdfRecordingInfo kMorning{QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)), u"2026-117"_s,
                                u"Dr Hale"_s};

// A writer on a memory image, open with lead II unfiltered.
struct MemoryWriter {
    // Shared with the sink so the test sees the image and every call while the writer owns the
    // sink.
    std::shared_ptr<SinkLog> log = std::make_shared<SinkLog>();
    CContinuousEdfWriter writer;

    MemoryWriter() {
        QString error;
        EXPECT_TRUE(writer.Open(std::make_unique<MemorySink>(log), {}, {}, {}, &error))
            << error.toStdString();
    }
    // Appends the test samples of second s; with no error pointer the reason goes to a local
    // string, for callers wanting only the result.
    bool Append(std::int64_t s, std::vector<EdfAnnotation> annotations = {},
                QString* error = nullptr) {
        QString ignored;
        return writer.AppendSecond(TestSecond(s), annotations, error ? error : &ignored);
    }
};

// Reads a whole image back through the reader; opening and reading are both expected to work, and
// the damaged count goes to nDamaged when asked for.
QList<EdfAnnotation> AnnotationsOf(const QByteArray& file, std::int64_t* nDamaged = nullptr) {
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CContinuousEdfReader reader;
    QString error;
    QList<EdfAnnotation> annotations;
    std::int64_t damaged = 0;
    EXPECT_TRUE(reader.Open(&buffer, &error)) << error.toStdString();
    EXPECT_TRUE(reader.ReadAnnotations(&annotations, &damaged, &error)) << error.toStdString();
    if (nDamaged)
        *nDamaged = damaged;
    return annotations;
}

} // namespace

TEST(ContinuousEdf, RoundTripOfSamplesAnnotationsAndHeader) {
    DocFixture f;
    const QString path = f.Path(u"session.edf"_s);
    CContinuousEdfWriter writer;
    QString error;
    // Options {3, 40.0} come out in the header as the label ECG aVR and the prefilter LP:40Hz.
    ASSERT_TRUE(writer.Open(path, {3, 40.0}, kMimi, kMorning, &error)) << error.toStdString();
    const int nSeconds = 15;
    for (int s = 0; s < nSeconds; ++s) {
        std::vector<EdfAnnotation> annotations;
        if (s == 5)
            annotations.push_back({5.0, 3.25, u"Alarm: asystole"_s});
        if (s == 8)
            annotations.push_back({8.25, -1.0, u"Alarm ended: asystole"_s});
        if (s == 12)
            annotations.push_back({12.5, -1.0, u"atropine 0.02 mg/kg"_s});
        ASSERT_TRUE(writer.AppendSecond(TestSecond(s), annotations, &error))
            << s << ' ' << error.toStdString();
        // Whole after every second: its records and the count that says so.
        const QByteArray now = ReadAll(path);
        // After each second the file holds exactly the header and s + 1 records and the count
        // already says s + 1, so a stop after any second leaves a file that states what it holds.
        ASSERT_EQ(now.size(), 768 + 856 * (s + 1));
        ASSERT_EQ(now.mid(236, 8), Pad(QByteArray::number(s + 1), 8));
    }
    ASSERT_TRUE(writer.Close(&error)) << error.toStdString();

    const QByteArray file = ReadAll(path);
    // 768 bytes of header, then 15 records of 300 two-byte samples and 256 bytes of TALs.
    ASSERT_EQ(file.size(), 13608);
    // In order: version, patient, recording with the spaces inside its subfields turned into
    // underscores, start date, start time, header size, EDF+C in the reserved field, 15 records of
    // 1 s, 2 signals.
    const QByteArray main = "0       " + Pad("2026-117 F 04-MAR-2019 Mimi", 80) +
                            Pad("Startdate 10-DEC-2026 2026-117 Dr_Hale ZM540_Vet", 80) +
                            "10.12.2609.05.07768     " + Pad("EDF+C", 44) + "15      1       2   ";
    EXPECT_EQ(file.left(256), main);
    // Each field is given for both signals in turn: the ECG has mV, -3.9 to 3.9 mV over -32767 to
    // 32767, and 300 samples; the annotations get -1 to 1 over the full 16-bit range and 128
    // two-byte samples, their 256 bytes.
    const QByteArray signalFields =
        "ECG aVR         EDF Annotations " + QByteArray(160, ' ') + "mV              " +
        "-3.9    -1      3.9     1       -32767  -32768  32767   32767   " + Pad("LP:40Hz", 80) +
        QByteArray(80, ' ') + "300     128     " + QByteArray(64, ' ');
    EXPECT_EQ(file.mid(256, 512), signalFields);
    // 66 units (2 mV) is sample 202 of the first second: 2 * 32767 / 3.9 = 16803.6; 127 and
    // -128 units (samples 187 and 128) are 32334.2 and -32588.8.
    EXPECT_EQ(qFromLittleEndian<qint16>(file.constData() + 768 + 2 * 202), 16804);
    EXPECT_EQ(qFromLittleEndian<qint16>(file.constData() + 768 + 2 * 187), 32334);
    EXPECT_EQ(qFromLittleEndian<qint16>(file.constData() + 768 + 2 * 128), -32589);
    // Each record opens with a time keeping TAL for its second with empty text; 0x14 ends onset
    // and text, 0 ends a TAL, and record 0 also marks the start.
    EXPECT_EQ(AreaOf(file, 0), Area("+0\x14\x14\0+0\x14Recording starts\x14\0"_ba));
    EXPECT_EQ(AreaOf(file, 1), Area("+1\x14\x14\0"_ba));
    // A duration follows the onset after 0x15; one of -1 writes none.
    EXPECT_EQ(AreaOf(file, 5), Area("+5\x14\x14\0+5\x15"
                                    "3.25\x14"
                                    "Alarm: asystole\x14\0"_ba));
    // An onset with a fraction keeps it.
    EXPECT_EQ(AreaOf(file, 12), Area("+12\x14\x14\0+12.5\x14"
                                     "atropine 0.02 mg/kg\x14\0"_ba));

    CContinuousEdfReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error.toStdString();
    const ContinuousEdfHeader& h = reader.Header();
    EXPECT_EQ(h.patient, u"2026-117 F 04-MAR-2019 Mimi"_s);
    EXPECT_EQ(h.start, QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)));
    EXPECT_EQ(h.label, u"ECG aVR"_s);
    EXPECT_EQ(h.dimension, u"mV"_s);
    EXPECT_EQ(h.prefilter, u"LP:40Hz"_s);
    EXPECT_EQ(h.annotationBytes, 256);
    EXPECT_EQ(h.headerRecords, 15);
    EXPECT_EQ(reader.Records(), 15);
    std::vector<std::int8_t> units(std::size_t(nSeconds * 300));
    ASSERT_TRUE(reader.ReadUnits(0, units, &error)) << error.toStdString();
    for (int i = 0; i < nSeconds * 300; ++i)
        ASSERT_EQ(units[std::size_t(i)], TestSample(i / 300, i % 300)) << i;
    double mv[3];
    // Three values from sample 202 on; 66 units are 2 mV, so a unit is 1/33 mV.
    ASSERT_TRUE(reader.ReadMillivolts(202, mv, &error)) << error.toStdString();
    EXPECT_NEAR(mv[0], 2.0, 1e-4);
    EXPECT_NEAR(mv[1], TestSample(0, 203) / 33.0, 1e-4);
    // Reads stop at the end.
    EXPECT_FALSE(reader.ReadUnits(nSeconds * 300 - 2, std::span(units.data(), 3), &error));
    EXPECT_TRUE(error.contains(u"outside"_s)) << error.toStdString();

    const QList<EdfAnnotation> expected = {{0.0, -1.0, u"Recording starts"_s},
                                           {5.0, 3.25, u"Alarm: asystole"_s},
                                           {8.25, -1.0, u"Alarm ended: asystole"_s},
                                           {12.5, -1.0, u"atropine 0.02 mg/kg"_s}};
    EXPECT_EQ(AnnotationsOf(file), expected);
}

// The annotations each record holds, in the order given, as long as the next one fits; the rest
// go into the next records with their own onsets.
TEST(ContinuousEdf, AnnotationsWaitForRoomInLaterRecords) {
    const QString event80 = QString(80, QLatin1Char('e'));
    const QByteArray e80(80, 'e');
    MemoryWriter w;
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE(w.Append(s));
    // 5 bytes of time keeping, then TALs of 88, 88, 88 and 22 bytes: the third would end at 269.
    ASSERT_TRUE(w.Append(3, {{3.25, -1, event80},
                             {3.25, -1, event80},
                             {3.25, -1, event80},
                             {3.5, -1, u"Alarm: asystole"_s}}));
    // The third long event does not fit, and the short alarm waits behind it although its 22 bytes
    // would: order is kept.
    EXPECT_EQ(w.writer.PendingAnnotations(), 2);
    // Record 4 then takes 5 + 88 + 22 + 29 = 144 bytes, so both waiting annotations and the new
    // one go in, each with its own onset.
    ASSERT_TRUE(w.Append(4, {{4.75, -1, u"Alarm ended: asystole"_s}}));
    EXPECT_EQ(w.writer.PendingAnnotations(), 0);
    const QByteArray event = "+3.25\x14" + e80 + "\x14\0"_ba;
    EXPECT_EQ(AreaOf(w.log->image, 3), Area("+3\x14\x14\0"_ba + event + event));
    EXPECT_EQ(AreaOf(w.log->image, 4), Area("+4\x14\x14\0"_ba + event +
                                            "+3.5\x14"
                                            "Alarm: asystole\x14\0+4.75\x14"
                                            "Alarm ended: asystole\x14\0"_ba));
    const QList<EdfAnnotation> expected = {{0.0, -1.0, u"Recording starts"_s},
                                           {3.25, -1.0, event80},
                                           {3.25, -1.0, event80},
                                           {3.25, -1.0, event80},
                                           {3.5, -1.0, u"Alarm: asystole"_s},
                                           {4.75, -1.0, u"Alarm ended: asystole"_s}};
    EXPECT_EQ(AnnotationsOf(w.log->image), expected);

    // Two of four still waiting at the close: said so; the file is whole without them.
    ASSERT_TRUE(w.Append(5, std::vector<EdfAnnotation>(4, {5.25, -1, event80})));
    QString error;
    // The close reports the waiting ones as lost, yet leaves six whole records and a count to
    // match.
    EXPECT_FALSE(w.writer.Close(&error));
    EXPECT_TRUE(error.contains(u"2 annotations found no room"_s)) << error.toStdString();
    EXPECT_EQ(w.log->image.size(), 768 + 6 * 856);
    EXPECT_EQ(w.log->image.mid(236, 8), "6       "_ba);
    EXPECT_EQ(AnnotationsOf(w.log->image).size(), expected.size() + 2);
}

TEST(ContinuousEdf, AnnotationTextsAreCleanedAndCut) {
    struct Case {
        const char* what;
        QString text;
        QByteArray written;
    };
    // Control characters become spaces and the ends are trimmed, then the UTF-8 is cut to at most
    // 200 bytes at a character boundary: 199 x and the two-byte é would need 201, so the é and all
    // after it go.
    const Case cases[] = {
        {"spaces around are trimmed", u"  Alarm: asystole \t"_s, "Alarm: asystole"},
        {"control characters, TAL delimiters among them, become spaces",
         u"line\nbreak\x14onset\x15zero"_s + QChar(0) + u"end"_s, "line break onset zero end"},
        {"UTF-8 kept", u"Atropin 0,02 mg/kg i.v. (Bärli)"_s,
         "Atropin 0,02 mg/kg i.v. (B\xc3\xa4rli)"},
        {"cut at 200 bytes", QString(300, QLatin1Char('x')), QByteArray(200, 'x')},
        {"never inside a character", QString(199, QLatin1Char('x')) + u"é and more"_s,
         QByteArray(199, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryWriter w;
        ASSERT_TRUE(w.Append(0));
        ASSERT_TRUE(w.Append(1, {{1.5, -1, c.text}}));
        EXPECT_EQ(AreaOf(w.log->image, 1),
                  Area("+1\x14\x14\0+1.5\x14"_ba + c.written + "\x14\0"_ba));
        const QList<EdfAnnotation> read = AnnotationsOf(w.log->image);
        ASSERT_EQ(read.size(), 2);
        // Reading gives back the written bytes as text.
        EXPECT_EQ(read[1].text, QString::fromUtf8(c.written));
    }
}

// What the writer cannot take is refused with the reason; the writer goes on as before. Samples
// it cannot take write nothing; annotations it cannot take are left out of a second written
// with the others.
TEST(ContinuousEdf, RefusesWhatItCannotTakeAndGoesOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EdfAnnotation kept{2.0, -1, u"kept"_s};
    struct Case {
        const char* what;
        int nSamples;
        std::vector<EdfAnnotation> annotations;
        QString message;
        bool bSecondWritten;
        qsizetype nAnnotationsInFile;
    };
    // Wrong sample counts refuse the whole second, so the file keeps its two records and two
    // annotations; a bad annotation is left out and named while the second and the kept one are
    // written, giving three. Of two refused, the first is named and the rest only counted.
    const Case cases[] = {
        {"299 samples", 299, {kept}, u"a second holds 300 samples, not 299"_s, false, 2},
        {"301 samples", 301, {}, u"a second holds 300 samples, not 301"_s, false, 2},
        {"onset before the start",
         300,
         {kept, {-0.5, -1, u"early"_s}},
         u"the second was written without an annotation: the annotation \"early\" has an onset of "
         u"-0.5 s, outside 0 to 100000000 s"_s,
         true,
         3},
        {"onset not a number", 300, {{nan, -1, u"odd"_s}, kept}, u"onset of nan s"_s, true, 3},
        {"onset past what the file can write",
         300,
         {{1e8, -1, u"late"_s}, kept},
         u"onset of 1e+08 s"_s,
         true,
         3},
        {"duration not a number",
         300,
         {kept, {2.0, nan, u"odd"_s}},
         u"duration of nan s"_s,
         true,
         3},
        {"duration too long",
         300,
         {kept, {2.0, 1e8, u"long"_s}},
         u"duration of 1e+08 s"_s,
         true,
         3},
        {"no text",
         300,
         {kept, {2.0, -1, u" \t "_s}},
         u"an annotation at 2 s has no text"_s,
         true,
         3},
        {"two refused",
         300,
         {{-1.0, -1, u"a"_s}, kept, {2.0, -1, u""_s}},
         u"the second was written without 2 annotations: the annotation \"a\" has an onset of -1 "
         u"s, outside 0 to 100000000 s, and more"_s,
         true,
         3},
        // 64 wait at most; "+2", 0x14, "x", 0x14, 0 is 6 bytes: 41 fit after the 5 of "+2".
        {"more than can wait", 300, std::vector<EdfAnnotation>(65, {2.0, -1, u"x"_s}),
         u"the second was written without an annotation: no room for the annotation \"x\": 64 "
         u"are waiting already"_s,
         true, 2 + 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryWriter w;
        ASSERT_TRUE(w.Append(0));
        // Each case starts from two records holding two annotations: the start and this one.
        ASSERT_TRUE(w.Append(1, {{1.0, -1, u"waiting"_s}}));
        const QByteArray before = w.log->image;
        const std::vector<std::int8_t> samples(std::size_t(c.nSamples), 5);
        QString error;
        // A refusal returns false even when the second was written; the reason says which.
        EXPECT_FALSE(w.writer.AppendSecond(samples, c.annotations, &error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        // A refusal is no failure: the writer keeps taking seconds, as the append after it shows.
        EXPECT_FALSE(w.writer.HasFailed());
        EXPECT_EQ(w.writer.Records(), c.bSecondWritten ? 3 : 2);
        if (!c.bSecondWritten) {
            EXPECT_EQ(w.log->image, before);
        }
        // In the last case only one of 65 is refused, the one past the 64 that may wait.
        EXPECT_EQ(AnnotationsOf(w.log->image).size(), c.nAnnotationsInFile);
        EXPECT_TRUE(w.Append(w.writer.Records()));
    }

    // A writer never opened refuses seconds yet closes without complaint.
    CContinuousEdfWriter closed;
    QString error;
    EXPECT_FALSE(closed.AppendSecond(TestSecond(0), {}, &error));
    EXPECT_EQ(error, u"no recording file is open"_s);
    // A caller that does not want the reason need not ask for it.
    EXPECT_FALSE(closed.AppendSecond(TestSecond(0), {}, nullptr));
    EXPECT_TRUE(closed.Close(nullptr));
}

// Every fourth second and at the close: a power cut loses less than the last 5 s.
TEST(ContinuousEdf, ReachesTheDiskEveryFourSecondsAndAtTheClose) {
    MemoryWriter w;
    for (int s = 0; s < 10; ++s)
        ASSERT_TRUE(w.Append(s));
    QString error;
    ASSERT_TRUE(w.writer.Close(&error)) << error.toStdString();
    // H the header, R a record, C the count, S a sync, T a truncation.
    QByteArray calls;
    // Calls are told apart by kind, then offset: 0 the header, 236 the count, anything else a
    // record.
    for (const SinkCall& call : w.log->calls) {
        if (call.kind == SinkCall::Sync)
            calls += 'S';
        else if (call.kind == SinkCall::Truncate)
            calls += 'T';
        else
            calls += call.offset == 0 ? 'H' : call.offset == 236 ? 'C' : 'R';
    }
    // Syncs follow seconds 4 and 8; seconds 9 and 10 reach the disk only through the close's sync.
    EXPECT_EQ(calls, "HS"
                     "RCRCRCRCS"
                     "RCRCRCRCS"
                     "RCRC"
                     "CS");
}

// A write that fails ends the file at its last whole second, with a count to match, and the
// writer takes nothing more. Calls: 0 header, 1 sync, then per second a record and the count,
// and a sync after every fourth.
TEST(ContinuousEdf, FailedWriteLeavesWholeRecords) {
    struct Case {
        const char* what;
        int failAt;
        int partialBytes;
        bool bStaysBroken;
        int failingSecond;
        qsizetype size;
        QByteArray count;
        int records;
        QString message;
    };
    // failAt counts sink calls from 0: second s writes its record at 2 + 2s and its count at 3 +
    // 2s, with a sync after the fourth at 10. So 8 is the fourth record, 7 the third count, 10
    // that sync. In the second case a byte of the new count had landed, yet the count reads 2
    // again.
    const Case cases[] = {
        {"disk full 300 bytes into the fourth record", 8, 300, false, 3, 768 + 3 * 856, "3       ",
         3, u"writing the recording failed: No space left on device"_s},
        {"the third record's count cut after a byte", 7, 1, false, 2, 768 + 2 * 856, "2       ", 2,
         u"writing the recording failed: No space left on device"_s},
        {"the sync after the fourth record", 10, 0, false, 3, 768 + 4 * 856, "4       ", 4,
         u"putting the recording on the disk failed: No space left on device"_s},
        {"the disk gone: the cut back fails too, the partial record stays unmarked", 8, 300, true,
         3, 768 + 3 * 856 + 300, "3       ", 3,
         u"cutting the file back to its last whole second failed"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryWriter w;
        // The sink fails call failAt after writing partialBytes of it; with bStaysBroken every
        // later call fails too, so the file cannot be cut back.
        w.log->failAt = c.failAt;
        w.log->partialBytes = c.partialBytes;
        w.log->bStaysBroken = c.bStaysBroken;
        QString error;
        int s = 0;
        // Stops at the first refused second, so s is the second whose write failed.
        while (s < 10 && w.Append(s, {{s + 0.5, -1, u"note"_s}}, &error))
            ++s;
        EXPECT_EQ(s, c.failingSecond);
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(w.writer.HasFailed());
        EXPECT_EQ(w.log->image.size(), c.size);
        EXPECT_EQ(w.log->image.mid(236, 8), c.count);

        // Once failed, the writer refuses seconds, Close repeats the original reason, and the
        // image stays as it was.
        const QByteArray after = w.log->image;
        EXPECT_FALSE(w.Append(s, {}, &error));
        EXPECT_TRUE(error.contains(u"takes no more data"_s)) << error.toStdString();
        EXPECT_FALSE(w.writer.Close(&error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(w.log->image, after);

        // Even with a partial record left behind, the reader takes only the whole ones.
        QBuffer buffer(&w.log->image);
        buffer.open(QIODevice::ReadOnly);
        CContinuousEdfReader reader;
        ASSERT_TRUE(reader.Open(&buffer, &error)) << error.toStdString();
        EXPECT_EQ(reader.Records(), c.records);
    }
}

#ifdef Q_OS_UNIX
// The same on a real file that meets the process's file size limit (as a full disk would),
// 400 bytes into the fourth record.
TEST(ContinuousEdf, FullDiskOnARealFileIsCutBackToWholeRecords) {
    DocFixture f;
    const QString path = f.Path(u"full.edf"_s);
    CContinuousEdfWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, {}, kMimi, kMorning, &error)) << error.toStdString();

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // The limit falls 400 bytes into the fourth record, so the fourth second's write fails
    // partway.
    limited.rlim_cur = 768 + 3 * 856 + 400;
    // Past the limit a write fails with EFBIG instead of the process being stopped.
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // No ASSERT runs until limit and handler are restored, so an early return cannot leave them in
    // force for later tests.
    int s = 0;
    while (s < 10 && writer.AppendSecond(TestSecond(s), {}, &error))
        ++s;
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    // Seconds 0 to 2 are written, the fourth fails, and the file is cut back to three records
    // counted 3.
    EXPECT_EQ(s, 3);
    EXPECT_TRUE(error.contains(u"writing the recording failed: File too large"_s))
        << error.toStdString();
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(file.size(), 768 + 3 * 856);
    EXPECT_EQ(file.mid(236, 8), "3       "_ba);
    EXPECT_FALSE(writer.AppendSecond(TestSecond(s), {}, &error));
}
#endif

TEST(ContinuousEdf, NeverReplacesAnything) {
    DocFixture f;
    const QString existing = f.Path(u"earlier.edf"_s);
    WriteAll(existing, "an earlier session");
    const QString folder = f.Path(u"folder.edf"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* what;
        QString path;
        QString message;
    };
    // Each target must be refused at Open, leaving the writer closed.
    std::vector<Case> cases = {
        {"an existing file", existing, u"already exists: a recording never replaces a file"_s},
        {"a folder", folder, u"is a folder, not a file"_s},
        {"a missing folder", f.Path(u"gone/session.edf"_s), u"cannot create"_s},
    };
#ifdef Q_OS_UNIX
    // A named pipe, a symbolic link to a file that does not exist and the device /dev/null join
    // the cases.
    const QString fifo = f.Path(u"pipe.edf"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = f.Path(u"dangling.edf"_s);
    ASSERT_TRUE(QFile::link(f.Path(u"nowhere.edf"_s), dangling));
    cases.push_back({"a device", u"/dev/null"_s, u"is not a regular file"_s});
    cases.push_back({"a pipe", fifo, u"is not a regular file"_s});
    cases.push_back({"a link to nothing", dangling, u"is a link"_s});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CContinuousEdfWriter writer;
        QString error;
        EXPECT_FALSE(writer.Open(c.path, {}, kMimi, kMorning, &error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_FALSE(writer.IsOpen());
    }
    // The existing file is untouched, and nothing was created through the dangling link.
    EXPECT_EQ(ReadAll(existing), "an earlier session");
    EXPECT_FALSE(QFile::exists(f.Path(u"nowhere.edf"_s)));
}
