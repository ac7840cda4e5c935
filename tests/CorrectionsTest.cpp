#include "FileBlocks.h"

#include "EcgFileFormat.h"
#include "ZM540Doc.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

// The corrections of the wave boundaries: a block of their own after the samples.
namespace {

// A corrections payload spelt out: version, anchor, and per boundary a presence byte and the
// offset in hundredths of a sample.
struct Entry {
    int present;
    qint32 steps;
};
QByteArray Corrections(int version, qint32 anchor, std::array<Entry, 5> entries) {
    QByteArray bytes = Le16(version) + Le32(quint32(anchor));
    for (const Entry& e : entries)
        bytes += QByteArray(1, char(e.present)) + Le32(quint32(e.steps));
    return bytes;
}
constexpr Entry kAbsent{0, 0};

BoundaryCorrections Moved(qint32 anchor, std::array<std::optional<double>, 5> offsets) {
    BoundaryCorrections c;
    c.nAnchor = anchor;
    c.offsets = offsets;
    return c;
}

} // namespace

TEST(CorrectionsFile, TheBlockIsLaidOutAsDocumented) {
    SmallFile f;
    f.doc->m_corrections = Moved(7, {-12.5, std::nullopt, std::nullopt, 2.25, std::nullopt});
    const QByteArray bytes = Stored(*f.doc);
    EXPECT_EQ(bytes.left(f.base.size()), f.base);
    EXPECT_EQ(bytes.mid(f.base.size()).toHex(' ').toStdString(),
              QByteArray("CORR\x1F\x00\x00\x00" // 31 bytes of payload
                         "\x01\x00"             // version 1
                         "\x07\x00\x00\x00"     // anchor: sample 7
                         "\x01\x1E\xFB\xFF\xFF" // P on: -1250 hundredths
                         "\x00\x00\x00\x00\x00" // P off, QRS on: not moved
                         "\x00\x00\x00\x00\x00"
                         "\x01\xE1\x00\x00\x00"  // QRS off: 225 hundredths
                         "\x00\x00\x00\x00\x00", // T end: not moved
                         8 + 31)
                  .toHex(' ')
                  .toStdString());
}

TEST(CorrectionsFile, RoundTripInBothModes) {
    const BoundaryCorrections cases[] = {
        Moved(450, {-41.25, -20.5, -3.37, 8.01, 51.99}),
        Moved(0, {std::nullopt, std::nullopt, std::nullopt, 2.5, std::nullopt}),
        Moved(899, {std::nullopt, std::nullopt, -0.01, std::nullopt, -1e6}),
    };
    for (bool bTwelveLead : {true, false}) {
        for (const BoundaryCorrections& c : cases) {
            SCOPED_TRACE(c.nAnchor);
            DocFixture f;
            f.Record(bTwelveLead, 900, 3);
            f.doc->m_details = Full("Rex");
            f.doc->m_corrections = c;
            const QByteArray bytes = Stored(*f.doc);

            DocFixture g;
            ASSERT_TRUE(Loaded(*g.doc, bytes));
            EXPECT_TRUE(g.prompter.asked.isEmpty());
            EXPECT_EQ(g.doc->m_corrections, c);
            EXPECT_EQ(g.doc->m_details, Full("Rex"));
            EXPECT_EQ(Stored(*g.doc), bytes);
        }
    }
    // Offsets are kept to the hundredth of a sample, halves away from zero.
    SmallFile f;
    f.doc->m_corrections = Moved(3, {1.234, -0.005, std::nullopt, std::nullopt, 7.0});
    DocFixture g;
    ASSERT_TRUE(Loaded(*g.doc, Stored(*f.doc)));
    EXPECT_EQ(g.doc->m_corrections, Moved(3, {1.23, -0.01, std::nullopt, std::nullopt, 7.0}));
}

