/*
 * Saves and opens .vecg files through a DocFixture document, then checks the raw bytes. Each file
 * is a 48-byte header followed by one block of m_nSamples bytes per lead: six blocks in 12-lead
 * mode and one in monitoring mode. The helpers save into the fixture's directory, read the file
 * back, compare it byte by byte, or patch fields at fixed offsets, such as the cutoff double at 36
 * and the sample count at 44. The tests cover round trips and re-saves, refusal of damaged files
 * (one prompter message and an empty Untitled document), failed saves, and how the directory rules
 * move InitDir and the working directory.
 */
#include "TestSupport.h"

#include "EcgFileFormat.h"
#include "ZM540Doc.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace {

// The exact text every refused open puts in prompter.asked. The damaged-file test compares the
// whole list against it, so it must match character for character.
const QString kRefusal = QStringLiteral("The is not a valid ZM540Vet ECG file");

// Offsets of the bytes where two files differ.
std::vector<int> DifferingBytes(const QByteArray& a, const QByteArray& b) {
    // Walks to the longer length, so a byte beyond the end of the shorter array counts as
    // differing. For example, "ab" against "abc" gives {2}.
    std::vector<int> diff;
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            diff.push_back(i);
    return diff;
}

// Goes through OnSaveDocument, so the directory rule and the modified flag behave as they do for a
// real save. EXPECT rather than ASSERT lets the caller still get whatever is on disk after a
// failed save.
QByteArray SavedBytes(DocFixture& f, const QString& name) {
    EXPECT_TRUE(f.doc->OnSaveDocument(f.Path(name)));
    return ReadAll(f.Path(name));
}

// Copies raw bytes with no bounds check. The caller must keep offset + size within bytes.size().
void Patch(QByteArray& bytes, int offset, const void* data, int size) {
    std::memcpy(bytes.data() + offset, data, std::size_t(size));
}

// Offset 44 is where LayoutAndSizes reads the sample count. A count of -1 is written as four 0xFF
// bytes.
void PatchCount(QByteArray& bytes, std::int32_t count) {
    uchar le[4];
    qToLittleEndian(count, le);
    Patch(bytes, 44, le, 4);
}

} // namespace

// The file size is 48 plus blocks × samples. 12-lead with 3000 samples gives 48 + 6 × 3000 =
// 18048, and monitoring with 15000 gives 15048. Zero samples leaves the header alone, 48 bytes, in
// both modes.
TEST(FileFormat, LayoutAndSizes) {
    struct Case {
        bool bTwelveLead;
        int samples;
        qint64 size;
    };
    for (const Case& c : {Case{true, 3000, 18048}, Case{false, 15000, 15048}, Case{true, 0, 48},
                          Case{false, 0, 48}}) {
        DocFixture f;
        f.Record(c.bTwelveLead, c.samples);
        // A rhythm lead and cutoff that differ from the fixture's, so bytes 29 and 36–43 show
        // values taken from the document.
        f.doc->m_nRhythmLead = 4;
        f.doc->m_dCutoff = 40.0;
        const QByteArray bytes = SavedBytes(f, QStringLiteral("r.vecg"));
        ASSERT_EQ(bytes.size(), c.size);
        // The length argument keeps the trailing NUL that a plain C-string constructor would stop
        // at, so all 22 signature bytes are compared.
        EXPECT_EQ(bytes.left(22), QByteArray("ZM540Vet(c)QRB(a)0+1\x1A\0", 22));
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
        // These header fields are checked against constants that stay the same in all four cases,
        // whatever the mode or sample count.
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 22), 565);
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 24), 1700000000); // the stop, as Record stamps
        // The lead-count byte is 12 in 12-lead mode and 1 in monitoring, which
        // AnyLeadCountOtherThan12OpensInMonitoring relies on.
        EXPECT_EQ(p[28], c.bTwelveLead ? 12 : 1);
        EXPECT_EQ(p[29], 4);
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 30), 300);
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 32), 33);
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 34), 8);
        double cutoff;
        // The cutoff is the double's own 8 bytes, so memcpy reads it in host order rather than
        // through qFromLittleEndian.
        std::memcpy(&cutoff, p + 36, 8);
        EXPECT_EQ(cutoff, 40.0);
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 44), c.samples);
        // Blocks one after another in lead order.
        const int blocks = c.bTwelveLead ? 6 : 1;
        for (int lead = 0; lead < blocks; ++lead) {
            // Block `lead` starts at 48 + lead × samples; lead 2 of 3000 samples starts at 6048.
            // With zero samples, memcmp compares nothing and returns 0.
            const std::int8_t* record =
                c.bTwelveLead ? f.doc->m_leadRecord[lead].data() : f.doc->m_monitorRecord.data();
            EXPECT_EQ(std::memcmp(p + 48 + lead * c.samples, record, std::size_t(c.samples)), 0)
                << lead;
        }
    }
}

