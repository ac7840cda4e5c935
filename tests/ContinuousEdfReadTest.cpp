// The continuous EDF+ file as a crash leaves it, and as the reader takes it: cut anywhere in any
// write, with a count behind or ahead, with seconds the system never wrote; and anything else
// refused with a reason.
#include "TestSupport.h"

#include "ContinuousEdfReader.h"
#include "EdfExport.h"
#include "EdfTestSink.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

// Left-aligns text in a space-filled field of width bytes, as EDF header fields are laid out; e.g.
// Pad("2", 8) is "2" and seven spaces.
QByteArray Pad(const QByteArray& text, int width) {
    return text + QByteArray(width - int(text.size()), ' ');
}

// What one reading of an image gave: whether Open took it and why not, the records the reader
// takes, the count the header states, every sample, the annotations, and how many records had
// their annotations dropped as damaged.
struct Read {
    bool bOpened = false;
    QString error;
    std::int64_t records = 0;
    std::int64_t headerRecords = 0;
    std::int64_t damaged = 0;
    QList<EdfAnnotation> annotations;
    std::vector<std::int8_t> units;
};

// Opens a reader on an in-memory image and, only if it opens, reads every sample from 0 and every
// annotation. The image is taken by value so the QBuffer points at a modifiable array that
// outlives the reading.
Read ReadImage(QByteArray image) {
    QBuffer buffer(&image);
    buffer.open(QIODevice::ReadOnly);
    CContinuousEdfReader reader;
    Read r;
    r.bOpened = reader.Open(&buffer, &r.error);
    if (!r.bOpened)
        return r;
    r.records = reader.Records();
    r.headerRecords = reader.Header().headerRecords;
    // Samples() sizes the vector, so the read covers exactly the records the reader took.
    r.units.resize(std::size_t(reader.Samples()));
    EXPECT_TRUE(reader.ReadUnits(0, r.units, &r.error)) << r.error.toStdString();
    EXPECT_TRUE(reader.ReadAnnotations(&r.annotations, &r.damaged, &r.error))
        << r.error.toStdString();
    return r;
}

// The first `n` seconds of the tests' samples.
bool SamplesAreTheFirstSeconds(const std::vector<std::int8_t>& units, std::int64_t n) {
    // Every record holds 300 samples, so n seconds must give n * 300 units; unit i is checked
    // against sample i % 300 of second i / 300, e.g. i = 601 is sample 1 of second 2.
    if (std::int64_t(units.size()) != n * 300)
        return false;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (units[i] != TestSample(std::int64_t(i) / 300, int(i % 300)))
            return false;
    return true;
}

// Eleven seconds and the close, through the memory sink: an event in the second second, an
// alarm in the fifth, its end in the tenth.
std::shared_ptr<SinkLog> ElevenSeconds() {
    // The memory sink keeps each write, sync and truncation in order as well as the resulting
    // image; the writer opens with default options, patient and recording.
    auto log = std::make_shared<SinkLog>();
    CContinuousEdfWriter writer;
    QString error;
    EXPECT_TRUE(writer.Open(std::make_unique<MemorySink>(log), {}, {}, {}, &error));
    for (int s = 0; s < 11; ++s) {
        std::vector<EdfAnnotation> annotations;
        if (s == 1)
            annotations.push_back({1.5, -1, u"atropine 0.02 mg/kg"_s});
        if (s == 4)
            annotations.push_back({4.0, -1, u"Alarm: asystole"_s});
        if (s == 9)
            annotations.push_back({9.75, -1, u"Alarm ended: asystole"_s});
        EXPECT_TRUE(writer.AppendSecond(TestSecond(s), annotations, &error));
    }
    // The close adds one more count write and a sync after the eleventh second.
    EXPECT_TRUE(writer.Close(&error)) << error.toStdString();
    return log;
}

// The annotations of the first `n` records of ElevenSeconds.
QList<EdfAnnotation> AnnotationsOfFirst(std::int64_t n) {
    // Record 0 also holds the writer's own start annotation; each other annotation appears once
    // the record of its second is whole, e.g. the alarm at 4.0 s lives in record 4, the fifth,
    // hence n >= 5.
    QList<EdfAnnotation> a;
    if (n >= 1)
        a.append({0.0, -1, u"Recording starts"_s});
    if (n >= 2)
        a.append({1.5, -1, u"atropine 0.02 mg/kg"_s});
    if (n >= 5)
        a.append({4.0, -1, u"Alarm: asystole"_s});
    if (n >= 10)
        a.append({9.75, -1, u"Alarm ended: asystole"_s});
    return a;
}

} // namespace

