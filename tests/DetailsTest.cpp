/*
 * Tests how recording details are shown as text, stored in a file and handled by the document.
 * Species, sex, weight and age are checked as display texts. The details are written as a DTLS
 * block after the samples and read back with DecodeDetails; damaged blocks are dropped, while
 * foreign blocks and unknown fields are kept in place. At the document level the tests cover
 * SetDetails, DeleteContents, OnNewDocument, OnOpenDocument, OnSaveDocument and SaveCopy. Most
 * tests put a document into a state, turn it into bytes with Stored, load those bytes into a fresh
 * fixture with Loaded, and compare the details and the bytes that are written back.
 */
#include "FileBlocks.h"

#include "EcgFileFormat.h"
#include "RecordingDetails.h"
#include "ZM540Doc.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

// SpeciesText and SexText give an empty string both for Unknown and for integers cast outside
// their enums, so an unreadable value shows as nothing rather than a wrong label. WeightText adds
// " kg" without trailing zeros: 12.5, 0.1 and 450 keep their own digits.
TEST(RecordingDetails, NamesAndEmptiness) {
    EXPECT_EQ(SpeciesText(Species::Dog), "Dog");
    EXPECT_EQ(SpeciesText(Species::Other), "Other");
    EXPECT_EQ(SpeciesText(Species::Unknown), "");
    EXPECT_EQ(SpeciesText(Species(9)), "");
    EXPECT_EQ(SexText(Sex::Male), "Male");
    EXPECT_EQ(SexText(Sex::MaleNeutered), "Male neutered");
    EXPECT_EQ(SexText(Sex::FemaleSpayed), "Female spayed");
    EXPECT_EQ(SexText(Sex::Unknown), "");
    EXPECT_EQ(SexText(Sex(7)), "");
    EXPECT_EQ(WeightText(12.5), "12.5 kg");
    EXPECT_EQ(WeightText(0.1), "0.1 kg");
    EXPECT_EQ(WeightText(450), "450 kg");

    // Default-constructed details must count as empty. Each entry below changes exactly one field
    // from that state.
    EXPECT_TRUE(RecordingDetails{}.IsEmpty());
    // Any one field entered makes the details non-empty.
    const std::function<void(RecordingDetails&)> entries[] = {
        [](RecordingDetails& d) { d.name = "x"; },
        [](RecordingDetails& d) { d.species = Species::Cat; },
        [](RecordingDetails& d) { d.breed = "x"; },
        [](RecordingDetails& d) { d.sex = Sex::Female; },
        [](RecordingDetails& d) { d.born = QDate(2020, 1, 1); },
        [](RecordingDetails& d) { d.age = "x"; },
        [](RecordingDetails& d) { d.weightKg = 3.0; },
        [](RecordingDetails& d) { d.owner = "x"; },
        [](RecordingDetails& d) { d.caseNumber = "x"; },
        [](RecordingDetails& d) { d.clinician = "x"; },
        [](RecordingDetails& d) { d.notes = "x"; },
    };
    // The index goes into the failure message, so a field that IsEmpty or equality leaves out can
    // be found by its place in entries.
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        RecordingDetails d;
        entries[i](d);
        EXPECT_FALSE(d.IsEmpty()) << i;
        // This checks that equality compares every field. A field missing from operator== would
        // still pass the IsEmpty check but fail here.
        EXPECT_NE(d, RecordingDetails{}) << i;
    }
}