TEST(FileFormat, RoundTripKeepsRecordingAndSettings) {
    for (bool bTwelveLead : {true, false}) {
        DocFixture f;
        f.Record(bTwelveLead, 2345, 9);
        f.doc->m_nRhythmLead = 3;
        // Filter class 2 is the one whose cutoff the loaded document shows as 40.0.
        f.doc->OnFilterSelect(2);
        ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("a.vecg")));
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_EQ(f.doc->m_bNewRecord, 1); // saving never turns a new recording into a loaded one

        DocFixture g;
        // Starting the reader in the opposite mode shows that opening takes the mode from the file
        // and not from the document.
        g.doc->m_bTwelveLead = !bTwelveLead; // the file decides the mode
        ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("a.vecg")));
        EXPECT_TRUE(g.prompter.asked.isEmpty());
        EXPECT_EQ(g.doc->m_bTwelveLead, bTwelveLead ? 1 : 0);
        EXPECT_EQ(g.doc->m_nRhythmLead, 3);
        EXPECT_EQ(g.doc->m_dCutoff, 40.0);
        EXPECT_EQ(g.doc->m_nSamples, 2345);
        EXPECT_EQ(g.doc->m_bNewRecord, 0);
        EXPECT_FALSE(g.doc->IsModified());
        EXPECT_EQ(g.doc->GetTitle(), QStringLiteral("a.vecg"));
        const int leads = bTwelveLead ? kLimbLeadCount : 1;
        for (int lead = 0; lead < leads; ++lead) {
            const auto& a =
                bTwelveLead ? g.doc->m_leadTrace[lead].data() : g.doc->m_monitorTrace.data();
            const auto& b =
                bTwelveLead ? f.doc->m_leadTrace[lead].data() : f.doc->m_monitorTrace.data();
            // Exact double comparison: the traces rebuilt from the file's bytes and cutoff must
            // equal the saver's bit for bit.
            EXPECT_EQ(std::vector<double>(a, a + 2345), std::vector<double>(b, b + 2345)) << lead;
        }
    }
}

TEST(FileFormat, ReSavingALoadedFileChangesOnlyTheCutoff) {
    DocFixture f;
    f.Record(true, 3000);
    const QByteArray original = SavedBytes(f, QStringLiteral("orig.vecg"));

    DocFixture g;
    ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("orig.vecg")));
    // An opened file saved unchanged must be byte-identical, including the timestamp at 24.
    EXPECT_EQ(SavedBytes(g, QStringLiteral("same.vecg")), original);
    g.doc->OnFilterSelect(2);
    EXPECT_TRUE(g.doc->IsModified());
    const QByteArray changed = SavedBytes(g, QStringLiteral("changed.vecg"));
    const std::vector<int> diff = DifferingBytes(original, changed);
    ASSERT_FALSE(diff.empty());
    // Only the cutoff double at 36–43 may change after OnFilterSelect; the header fields and
    // blocks stay as loaded.
    EXPECT_GE(diff.front(), 36);
    EXPECT_LE(diff.back(), 43);
}

TEST(FileFormat, NewRecordingKeepsTheTimeOfItsStopAtEverySave) {
    DocFixture f;
    f.Record(true, 3000);
    // Setting tRecorded after Record shows that the value written at offset 24 is the stored
    // stamp, not the time of the save.
    f.doc->m_header.tRecorded = 12345; // stamped at the stop
    const QByteArray first = SavedBytes(f, QStringLiteral("1.vecg"));
    const QByteArray second = SavedBytes(f, QStringLiteral("2.vecg"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(qFromLittleEndian<qint32>(first.constData() + 24), 12345);
}

TEST(FileFormat, AnyLeadCountOtherThan12OpensInMonitoring) {
    for (int byLeads : {12, 0, 1, 2, 6, 11, 13, 255}) {
        DocFixture f;
        f.Record(false, 500);
        QByteArray bytes = SavedBytes(f, QStringLiteral("m.vecg"));
        // Only the value 12 selects 12-lead mode. Every other value must open as monitoring and
        // read a single block.
        bytes[28] = char(byLeads);
        if (byLeads == 12)
            bytes.append(QByteArray(5 * 500, '\x05')); // a 12-lead file carries six blocks
        WriteAll(f.Path("m.vecg"), bytes);

        DocFixture g;
        ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("m.vecg")));
        EXPECT_TRUE(g.prompter.asked.isEmpty()) << byLeads;
        EXPECT_EQ(g.doc->m_bTwelveLead, byLeads == 12 ? 1 : 0) << byLeads;
        EXPECT_EQ(g.doc->m_nSamples, 500);
    }
}