// Every write cut at every length, as a crash would leave the file: the header whole, the
// writes before it whole, that one cut. The reader reads every record completed before the cut
// and nothing more, whatever the count says.
TEST(ContinuousEdfCrash, EveryCutOfEveryWriteReadsAsTheWholeRecordsBeforeIt) {
    const std::shared_ptr<SinkLog> log = ElevenSeconds();
    // The header and a sync, per second a record and its count, a sync after every fourth, and
    // the close's count and sync.
    QByteArray shape;
    for (const SinkCall& call : log->calls) {
        if (call.kind != SinkCall::Write) {
            shape += call.kind == SinkCall::Sync ? 'S' : 'T';
            continue;
        }
        // Offset 0 is the 768-byte header, 236 the 8-byte count inside it, and from 768 come
        // 856-byte records: 600 bytes of 300 two-byte samples, then 256 of annotations.
        const bool bRecord = call.offset >= 768;
        shape += call.offset == 0 ? 'H' : bRecord ? 'R' : 'C';
        ASSERT_EQ(call.bytes.size(), call.offset == 0 ? 768 : bRecord ? 856 : 8);
        if (bRecord) {
            ASSERT_EQ((call.offset - 768) % 856, 0);
        } else if (call.offset != 0) {
            ASSERT_EQ(call.offset, 236);
        }
    }
    ASSERT_EQ(shape, "HS"
                     "RCRCRCRCS"
                     "RCRCRCRCS"
                     "RCRCRC"
                     "CS");

    QByteArray before; // the file with every write before this one
    int nRecordsBefore = 0;
    for (const SinkCall& call : log->calls) {
        if (call.kind != SinkCall::Write)
            continue;
        const bool bRecord = call.offset >= 768;
        // Each prefix of this write, from nothing to all of it, laid over the file as every
        // earlier write left it; the resize lets the prefix land at the write's offset.
        for (qsizetype cut = 0; cut <= call.bytes.size(); ++cut) {
            QByteArray image = before;
            if (image.size() < call.offset + cut)
                image.resize(call.offset + cut, '\0');
            image.replace(call.offset, cut, call.bytes.left(cut));
            // Only a record written to its last byte adds one; a count write cut anywhere changes
            // nothing, its record having been counted already, e.g. the count after the third
            // record cut after 1 byte still expects 3.
            const int nExpected = nRecordsBefore + (bRecord && cut == call.bytes.size() ? 1 : 0);
            SCOPED_TRACE(testing::Message() << "write at " << call.offset << " cut at " << cut);

            const Read r = ReadImage(image);
            if (call.offset == 0 && cut < 768) {
                // A file cut inside its header holds nothing and says so.
                ASSERT_FALSE(r.bOpened);
                // Below 256 bytes not even the main header is there; from 256 on, the signal
                // fields are cut.
                ASSERT_TRUE(r.error.contains(cut < 256 ? u"shorter than an EDF header"_s
                                                       : u"ends inside its header"_s))
                    << r.error.toStdString();
                continue;
            }
            ASSERT_TRUE(r.bOpened) << r.error.toStdString();
            ASSERT_EQ(r.records, nExpected);
            ASSERT_TRUE(SamplesAreTheFirstSeconds(r.units, nExpected));
            ASSERT_EQ(r.annotations, AnnotationsOfFirst(nExpected));
            ASSERT_EQ(r.damaged, 0);
        }
        // Only after all its cuts does this write join the base, so later cuts see it whole.
        before.resize(std::max(before.size(), call.offset + call.bytes.size()), '\0');
        before.replace(call.offset, call.bytes.size(), call.bytes);
        nRecordsBefore += bRecord ? 1 : 0;
    }
    EXPECT_EQ(nRecordsBefore, 11);
}