// Corrections that move nothing in the recording are not written: the file is the one written
// before corrections existed.
TEST(CorrectionsFile, WithoutCorrectionsTheFileIsAsBefore) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BoundaryCorrections cases[] = {
        BoundaryCorrections{},
        Moved(5, {}), // an anchor, nothing moved
        Moved(-1, {1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}), // no anchor
        Moved(12, {1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}), // past the end
        Moved(5, {nan, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    };
    for (const BoundaryCorrections& c : cases) {
        SCOPED_TRACE(c.nAnchor);
        SmallFile f;
        ASSERT_EQ(f.base.size(), 60);
        f.doc->m_corrections = c;
        EXPECT_EQ(Stored(*f.doc), f.base);
    }
}

TEST(CorrectionsFile, DamagedBlocksAreIgnoredAndTheRestOfTheFileKept) {
    const Entry qrsOff{1, 250};
    const std::array<Entry, 5> one{kAbsent, kAbsent, kAbsent, qrsOff, kAbsent};
    const QByteArray good = Corrections(1, 4, one);
    const QByteArray rex = Block("DTLS", Payload(1, Field(1, "Rex")));
    struct Case {
        const char* name;
        QByteArray payload;
    };
    const Case cases[] = {
        {"cut short", good.chopped(1)},
        {"a byte too long", good + '\0'},
        {"version 2", Corrections(2, 4, one)},
        {"version 0", Corrections(0, 4, one)},
        {"presence byte 2", Corrections(1, 4, {kAbsent, Entry{2, 250}, kAbsent, qrsOff, kAbsent})},
        {"presence byte 0xFF",
         Corrections(1, 4, {Entry{-1, 0}, kAbsent, kAbsent, qrsOff, kAbsent})},
        {"a value for a boundary not moved",
         Corrections(1, 4, {kAbsent, kAbsent, Entry{0, 7}, qrsOff, kAbsent})},
        {"boundaries without an anchor", Corrections(1, -1, one)},
        {"anchor past the last sample", Corrections(1, 12, one)},
        {"an anchor without boundaries",
         Corrections(1, 4, {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFile f;
        const QByteArray tail = Block("CORR", c.payload) + rex;
        DocFixture g;
        ASSERT_TRUE(Loaded(*g.doc, f.base + tail));
        EXPECT_TRUE(g.prompter.asked.isEmpty());
        EXPECT_EQ(g.doc->m_nSamples, 12);
        EXPECT_EQ(g.doc->m_monitorRecord, f.doc->m_monitorRecord);
        EXPECT_TRUE(g.doc->m_corrections.IsEmpty());
        EXPECT_EQ(g.doc->m_corrections.nAnchor, -1);
        EXPECT_EQ(g.doc->m_details.name, "Rex");
        EXPECT_EQ(Stored(*g.doc), f.base + tail); // kept for whoever can read it

        // Corrections made now go after it, and are the ones read next time.
        g.doc->SetCorrections(
            Moved(2, {std::nullopt, std::nullopt, 1.5, std::nullopt, std::nullopt}));
        const QByteArray again = Stored(*g.doc);
        EXPECT_EQ(again, f.base + tail +
                             Block("CORR",
                                   Corrections(
                                       1, 2, {kAbsent, kAbsent, Entry{1, 150}, kAbsent, kAbsent})));
        DocFixture h;
        ASSERT_TRUE(Loaded(*h.doc, again));
        EXPECT_EQ(h.doc->m_corrections, g.doc->m_corrections);
    }
    // The first block that reads gives the corrections; a later one is kept as it is.
    SmallFile f;
    const QByteArray later = Block("CORR", Corrections(1, 9, one));
    DocFixture g;
    ASSERT_TRUE(Loaded(*g.doc, f.base + Block("CORR", good) + later));
    EXPECT_EQ(g.doc->m_corrections,
              Moved(4, {std::nullopt, std::nullopt, std::nullopt, 2.5, std::nullopt}));
}

TEST(CorrectionsFile, BlocksKeepTheirOrderAndChangedCorrectionsTheirPlace) {
    SmallFile f;
    const QByteArray first = Block("AAAA", "first");
    const QByteArray last = Block("ZZZZ", "");
    const QByteArray rex = Block("DTLS", Payload(1, Field(1, "Rex")));
    const std::array<Entry, 5> one{kAbsent, kAbsent, kAbsent, Entry{1, 250}, kAbsent};
    const QByteArray corr = Block("CORR", Corrections(1, 4, one));
    // Both of the program's blocks next to each other, in either order.
    for (const QByteArray& middle : {corr + rex, rex + corr}) {
        const QByteArray file = f.base + first + middle + last;
        DocFixture g;
        ASSERT_TRUE(Loaded(*g.doc, file));
        EXPECT_EQ(g.doc->m_details.name, "Rex");
        EXPECT_FALSE(g.doc->m_corrections.IsEmpty());
        EXPECT_EQ(Stored(*g.doc), file);

        // Moved again, the block stays where it was; cleared, it stays there empty, so that a
        // later block of the tag is not read in its place.
        g.doc->SetCorrections(
            Moved(4, {std::nullopt, std::nullopt, std::nullopt, 3.0, std::nullopt}));
        const QByteArray moved =
            Block("CORR", Corrections(1, 4, {kAbsent, kAbsent, kAbsent, Entry{1, 300}, kAbsent}));
        QByteArray expected = file;
        expected.replace(corr, moved);
        EXPECT_EQ(Stored(*g.doc), expected);
        g.doc->SetCorrections(BoundaryCorrections{});
        expected = file;
        expected.replace(
            corr, Block("CORR", Corrections(1, -1, {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent})));
        EXPECT_EQ(Stored(*g.doc), expected);
        DocFixture h;
        ASSERT_TRUE(Loaded(*h.doc, expected));
        EXPECT_EQ(h.doc->m_corrections, BoundaryCorrections{});
        EXPECT_EQ(Stored(*h.doc), expected);
    }
    // New details and corrections go after the other blocks, the details first.
    DocFixture g;
    ASSERT_TRUE(Loaded(*g.doc, f.base + first + last));
    g.doc->SetCorrections(Moved(4, {std::nullopt, std::nullopt, std::nullopt, 2.5, std::nullopt}));
    RecordingDetails d;
    d.name = QStringLiteral("Rex");
    g.doc->SetDetails(d);
    EXPECT_EQ(Stored(*g.doc), f.base + first + last + rex + corr);
}

TEST(CorrectionsDocument, SetCorrectionsMarksModifiedOnlyOnAChange) {
    DocFixture f;
    f.Record(false, 12, 7);
    f.doc->SetModifiedFlag(false);
    QSignalSpy updates(f.doc.get(), &CZM540Doc::updated);
    const BoundaryCorrections c =
        Moved(4, {std::nullopt, 1.25, std::nullopt, std::nullopt, std::nullopt});
    f.doc->SetCorrections(c);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(f.doc->m_corrections, c);
    f.doc->SetModifiedFlag(false);
    f.doc->SetCorrections(c);
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(updates.count(), 1);
}

// Corrections belong to the recording: saves keep them, anything that starts another recording
// (a session's start clears the document) or opens another file drops them.
TEST(CorrectionsDocument, KeptBySavesClearedByAnotherRecording) {
    const BoundaryCorrections c = Moved(100, {-30.0, std::nullopt, -4.5, 6.25, std::nullopt});
    DocFixture f;
    f.Record(true, 300);
    f.doc->SetCorrections(c);
    ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("saved.vecg")));
    ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("saved-as.vecg")));
    ASSERT_TRUE(f.doc->SaveCopy(f.Path("copy.vecg")));
    EXPECT_EQ(f.doc->m_corrections, c);
    for (const char* name : {"saved.vecg", "saved-as.vecg", "copy.vecg"}) {
        DocFixture g;
        ASSERT_TRUE(g.doc->OnOpenDocument(f.Path(name)));
        EXPECT_EQ(g.doc->m_corrections, c) << name;
        g.doc->OnFilterSelect(2); // a change of filter keeps them
        EXPECT_EQ(g.doc->m_corrections, c) << name;
    }
    SmallFile plain;
    WriteAll(f.Path("plain.vecg"), plain.base);
    const std::function<void(CZM540Doc&)> clearing[] = {
        [](CZM540Doc& doc) { doc.DeleteContents(); },
        [](CZM540Doc& doc) { doc.OnNewDocument(); },
        [](CZM540Doc& doc) { doc.OnTwelveLeadMonitor(); },
        [&](CZM540Doc& doc) { EXPECT_TRUE(doc.OnOpenDocument(f.Path("plain.vecg"))); },
    };
    for (std::size_t i = 0; i < std::size(clearing); ++i) {
        DocFixture g;
        ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("saved.vecg")));
        clearing[i](*g.doc);
        EXPECT_EQ(g.doc->m_corrections, BoundaryCorrections{}) << i;
        g.Record(true, 300);
        EXPECT_FALSE(Stored(*g.doc).contains("CORR")) << i;
    }
}