TEST(FileFormat, DamagedFilesAreRefusedAndLeaveAnEmptyDocument) {
    DocFixture src;
    src.Record(true, 3000);
    const QByteArray good12 = SavedBytes(src, QStringLiteral("g12.vecg"));
    // The same fixture records again in monitoring mode, giving a 15048-byte source for the
    // monitoring cases.
    src.Record(false, 15000);
    const QByteArray goodMon = SavedBytes(src, QStringLiteral("gmon.vecg"));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    QByteArray b = good12;
    // Index 21 is the final NUL of the 22-byte signature.
    b[21] = 'x'; // the signature's 22nd byte
    cases.push_back({"22nd signature byte", b});
    cases.push_back({"signature only", good12.left(22)});
    // Offset 30 falls inside the header. Offset 46 falls inside the count field at 44–47.
    cases.push_back({"cut in the header", good12.left(30)});
    cases.push_back({"cut in the count", good12.left(46)});
    b = good12;
    PatchCount(b, -1);
    cases.push_back({"negative count", b});
    b = good12;
    PatchCount(b, 3601);
    // 6 × 601 extra bytes make the length 48 + 6 × 3601 = 21654, so the file is refused because of
    // the count itself and not because it is short.
    b.append(QByteArray(6 * 601, '\0'));
    cases.push_back({"12-lead count above 3600", b});
    b = goodMon;
    PatchCount(b, 15001);
    // One extra byte makes the length 48 + 15001, so only the count is out of range.
    b.append('\0');
    cases.push_back({"monitoring count above 15000", b});
    b = good12;
    // 6 × 2147483647 does not fit in 32 bits, and the file holds only 3000 bytes per block; it
    // must still be refused.
    PatchCount(b, std::numeric_limits<std::int32_t>::max());
    cases.push_back({"huge count", b});
    cases.push_back({"last block one byte short", good12.left(good12.size() - 1)});
    cases.push_back({"only five blocks", good12.left(48 + 5 * 3000)});
    cases.push_back({"monitoring block short", goodMon.left(48 + 100)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        WriteAll(f.Path("bad.vecg"), c.bytes);
        // The document holds a 1000-sample monitoring recording and a non-default cutoff and
        // rhythm lead before the open. The checks below can then tell whether the refusal cleared
        // the samples while leaving these settings alone.
        f.Record(false, 1000); // whatever the document held before must not survive as samples
        f.doc->m_dCutoff = 40.0;
        f.doc->m_nRhythmLead = 2;
        // A refused open still returns true. It leaves an empty, unmodified, new Untitled document
        // rather than failing the open.
        EXPECT_TRUE(f.doc->OnOpenDocument(f.Path("bad.vecg")));
        EXPECT_EQ(f.prompter.asked, QStringList{kRefusal});
        EXPECT_EQ(f.doc->m_nSamples, 0);
        EXPECT_EQ(f.doc->GetTitle(), QStringLiteral("Untitled"));
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_EQ(f.doc->m_bNewRecord, 1);
        // Nothing of the refused file was taken.
        EXPECT_EQ(f.doc->m_bTwelveLead, 0);
        EXPECT_EQ(f.doc->m_dCutoff, 40.0);
        EXPECT_EQ(f.doc->m_nRhythmLead, 2);
    }
}

TEST(FileFormat, EmptyFileOpensAsAnEmptyDocumentWithoutAMessage) {
    DocFixture f;
    // Zero bytes is not treated like a truncated file. The signature-only case above is refused,
    // but an empty file opens silently with no samples.
    WriteAll(f.Path("empty.vecg"), QByteArray());
    f.Record(true, 100);
    EXPECT_TRUE(f.doc->OnOpenDocument(f.Path("empty.vecg")));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_EQ(f.doc->m_nSamples, 0);
}

TEST(FileFormat, MissingFileFailsWithAMessageAndKeepsTheDocument) {
    DocFixture f;
    f.Record(true, 100);
    // A file that cannot be opened returns false and names the file in its one message. Unlike a
    // refused file, it leaves the previous 100-sample recording in place.
    EXPECT_FALSE(f.doc->OnOpenDocument(f.Path("missing.vecg")));
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains("missing.vecg"));
    EXPECT_EQ(f.doc->m_nSamples, 100);
}