TEST(ContinuousEdfCrash, CountBehindOrAheadAndSecondsNeverWritten) {
    // Each case changes the five-record file, then gives the records taken, the header's count as
    // read (-1 where it is no number), the damaged records and the annotations read.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        std::int64_t records;
        std::int64_t headerRecords;
        std::int64_t damaged;
        qsizetype annotations;
    };
    const QByteArray zeros(856, '\0');
    // Record 5's samples without its annotations: what a power cut can leave of it.
    const QByteArray samplesOnly = ElevenSeconds()->image.mid(768 + 5 * 856, 600) + zeros.left(256);
    // Records taken stay 5 in every case: the reader goes by the bytes, not the count, and
    // trailing bytes, zero records even when counted, or samples over an all-zero annotation area
    // add none. Three annotations survive normally; changing record 1's "+1" time keeping to "+7",
    // or filling record 4's area with 'x', keeps the samples but drops that record's annotation
    // and counts it damaged.
    const Case cases[] = {
        {"as written", [](QByteArray&) {}, 5, 5, 0, 3},
        {"the count's rewrite never happened", [](QByteArray& f) { f.replace(236, 8, "4       "); },
         5, 4, 0, 3},
        {"a count of none", [](QByteArray& f) { f.replace(236, 8, "0       "); }, 5, 0, 0, 3},
        {"a count ahead", [](QByteArray& f) { f.replace(236, 8, "17      "); }, 5, 17, 0, 3},
        {"a count that is no number", [](QByteArray& f) { f.replace(236, 8, "1x      "); }, 5, -1,
         0, 3},
        {"a partial record at the end", [&](QByteArray& f) { f += samplesOnly.left(500); }, 5, 5, 0,
         3},
        {"a record of zeros at the end, counted",
         [&](QByteArray& f) {
             f += zeros;
             f.replace(236, 8, "6       ");
         },
         5, 6, 0, 3},
        {"two records of zeros and a partial one", [&](QByteArray& f) { f += zeros + zeros + "+"; },
         5, 5, 0, 3},
        {"samples whose annotations never reached the disk",
         [&](QByteArray& f) { f += samplesOnly; }, 5, 5, 0, 3},
        {"a record whose time keeping is wrong: samples kept, its annotations not",
         [](QByteArray& f) { f.replace(768 + 856 + 600, 2, "+7"); }, 5, 5, 1, 2},
        {"a record whose TAL is not closed",
         [](QByteArray& f) { f.replace(768 + 4 * 856 + 600, 256, QByteArray(256, 'x')); }, 5, 5, 1,
         2},
    };
    // Five seconds of ElevenSeconds' file, with the count to match.
    QByteArray five = ElevenSeconds()->image.left(768 + 5 * 856);
    // The closed file's count is 11; five records need a count of 5 for the base case to agree.
    five.replace(236, 8, "5       ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = five;
        c.change(file);
        const Read r = ReadImage(file);
        ASSERT_TRUE(r.bOpened) << r.error.toStdString();
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.headerRecords, c.headerRecords);
        EXPECT_TRUE(SamplesAreTheFirstSeconds(r.units, c.records));
        EXPECT_EQ(r.damaged, c.damaged);
        EXPECT_EQ(r.annotations.size(), c.annotations);
    }
}