// The cases pin down the unit AgeText picks. Whole years start at the second birthday. Months
// cover the time before it down to three whole months: 2023-12-15 to 2024-03-15 gives "3 mo". One
// day less, 90 days, falls to weeks (90 / 7 = 12). 21 days is still "3 wk", and 4 days is "4 d".
TEST(RecordingDetails, AgeAtADate) {
    struct Case {
        QDate born;
        const char* age;
        QDate at;
        const char* expected;
    };
    // A fixed reference date keeps the results independent of the day the test runs.
    const QDate day(2024, 3, 15);
    const Case cases[] = {
        {QDate(2017, 3, 15), "", day, "7 y"},
        {QDate(2017, 3, 16), "", day, "6 y"}, // the birthday is tomorrow
        {QDate(2022, 3, 15), "", day, "2 y"}, // years from the second birthday on
        {QDate(2022, 3, 16), "", day, "23 mo"},
        {QDate(2023, 10, 15), "", day, "5 mo"},
        {QDate(2023, 12, 15), "", day, "3 mo"},
        {QDate(2023, 12, 16), "", day, "12 wk"}, // 90 days, 2024 being a leap year
        {QDate(2024, 2, 23), "", day, "3 wk"},
        {QDate(2024, 3, 11), "", day, "4 d"},
        {QDate(2024, 3, 15), "", day, "0 d"},
        {QDate(2024, 3, 16), "", day, ""}, // born after the date
        // A month from the 30th ends on February's last day; a leap-day birthday on the 28th.
        {QDate(2023, 11, 30), "", QDate(2024, 2, 29), "3 mo"},
        {QDate(2020, 2, 29), "", QDate(2022, 2, 28), "2 y"},
        {QDate(), "about 8 years", day, "about 8 years"},
        {QDate(2017, 3, 15), "about 8 years", day, "7 y"}, // the date, when there is one
        {QDate(), "", day, ""},
        {QDate(2017, 3, 15), "", QDate(), ""},
    };
    // Each case starts from fresh details, so only born and age can affect AgeText.
    for (const Case& c : cases) {
        RecordingDetails d;
        d.born = c.born;
        d.age = QString::fromUtf8(c.age);
        EXPECT_EQ(AgeText(d, c.at), QString::fromUtf8(c.expected))
            << c.born.toString(Qt::ISODate).toStdString() << " at "
            << c.at.toString(Qt::ISODate).toStdString();
    }
}

TEST(DetailsFile, EveryFieldRoundTripsInBothModes) {
    RecordingDetails longNotes;
    // 80000 bytes of two-byte characters: the first field ends one byte early, before the
    // character that would straddle its 65535-byte limit.
    longNotes.notes = QString(40000, QChar(0x0427));
    RecordingDetails onlyWeight;
    onlyWeight.weightKg = 0.1;
    // The names cover Latin letters with diacritics, a macron, Cyrillic, and an emoji that needs
    // four UTF-8 bytes. onlyWeight checks that a lone numeric field round-trips too.
    const RecordingDetails cases[] = {Full("Bärli"), Full("Ōkami"), Full("Чук"),
                                      Full("🐕 Rex"), longNotes,     onlyWeight};
    for (bool bTwelveLead : {true, false}) {
        for (const RecordingDetails& details : cases) {
            SCOPED_TRACE(details.name.toStdString());
            DocFixture f;
            f.Record(bTwelveLead, 900, 3);
            f.doc->m_details = details;
            // For longNotes the notes are split across fields: 32767 two-byte characters (65534
            // bytes) go in the first field, and the remaining 14466 bytes follow in another.
            // Reading joins them, as the two-field name in
            // DecodeRejectsAnyDamageAndLeavesItsOutputs shows.
            const QByteArray bytes = Stored(*f.doc);

            DocFixture g;
            ASSERT_TRUE(Loaded(*g.doc, bytes));
            // An empty prompter log means loading a file with details never asks the user
            // anything.
            EXPECT_TRUE(g.prompter.asked.isEmpty());
            EXPECT_EQ(g.doc->m_details, details);
            EXPECT_EQ(g.doc->m_nSamples, 900);
            // Storing the loaded document again must give identical bytes, so reading and writing
            // the details are exact inverses.
            EXPECT_EQ(Stored(*g.doc), bytes); // and written back the same
        }
    }
}

TEST(DetailsFile, TheBlockFollowsTheSamplesWhichStayAsTheyWere) {
    SmallFile f;
    RecordingDetails d;
    d.name = QStringLiteral("Rex");
    d.species = Species::Dog;
    d.weightKg = 12.5;
    f.doc->m_details = d;
    const QByteArray bytes = Stored(*f.doc);
    // A reader that stops after the samples finds the file it always found.
    ASSERT_GT(bytes.size(), f.base.size());
    EXPECT_EQ(bytes.left(f.base.size()), f.base);
    // The payload is a two-byte little-endian version followed by fields. Each field is a one-byte
    // id, a two-byte little-endian length, then that many bytes. The weight is stored as ASCII
    // text, not as a binary number.
    const QByteArray payload = QByteArray("\x01\x00", 2)                 // version 1
                               + QByteArray("\x01\x03\x00Rex", 6)        // name
                               + QByteArray("\x02\x01\x00\x01", 4)       // species: dog
                               + QByteArray("\x07\x04\x00", 3) + "12.5"; // weight in kg
    // The block head is the four-character tag and a four-byte little-endian payload length: 0x13
    // = 19 = 2 + 6 + 4 + 7.
    EXPECT_EQ(bytes.mid(f.base.size()), QByteArray("DTLS\x13\x00\x00\x00", 8) + payload);
}