TEST(FileFormat, RhythmLeadBeyondTheSixLeadsIsShownAsIIAndKept) {
    DocFixture f;
    f.Record(false, 300);
    QByteArray bytes = SavedBytes(f, QStringLiteral("r.vecg"));
    bytes[29] = char(200);
    WriteAll(f.Path("r.vecg"), bytes);

    DocFixture g;
    ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("r.vecg")));
    // The out-of-range byte 200 is kept as stored, so a re-save reproduces the file exactly, while
    // RhythmLead() reports 1.
    EXPECT_EQ(g.doc->m_nRhythmLead, 200);
    EXPECT_EQ(g.doc->RhythmLead(), 1);
    EXPECT_EQ(SavedBytes(g, QStringLiteral("again.vecg")), bytes);
}

TEST(FileFormat, UnusableHeaderCutoffOpensUnfilteredAndIsKept) {
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN, an infinity, values above the usable range and a negative value are each expected to
    // open unfiltered.
    for (double cutoff : {std::numeric_limits<double>::quiet_NaN(), inf, 150.0, 400.0, -40.0}) {
        SCOPED_TRACE(cutoff);
        DocFixture f;
        f.Record(true, 1000);
        QByteArray bytes = SavedBytes(f, QStringLiteral("c.vecg"));
        // Writes the double's host-order bytes, the same layout LayoutAndSizes reads at offset 36.
        Patch(bytes, 36, &cutoff, 8);
        WriteAll(f.Path("c.vecg"), bytes);

        DocFixture g;
        ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("c.vecg")));
        // Filter class 0 on the saving document gives the traces an unusable cutoff must produce.
        // The saved cutoff itself must survive a re-save unchanged.
        f.doc->OnFilterSelect(0); // the same bytes, smoothed only
        EXPECT_EQ(g.doc->m_leadTrace, f.doc->m_leadTrace);
        EXPECT_EQ(SavedBytes(g, QStringLiteral("again.vecg")), bytes);
    }
}

TEST(FileFormat, FailedSaveKeepsTheOldFileAndSaysSo) {
    DocFixture f;
    f.Record(true, 3000, 1);
    const QByteArray old = SavedBytes(f, QStringLiteral("keep.vecg"));
    f.Record(true, 3000, 2);

    // Let no file grow past 1000 bytes, so that writing the new content fails part way.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process. The 1000-byte limit is far below the 18048 bytes the save needs, and it is restored
    // right after the save so later writes in the test are not cut short.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool bSaved = f.doc->OnSaveDocument(f.Path("keep.vecg"));
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(bSaved);
    EXPECT_EQ(ReadAll(f.Path("keep.vecg")), old);
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains("keep.vecg"));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"keep.vecg"});

    // A directory in place of the file: refused too.
    EXPECT_FALSE(f.doc->OnSaveDocument(f.dir.path()));
}

TEST(FileFormat, LastAccessedRuleRemembersTheDirectory) {
    struct Case {
        int rule;
        bool bRemembered;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        DocFixture f;
        const QString here = QDir::currentPath();
        // Rule 1 sets InitDir to the directory of the file last saved or opened, with a trailing
        // slash. Rules 0 and 2 leave it as set. Rules 1 and 2, but not 0, also switch the working
        // directory to the ECG directory.
        f.settings.InitDirSel = c.rule;
        f.settings.InitDir = f.dir.path();
        QDir(f.dir.path()).mkdir("sub");
        f.Record(true, 10);
        ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("sub/x.vecg")));
        // Either spelling of the temporary directory is accepted, because the working directory
        // may come back as the canonical path.
        EXPECT_EQ(f.settings.InitDir, c.bRemembered ? f.Path("sub") + "/" : f.dir.path());
        // Rules 1 and 2 save from within the ECG directory.
        EXPECT_EQ(QDir::currentPath() == QFileInfo(f.dir.path()).canonicalFilePath() ||
                      QDir::currentPath() == f.dir.path(),
                  c.rule != 0);
        // Restores the working directory, so the next case and later tests do not run from inside
        // the fixture's directory.
        QDir::setCurrent(here);

        // Setting InitDir to "/" before opening makes rule 1's update on open visible, apart from
        // the one made by the save.
        f.settings.InitDir = QStringLiteral("/");
        ASSERT_TRUE(f.doc->OnOpenDocument(f.Path("sub/x.vecg")));
        EXPECT_EQ(f.settings.InitDir, c.bRemembered ? f.Path("sub") + "/" : QStringLiteral("/"));
    }
}