TEST(ContinuousEdfRead, RefusesWhatIsNoContinuousRecording) {
    // Two whole records of the written file; each case changes one thing and must be refused for
    // it.
    QByteArray valid = ElevenSeconds()->image.left(768 + 2 * 856);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        QString message;
    };
    // Builds a change that overwrites one header field, space-padded to its width.
    auto field = [](int offset, const QByteArray& text, int width) {
        return [=](QByteArray& f) { f.replace(offset, width, Pad(text, width)); };
    };
    // Offsets for two signals: 184 header size, 192 the reserved field holding EDF+C, 244 record
    // duration, 252 signal count; per signal, labels at 256 and 272, units at 448, physical
    // minimum and maximum at 464 and 480, digital at 496 and 512, samples per record at 688 and
    // 696.
    const Case cases[] = {
        {"empty", [](QByteArray& f) { f.clear(); },
         u"not an EDF file: it is shorter than an EDF header"_s},
        {"text", [](QByteArray& f) { f = QByteArray(300, 'x'); },
         u"not an EDF file: its version is not 0"_s},
        {"discontinuous", field(192, "EDF+D", 44), u"a discontinuous EDF+ file (EDF+D)"_s},
        {"plain EDF", field(192, "", 44), u"an EDF file without annotations"_s},
        {"three signals", field(252, "3", 4), u"the file holds 3 signals"_s},
        {"header size", field(184, "1024", 8), u"the header's size (1024) does not match"_s},
        {"cut inside the header", [](QByteArray& f) { f.truncate(500); },
         u"ends inside its header"_s},
        {"records of 2 s", field(244, "2", 8), u"its data records last 2 s"_s},
        {"no annotation signal", field(272, "ECG I", 16), u"not the annotations"_s},
        {"250 samples a second", field(688, "250", 8), u"its ECG has 250 samples a second"_s},
        {"annotations of no size", field(696, "0", 8), u"annotation signal's size (0)"_s},
        {"huge annotations", field(696, "99999999", 8), u"annotation signal's size (99999999)"_s},
        {"flat physical range", field(464, "3.9", 8), u"physical range (3.9 to 3.9)"_s},
        {"physical range no number", field(480, "high", 8), u"physical range (-3.9 to high)"_s},
        {"digital range reversed", field(496, "32767", 8), u"digital range (32767 to 32767)"_s},
        {"digital range beyond 16 bits", field(512, "65535", 8),
         u"digital range (-32767 to 65535)"_s},
        {"a unit that is no voltage", field(448, "mmHg", 8), u"unit \"mmHg\" is not a voltage"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = valid;
        c.change(file);
        const Read r = ReadImage(file);
        EXPECT_FALSE(r.bOpened);
        EXPECT_TRUE(r.error.contains(c.message)) << r.error.toStdString();
    }

    // Opening by path refuses a folder and a missing file itself; a short file's message is the
    // native path, a colon and the same reason an image gets.
    DocFixture f;
    CContinuousEdfReader reader;
    QString error;
    EXPECT_FALSE(reader.Open(f.dir.path(), &error));
    EXPECT_TRUE(error.contains(u"is not a regular file"_s)) << error.toStdString();
    EXPECT_FALSE(reader.Open(f.Path(u"missing.edf"_s), &error));
    EXPECT_TRUE(error.contains(u"cannot open"_s)) << error.toStdString();
    WriteAll(f.Path(u"short.edf"_s), "0       ");
    EXPECT_FALSE(reader.Open(f.Path(u"short.edf"_s), &error));
    EXPECT_EQ(error, QDir::toNativeSeparators(f.Path(u"short.edf"_s)) +
                         u": not an EDF file: it is shorter than an EDF header"_s);
    // After refused opens nothing is open: no records, and reads are refused with their own
    // reason.
    EXPECT_EQ(reader.Records(), 0);
    EXPECT_FALSE(reader.ReadUnits(0, {}, &error));
    EXPECT_EQ(error, u"no recording is open"_s);
}

// The export of a monitoring recording is such a file too: one lead, 300 samples a second, its
// annotation signal smaller and its last second padded.
TEST(ContinuousEdfRead, ReadsTheExportOfAMonitoringRecording) {
    DocFixture f;
    f.Record(false, 917);
    QString error;
    const QByteArray edf = TracesAsEdf(*f.doc, true, {}, {}, &error);
    ASSERT_FALSE(edf.isEmpty()) << error.toStdString();
    QByteArray bytes = edf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CContinuousEdfReader reader;
    ASSERT_TRUE(reader.Open(&buffer, &error)) << error.toStdString();
    EXPECT_EQ(reader.Header().label, u"ECG II"_s);
    EXPECT_EQ(reader.Header().annotationBytes, 64);
    // 917 samples need four records: 900 fill three and 17 start a fourth padded to 300; the
    // annotation signal gets 64 bytes a record here, not 256.
    EXPECT_EQ(reader.Records(), 4);
    std::vector<std::int8_t> units(917);
    ASSERT_TRUE(reader.ReadUnits(0, units, &error)) << error.toStdString();
    for (std::size_t i = 0; i < units.size(); ++i)
        ASSERT_EQ(units[i], f.doc->m_monitorRecord[i]) << i;
    QList<EdfAnnotation> annotations;
    std::int64_t damaged = 0;
    ASSERT_TRUE(reader.ReadAnnotations(&annotations, &damaged, &error));
    // 917 samples end at 3.056667 s (to the microsecond); the padding fills the fourth second.
    const QList<EdfAnnotation> expected = {{0.0, -1, u"Recording starts"_s},
                                           {3.056667, 0.943333, u"Padding"_s}};
    EXPECT_EQ(annotations, expected);
    EXPECT_EQ(damaged, 0);
}