// The damaged or unknown tail must never make the load fail. writtenBack is what a later store
// puts after the samples: cut or malformed bytes are dropped, while whole foreign blocks and DTLS
// blocks that cannot be read are kept exactly as they were.
TEST(DetailsFile, DamagedOrForeignBlocksNeverRefuseTheFile) {
    const QByteArray rex = Block("DTLS", Payload(1, Field(1, "Rex")));
    const QByteArray foreign = Block("XTRA", "other program's data");
    struct Case {
        const char* name;
        QByteArray tail;    // after the samples
        const char* animal; // the details read
        QByteArray writtenBack;
    };
    const Case cases[] = {
        {"details cut short", rex.chopped(2), "", ""},
        {"length past the end", QByteArray("DTLS\xE8\x03\x00\x00", 8) + "short", "", ""},
        {"head cut short", QByteArray("DTL", 3), "", ""},
        {"not a block: tag of control bytes", QByteArray(20, '\x01'), "", ""},
        {"foreign block", foreign, "", foreign},
        {"foreign block, then bytes that are no block", foreign + QByteArray("\0\1\2", 3), "",
         foreign},
        // Details this version cannot read are kept for the program that can.
        {"details of version 2", Block("DTLS", Payload(2, Field(1, "Rex"))), "",
         Block("DTLS", Payload(2, Field(1, "Rex")))},
        {"details that are not UTF-8", Block("DTLS", Payload(1, Field(1, "\xC3\x28"))), "",
         Block("DTLS", Payload(1, Field(1, "\xC3\x28")))},
        {"details, then a block cut short", rex + foreign.chopped(1), "Rex", rex},
        {"unreadable details, then details", Block("DTLS", Payload(1, "\x01")) + rex, "Rex",
         Block("DTLS", Payload(1, "\x01")) + rex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFile f;
        DocFixture g;
        // Every case must load: the samples ahead of the tail are intact, whatever the tail holds.
        ASSERT_TRUE(Loaded(*g.doc, f.base + c.tail));
        EXPECT_TRUE(g.prompter.asked.isEmpty());
        // Checking the sample count and the monitor record shows the tail left the recording
        // itself untouched.
        EXPECT_EQ(g.doc->m_nSamples, 12);
        EXPECT_EQ(g.doc->m_monitorRecord, f.doc->m_monitorRecord);
        EXPECT_EQ(g.doc->m_details.name, QString::fromUtf8(c.animal));
        // Only the parts listed in writtenBack may follow the samples when the file is stored
        // again.
        EXPECT_EQ(Stored(*g.doc), f.base + c.writtenBack);
    }
}

TEST(DetailsFile, OtherBlocksKeepTheirPlaceAroundChangedDetails) {
    SmallFile f;
    const QByteArray first = Block("AAAA", "first");
    const QByteArray last = Block("ZZZZ", "");
    // A field of a later version (id 200) stays with the details.
    const QByteArray chip = Field(200, "chip 276098106543210");
    const QByteArray file =
        f.base + first + Block("DTLS", Payload(1, Field(1, "Rex") + chip)) + last;

    DocFixture g;
    ASSERT_TRUE(Loaded(*g.doc, file));
    EXPECT_EQ(g.doc->m_details.name, "Rex");
    // An unchanged load writes back every block, including the unknown field, in its original
    // order.
    EXPECT_EQ(Stored(*g.doc), file);
    RecordingDetails d = g.doc->m_details;
    d.name = QStringLiteral("Bärli");
    // Changing the details rewrites the DTLS block where it already stands, between the two
    // foreign blocks.
    g.doc->SetDetails(d);
    EXPECT_EQ(Stored(*g.doc),
              f.base + first + Block("DTLS", Payload(1, Field(1, "B\xC3\xA4rli") + chip)) + last);
    // With the details cleared the later version's field is still written.
    g.doc->SetDetails(RecordingDetails{});
    EXPECT_EQ(Stored(*g.doc), f.base + first + Block("DTLS", Payload(1, chip)) + last);

    // New details on a file without any go after the other blocks.
    DocFixture h;
    ASSERT_TRUE(Loaded(*h.doc, f.base + first + last));
    // With no DTLS block in the file, the new block is appended after the other blocks.
    h.doc->SetDetails(d);
    EXPECT_EQ(Stored(*h.doc),
              f.base + first + last + Block("DTLS", Payload(1, Field(1, "B\xC3\xA4rli"))));
}

// DecodeDetails returns false on any damage and leaves both outputs as they were. So the whole
// payload has to be checked before anything is assigned. Only version 1 is accepted. A species or
// sex must be one byte inside its table, and a species may appear only once. Dates must be
// zero-padded with no time part. Weights must be positive, finite decimals with a point.
TEST(DetailsFile, DecodeRejectsAnyDamageAndLeavesItsOutputs) {
    struct Case {
        const char* name;
        QByteArray payload;
    };
    const Case cases[] = {
        {"empty", ""},
        {"half a version", "\x01"},
        {"version 0", Payload(0, "")},
        {"version 2", Payload(2, Field(1, "Rex"))},
        {"field head cut short", Payload(1, QByteArray("\x01\x03", 2))},
        {"field past the end", Payload(1, Field(1, "Rex").chopped(1))},
        {"broken UTF-8", Payload(1, Field(3, "\xC3\x28"))},
        {"overlong UTF-8", Payload(1, Field(8, "\xC0\xAF"))},
        {"UTF-8 of a surrogate", Payload(1, Field(11, "\xED\xA0\x80"))},
        {"species of two bytes", Payload(1, Field(2, QByteArray("\x01\x00", 2)))},
        {"species beyond the table", Payload(1, Field(2, "\x05"))},
        {"species twice", Payload(1, Field(2, "\x01") + Field(2, "\x01"))},
        {"sex of no bytes", Payload(1, Field(4, ""))},
        {"sex beyond the table", Payload(1, Field(4, "\x05"))},
        {"month 13", Payload(1, Field(5, "2020-13-01"))},
        {"date without its zeros", Payload(1, Field(5, "2020-1-1"))},
        {"date with a time", Payload(1, Field(5, "2020-01-01T10:00"))},
        {"weight in words", Payload(1, Field(7, "twelve"))},
        {"weight with a comma", Payload(1, Field(7, "12,5"))},
        {"weight of nothing", Payload(1, Field(7, "0"))},
        {"negative weight", Payload(1, Field(7, "-3"))},
        {"weight not a number", Payload(1, Field(7, "nan"))},
        {"infinite weight", Payload(1, Field(7, "inf"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs are filled beforehand, so any partial write during a rejected decode would
        // show in the checks below.
        RecordingDetails d = Full("kept");
        QByteArray unknown = "kept";
        EXPECT_FALSE(DecodeDetails(c.payload, &d, &unknown));
        EXPECT_EQ(d, Full("kept"));
        EXPECT_EQ(unknown, "kept");
    }

    // What does read: no fields, an unknown species written as 0, a text in two fields.
    RecordingDetails d = Full("replaced");
    QByteArray unknown = "replaced";
    // A version-1 payload with no fields still succeeds. It replaces the outputs, leaving the
    // details empty and the unknown bytes cleared.
    ASSERT_TRUE(DecodeDetails(Payload(1, ""), &d, &unknown));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(unknown.isEmpty());
    ASSERT_TRUE(
        DecodeDetails(Payload(1, Field(2, QByteArray(1, '\0')) + Field(1, "Bä") + Field(1, "rli")),
                      &d, &unknown));
    // A stored species byte of 0 reads back as Unknown.
    EXPECT_EQ(d.species, Species::Unknown);
    // The two name fields are joined in order: "Bä" followed by "rli".
    EXPECT_EQ(d.name, QStringLiteral("Bärli"));
}

// SetDetails marks the document modified and emits updated only when the details differ. Setting
// the same details again changes neither, so the signal count stays at 1.
TEST(DetailsDocument, SetDetailsMarksModifiedOnlyOnAChange) {
    DocFixture f;
    QSignalSpy updates(f.doc.get(), &CZM540Doc::updated);
    f.doc->SetDetails(Full("Rex"));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(f.doc->m_details, Full("Rex"));
    f.doc->SetModifiedFlag(false);
    f.doc->SetDetails(Full("Rex"));
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(updates.count(), 1);
}

TEST(DetailsDocument, ARecordingKeepsTheDetailsANewDocumentAndAnOpenedFileReplaceThem) {
    DocFixture f;
    // Details entered before a session are the recording's; its other blocks are not.
    SmallFile withBlock;
    ASSERT_TRUE(Loaded(*f.doc, withBlock.base + Block("XTRA", "old recording's")));
    f.doc->SetDetails(Full("Rex"));
    // DeleteContents keeps the entered details but drops the previous file's other blocks, which
    // is why XTRA is missing from the recording below.
    f.doc->DeleteContents();
    EXPECT_EQ(f.doc->m_details, Full("Rex"));
    f.Record(false, 12, 7);
    const QByteArray recorded = Stored(*f.doc);
    EXPECT_FALSE(recorded.contains("XTRA"));
    EXPECT_TRUE(recorded.contains("DTLS"));

    // OnNewDocument clears the details, so the next recording is stored without a DTLS block.
    f.doc->OnNewDocument();
    EXPECT_TRUE(f.doc->m_details.IsEmpty());
    f.Record(false, 12, 7);
    EXPECT_EQ(Stored(*f.doc).size(), 60);

    // Opening a file replaces the details with the file's, or with none.
    WriteAll(f.Path("rex.vecg"), recorded);
    WriteAll(f.Path("plain.vecg"), withBlock.base);
    // An empty file and a file that is not a recording both open successfully here and leave no
    // details. Only the missing file below makes OnOpenDocument fail.
    WriteAll(f.Path("empty.vecg"), QByteArray());
    WriteAll(f.Path("refused.vecg"), QByteArray("not a recording"));
    struct Case {
        const char* file;
        bool bDetails;
    };
    for (const Case& c : {Case{"rex.vecg", true}, Case{"plain.vecg", false},
                          Case{"empty.vecg", false}, Case{"refused.vecg", false}}) {
        SCOPED_TRACE(c.file);
        f.doc->SetDetails(Full("before"));
        EXPECT_TRUE(f.doc->OnOpenDocument(f.Path(c.file)));
        EXPECT_EQ(f.doc->m_details, c.bDetails ? Full("Rex") : RecordingDetails{});
        // Opening replaces the details without marking the document modified.
        EXPECT_FALSE(f.doc->IsModified());
    }
    // A file that cannot be opened changes nothing.
    f.doc->SetDetails(Full("before"));
    EXPECT_FALSE(f.doc->OnOpenDocument(f.Path("missing.vecg")));
    EXPECT_EQ(f.doc->m_details, Full("before"));
}

TEST(DetailsDocument, SaveAndSaveCopyWriteTheDetails) {
    DocFixture f;
    f.Record(true, 300);
    f.doc->SetDetails(Full("Чук"));
    ASSERT_TRUE(f.doc->OnSaveDocument(f.Path("saved.vecg")));
    // SaveCopy must write the same bytes as OnSaveDocument does.
    ASSERT_TRUE(f.doc->SaveCopy(f.Path("copy.vecg")));
    const QByteArray saved = ReadAll(f.Path("saved.vecg"));
    EXPECT_EQ(ReadAll(f.Path("copy.vecg")), saved);
    DocFixture g;
    ASSERT_TRUE(g.doc->OnOpenDocument(f.Path("copy.vecg")));
    EXPECT_EQ(g.doc->m_details, Full("Чук"));
    // The filter change may alter the bytes before offset 48. Everything from there on, details
    // included, must match the first save.
    g.doc->OnFilterSelect(2); // re-saved after another change, the details stay
    ASSERT_TRUE(g.doc->OnSaveDocument(f.Path("again.vecg")));
    const QByteArray again = ReadAll(f.Path("again.vecg"));
    ASSERT_EQ(again.size(), saved.size());
    EXPECT_EQ(again.mid(48), saved.mid(48));
}

// A file found by fuzzing the reader: an empty details block, then another program's block whose
// payload holds what looks like a second file. Whatever a file holds after its samples, what is
// written reads back to the same details and writes back the same bytes.
TEST(DetailsFile, ARewrittenFileWritesTheSameBytesAgain) {
    const QByteArray input = QByteArray::fromBase64(
        "Wk01NDBWZXQoYylRUkIoYSkwKzEaADANALdWAABlDQAAAQAABn4AeAAoYz0AAAAARFRMUwIAAAABAFpNNTQwAAAA"
        "AgAANDBWZXQoYylRUkIoYSkwKzEaADANALdWAABlDQAAAQAABn4AeAAoYz0AAAAARFRMUwIAAAABAAABAFpNNTQw"
        "VgEAAAAAmwAAZQV0KGNCUVJCKGEpMCsxGgD/VmWbdP//29vbuLi4uLi4Wk24NQ==");
    DocFixture f;
    ASSERT_TRUE(Loaded(*f.doc, input));
    const RecordingDetails details = f.doc->m_details;
    const QByteArray first = Stored(*f.doc);
    // The reload is from the bytes this code wrote itself, not from the fuzzed input, so the check
    // covers the rewrite staying stable.
    ASSERT_TRUE(Loaded(*f.doc, first));
    EXPECT_EQ(f.doc->m_details, details);
    const QByteArray second = Stored(*f.doc);
    // Comparing hex strings makes a failing gtest run print readable bytes instead of raw binary.
    EXPECT_EQ(second.toHex().toStdString(), first.toHex().toStdString());
}
