/*
 * Writes and reads the ECG file, which holds a signature, a fixed little-endian header, a 32-bit
 * sample count, one block of that many 8-bit samples per lead, and then tagged blocks. The tagged
 * blocks carry the recording details (versioned fields of id, length and bytes) and the boundary
 * corrections (a fixed-size record), along with any blocks from other sources. StoreRecord writes
 * the document's state in that order. LoadRecord reads and checks the header and samples, splits
 * the rest into blocks, and remembers where the details and corrections blocks sat. Saving then
 * writes those two blocks back in the same places and keeps every other block unchanged.
 */
#include "EcgFileFormat.h"

#include "Prompter.h"
#include "RecordingDetails.h"
#include "ZM540Doc.h"

#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

// "ZM540Vet(c)QRB(a)0+1", the end mark 0x1A and the terminating 0.
const char kEcgSignature[kSignatureSize] = "ZM540Vet(c)QRB(a)0+1\x1A";

// The fields end at byte 22 (cutoff at 14 plus 8 bytes). Any further bytes up to kHeaderSize stay
// zero from the initial fill. The cutoff is stored as the raw bits of the double.
QByteArray EncodeHeader(const EcgFileHeader& h) {
    QByteArray bytes(kHeaderSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian(h.wFormat, p + 0);
    qToLittleEndian(h.tRecorded, p + 2);
    p[6] = h.byLeads;
    p[7] = h.byRhythmLead;
    qToLittleEndian(h.wSampleRate, p + 8);
    qToLittleEndian(h.wUnitsPerMv, p + 10);
    qToLittleEndian(h.wBitsPerSample, p + 12);
    qToLittleEndian(std::bit_cast<quint64>(h.dCutoff), p + 14);
    return bytes;
}

// Mirrors the offsets of EncodeHeader and checks nothing. LoadRecord looks only at byLeads, to
// choose the lead layout, and at the separate count.
EcgFileHeader DecodeHeader(const char* bytes) {
    const uchar* p = reinterpret_cast<const uchar*>(bytes);
    EcgFileHeader h;
    h.wFormat = qFromLittleEndian<quint16>(p + 0);
    h.tRecorded = qFromLittleEndian<qint32>(p + 2);
    h.byLeads = p[6];
    h.byRhythmLead = p[7];
    h.wSampleRate = qFromLittleEndian<quint16>(p + 8);
    h.wUnitsPerMv = qFromLittleEndian<quint16>(p + 10);
    h.wBitsPerSample = qFromLittleEndian<quint16>(p + 12);
    h.dCutoff = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 14));
    return h;
}

// Each block is kBlockTagSize printable ASCII bytes, a 32-bit little-endian length, and that many
// payload bytes. Splitting stops silently at the first block that is cut short or whose tag is not
// printable, and the bytes from there on are dropped. For example, if a head claims 20 payload
// bytes but only 10 remain, the blocks before it are still returned.
std::vector<EcgFileBlock> SplitBlocks(QByteArrayView bytes) {
    std::vector<EcgFileBlock> blocks;
    qsizetype at = 0;
    while (bytes.size() - at >= kBlockHeadSize) {
        const QByteArrayView tag = bytes.sliced(at, kBlockTagSize);
        if (!std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
            break;
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + at + kBlockTagSize);
        // The right side is never negative and is widened to 64 bits, so any 32-bit length
        // compares exactly.
        if (length > quint64(bytes.size() - at - kBlockHeadSize))
            break;
        blocks.push_back(
            {tag.toByteArray(), bytes.sliced(at + kBlockHeadSize, length).toByteArray()});
        at += kBlockHeadSize + qsizetype(length);
    }
    return blocks;
}

QByteArray EncodeBlock(const EcgFileBlock& block) {
    // With truncation on, a tag is padded with spaces or cut to exactly kBlockTagSize bytes, so
    // SplitBlocks finds the length where it expects it.
    QByteArray bytes = block.tag.leftJustified(kBlockTagSize, ' ', true);
    uchar length[4];
    qToLittleEndian(quint32(block.payload.size()), length);
    bytes.append(reinterpret_cast<const char*>(length), 4);
    bytes.append(block.payload);
    return bytes;
}

namespace {

// A field is the id byte, a 16-bit little-endian length, then the bytes. The length only has 16
// bits, so callers pass pieces no longer than kMaxFieldBytes or one byte.
void AppendField(QByteArray& out, DetailsField id, QByteArrayView bytes) {
    uchar head[3];
    head[0] = uchar(id);
    qToLittleEndian(quint16(bytes.size()), head + 1);
    out.append(reinterpret_cast<const char*>(head), 3);
    out.append(bytes);
}

// A long text goes into as many fields as it needs, each cut before a character's first byte so
// that every field is UTF-8 on its own.
void AppendText(QByteArray& out, DetailsField id, const QString& text) {
    // An empty text writes no field at all, and the decoder then leaves that member empty.
    const QByteArray utf8 = text.toUtf8();
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype n = std::min<qsizetype>(kMaxFieldBytes, utf8.size() - at);
        // Bytes of the form 10xxxxxx continue a character. If a cut would land inside a three-byte
        // character, n shrinks by one or two, so that character starts the next field.
        while (at + n < utf8.size() && n > 0 && (uchar(utf8[at + n]) & 0xC0) == 0x80)
            --n;
        AppendField(out, id, QByteArrayView(utf8).sliced(at, n));
        at += n;
    }
}

void AppendByte(QByteArray& out, DetailsField id, int value) {
    const char byte = char(value);
    AppendField(out, id, QByteArrayView(&byte, 1));
}

// This table sets both the order in which text fields are written and the lookup that recognises
// them when reading.
constexpr std::pair<DetailsField, QString RecordingDetails::*> kTextFields[] = {
    {DetailsField::Name, &RecordingDetails::name},
    {DetailsField::Breed, &RecordingDetails::breed},
    {DetailsField::Age, &RecordingDetails::age},
    {DetailsField::Owner, &RecordingDetails::owner},
    {DetailsField::CaseNumber, &RecordingDetails::caseNumber},
    {DetailsField::Clinician, &RecordingDetails::clinician},
    {DetailsField::Notes, &RecordingDetails::notes},
};

// Rejects NaN, infinities, zero and negative values.
bool IsWeight(double kg) {
    return std::isfinite(kg) && kg > 0.0;
}

} // namespace

// Writes the version, then the text fields in table order. Species, sex, birth date and weight are
// written only when set. The unknown fields are appended byte for byte, so fields this code does
// not know survive a save.
QByteArray EncodeDetails(const RecordingDetails& d, QByteArrayView unknownFields) {
    QByteArray out(2, '\0');
    qToLittleEndian(kDetailsVersion, out.data());
    for (const auto& [id, member] : kTextFields)
        AppendText(out, id, d.*member);
    if (d.species != Species::Unknown)
        AppendByte(out, DetailsField::Species, int(d.species));
    if (d.sex != Sex::Unknown)
        AppendByte(out, DetailsField::Sex, int(d.sex));
    // Years 1 to 9999: the ones that have a "YYYY-MM-DD".
    const QByteArray born = d.born.isValid() ? d.born.toString(Qt::ISODate).toLatin1() : "";
    if (born.size() == 10)
        AppendField(out, DetailsField::Born, born);
    // A weight that is no weight (not a positive number) counts as not entered.
    if (d.weightKg && IsWeight(*d.weightKg))
        AppendField(out, DetailsField::WeightKg,
                    QString::number(*d.weightKg, 'g', QLocale::FloatingPointShortest).toLatin1());
    out.append(unknownFields);
    return out;
}

// Builds the result in locals and assigns the outputs only at the end, so a false return leaves
// them untouched. A truncated field head, an overlong length, bad UTF-8, a repeated non-text field
// or an out-of-range value fails the whole block.
bool DecodeDetails(QByteArrayView payload, RecordingDetails* details, QByteArray* unknownFields) {
    if (payload.size() < 2 || qFromLittleEndian<quint16>(payload.data()) != kDetailsVersion)
        return false;
    RecordingDetails d;
    QByteArray unknown;
    // Indexed by the id byte, so all 256 ids are covered. Text ids may repeat, because a long text
    // spans several fields.
    bool seen[256] = {};
    qsizetype at = 2;
    while (at < payload.size()) {
        if (payload.size() - at < 3)
            return false;
        const auto id = DetailsField(uchar(payload[at]));
        const qsizetype length = qFromLittleEndian<quint16>(payload.data() + at + 1);
        if (length > payload.size() - at - 3)
            return false;
        const QByteArrayView bytes = payload.sliced(at + 3, length);
        // Includes the three-byte head, so an unknown field is written back exactly as it was
        // read.
        const QByteArrayView field = payload.sliced(at, 3 + length);
        at += 3 + length;
        const bool bRepeated = seen[uchar(id)];
        seen[uchar(id)] = true;

        const auto text = std::find_if(std::begin(kTextFields), std::end(kTextFields),
                                       [id](const auto& t) { return t.first == id; });
        if (text != std::end(kTextFields)) {
            // Each field is decoded on its own, because AppendText ends every field on a character
            // boundary. A field that ends mid-character therefore fails. With ConvertInitialBom, a
            // leading U+FEFF is kept in the text rather than skipped.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                          QStringDecoder::Flag::ConvertInitialBom);
            const QString chunk = utf8.decode(bytes);
            if (utf8.hasError())
                return false;
            d.*(text->second) += chunk; // a long text goes on where its last field ended
            continue;
        }
        switch (id) {
        case DetailsField::Species:
            // The value must index the name table, so every species read has a name.
            if (bRepeated || length != 1 || uchar(bytes[0]) >= kSpeciesNames.size())
                return false;
            d.species = Species(uchar(bytes[0]));
            break;
        case DetailsField::Sex:
            if (bRepeated || length != 1 || uchar(bytes[0]) >= kSexNames.size())
                return false;
            d.sex = Sex(uchar(bytes[0]));
            break;
        case DetailsField::Born: {
            const QString iso = QString::fromLatin1(bytes);
            const QDate born = QDate::fromString(iso, Qt::ISODate);
            // Only the date's own spelling: ten characters that it writes back the same.
            if (bRepeated || !born.isValid() || born.toString(Qt::ISODate) != iso)
                return false;
            d.born = born;
            break;
        }
        case DetailsField::WeightKg: {
            bool ok = false;
            const double kg = QString::fromLatin1(bytes).toDouble(&ok);
            // Both the length limit and IsWeight apply, so "0", "-3" or "nan" fail the block
            // rather than being dropped.
            if (bRepeated || length > 32 || !ok || !IsWeight(kg))
                return false;
            d.weightKg = kg;
            break;
        }
        default:
            unknown.append(field); // a later version's field, kept for it
            break;
        }
    }
    *details = d;
    *unknownFields = unknown;
    return true;
}

// The anchor must lie in [0, nSamples), and at least one offset must be finite. With 1000 samples,
// an anchor of 1000 fails.
bool HoldsCorrections(const BoundaryCorrections& c, int nSamples) {
    if (c.nAnchor < 0 || c.nAnchor >= nSamples)
        return false;
    return std::any_of(c.offsets.begin(), c.offsets.end(),
                       [](const std::optional<double>& o) { return o && std::isfinite(*o); });
}

// Layout: a 16-bit version, a 32-bit anchor at offset 2, then kWaveBoundaryCount entries from
// offset 6. Each entry is a flag byte of 1 and a 32-bit step count. An offset is stored as
// round(offset × kOffsetSteps), clamped so the conversion stays in range, and read back as steps /
// kOffsetSteps. When nothing is held, the anchor is -1 and every entry is zero.
QByteArray EncodeCorrections(const BoundaryCorrections& c, int nSamples) {
    QByteArray out(kCorrectionsSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian(kCorrectionsVersion, p);
    const bool bHolds = HoldsCorrections(c, nSamples);
    qToLittleEndian(bHolds ? qint32(c.nAnchor) : qint32(-1), p + 2);
    for (int i = 0; i < kWaveBoundaryCount && bHolds; ++i) {
        const std::optional<double>& o = c.offsets[std::size_t(i)];
        if (!o || !std::isfinite(*o))
            continue;
        uchar* entry = p + 6 + i * kCorrectionEntrySize;
        entry[0] = 1;
        // Clamping keeps even a huge finite offset inside the 32-bit range before rounding.
        const double steps = std::clamp(*o * kOffsetSteps, -2147483648.0, 2147483647.0);
        qToLittleEndian(qint32(std::lround(steps)), entry + 1);
    }
    return out;
}

// An entry flagged 0 must also have zero steps, and any other flag fails. This way only bytes that
// EncodeCorrections could have produced are accepted.
bool DecodeCorrections(QByteArrayView payload, int nSamples, BoundaryCorrections* corrections) {
    if (payload.size() != kCorrectionsSize ||
        qFromLittleEndian<quint16>(payload.data()) != kCorrectionsVersion)
        return false;
    BoundaryCorrections c;
    c.nAnchor = qFromLittleEndian<qint32>(payload.data() + 2);
    for (int i = 0; i < kWaveBoundaryCount; ++i) {
        const char* entry = payload.data() + 6 + i * kCorrectionEntrySize;
        const qint32 steps = qFromLittleEndian<qint32>(entry + 1);
        if (entry[0] == 1)
            c.offsets[std::size_t(i)] = double(steps) / kOffsetSteps;
        else if (entry[0] != 0 || steps != 0)
            return false;
    }
    // What it reads is what it writes: an anchor on the recording with boundaries, -1 without.
    if (c.IsEmpty() ? c.nAnchor != -1 : (c.nAnchor < 0 || c.nAnchor >= nSamples))
        return false;
    *corrections = c;
    return true;
}

// Store writes the document to the device, and any other mode reads it back.
bool CZM540Doc::Serialize(QIODevice& ar, Archive mode) {
    return mode == Archive::Store ? StoreRecord(ar) : LoadRecord(ar);
}

// Writes in the order signature, header, count, then the samples: each lead's array in turn for
// twelve leads, or the single monitor array. Because of the && chain, no further write is tried
// after a short one, and false is returned.
bool CZM540Doc::StoreRecord(QIODevice& ar) {
    if (m_bNewRecord) {
        // The recording time stays the time its session stopped, however often it is saved.
        m_header.wFormat = kEcgFormat;
        m_header.byLeads = m_bTwelveLead ? kTwelveLeadCount : kMonitorLeadCount;
        // Only the low byte of the rhythm lead fits the header field.
        m_header.byRhythmLead = std::uint8_t(m_nRhythmLead & 0xFF);
        m_header.wSampleRate = kSamplesPerSecond;
        m_header.wUnitsPerMv = kUnitsPerMv;
        m_header.wBitsPerSample = 8;
    }
    // The cutoff is refreshed on every save, unlike the fields above, which are set only for a new
    // record.
    m_header.dCutoff = m_dCutoff;

    const std::int32_t count = m_nSamples;
    uchar countBytes[kCountSize];
    qToLittleEndian(count, countBytes);

    bool ok = ar.write(kEcgSignature, kSignatureSize) == kSignatureSize;
    ok = ok && ar.write(EncodeHeader(m_header)) == kHeaderSize;
    ok = ok && ar.write(reinterpret_cast<const char*>(countBytes), kCountSize) == kCountSize;
    auto writeBlock = [&](const std::int8_t* block) {
        ok = ok && ar.write(reinterpret_cast<const char*>(block), count) == count;
    };
    if (m_bTwelveLead) {
        for (const auto& record : m_leadRecord)
            writeBlock(record.data());
    } else {
        writeBlock(m_monitorRecord.data());
    }

    // The blocks in the file's order, the details and corrections written from the document in
    // the places the file had them, even emptied, so that a later block of the same tag kept
    // among the others is not read as them next time; new ones after the others. None at all when
    // nothing was entered or moved, so that such a file is written as it always was.
    auto writeTail = [&](const EcgFileBlock& block) {
        const QByteArray bytes = EncodeBlock(block);
        ok = ok && ar.write(bytes) == bytes.size();
    };
    const EcgFileBlock details{QByteArray(kDetailsTag),
                               EncodeDetails(m_details, m_detailsUnknownFields)};
    const EcgFileBlock corrections{QByteArray(kCorrectionsTag),
                                   EncodeCorrections(m_corrections, m_nSamples)};
    // A block at the remembered index is replaced by the freshly encoded one, even when that
    // encodes to an empty record.
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        if (int(i) == m_nDetailsBlock)
            writeTail(details);
        else if (int(i) == m_nCorrectionsBlock)
            writeTail(corrections);
        else
            writeTail(m_blocks[i]);
    }
    // A new details block goes at the end only if something was entered or unknown fields were
    // carried over.
    if (m_nDetailsBlock < 0 && (!m_details.IsEmpty() || !m_detailsUnknownFields.isEmpty()))
        writeTail(details);
    if (m_nCorrectionsBlock < 0 && HoldsCorrections(m_corrections, m_nSamples))
        writeTail(corrections);
    return ok;
}

// Reads the signature, header and count, then the samples. The sizes are checked before the
// samples are read, and the trailing blocks are handled last. On success it sets the members and
// calls ProcessRecord.
bool CZM540Doc::LoadRecord(QIODevice& ar) {
    // Everything is checked before the document takes anything from the file: a refused file
    // leaves the cleared document as it was.
    auto refuse = [this] {
        m_nSamples = 0;
        m_prompter.Tell(QString::fromLatin1(kInvalidFileMessage), Prompter::Icon::Warning);
        return false;
    };

    char signature[kSignatureSize];
    if (ar.read(signature, kSignatureSize) != kSignatureSize ||
        std::memcmp(signature, kEcgSignature, kSignatureSize) != 0)
        return refuse();

    char headerBytes[kHeaderSize];
    uchar countBytes[kCountSize];
    if (ar.read(headerBytes, kHeaderSize) != kHeaderSize ||
        ar.read(reinterpret_cast<char*>(countBytes), kCountSize) != kCountSize)
        return refuse();
    const EcgFileHeader header = DecodeHeader(headerBytes);
    const std::int32_t count = qFromLittleEndian<qint32>(countBytes);
    const bool bTwelveLead = header.byLeads == kTwelveLeadCount;
    const int capacity = bTwelveLead ? kLeadCapacity : kMonitorCapacity;
    // The limit depends on the lead layout, so count bytes always fit each sample array read
    // below.
    if (count < 0 || count > capacity)
        return refuse();

    auto readBlock = [&](std::int8_t* block) {
        return ar.read(reinterpret_cast<char*>(block), count) == count;
    };
    bool complete = true;
    if (bTwelveLead) {
        for (auto& record : m_leadRecord)
            complete = complete && readBlock(record.data());
    } else {
        complete = readBlock(m_monitorRecord.data());
    }
    if (!complete)
        return refuse();

    // The blocks after the samples never refuse a file: a damaged one and what follows it are
    // left unread, and the first details and corrections blocks this version reads give them.
    QByteArray rest;
    char chunk[4096];
    // Reads in 4096-byte chunks until the data passes kMaxBlockBytes or ends. At most one chunk
    // past the limit is read, and truncate then cuts back to the limit. A block crossing that cut
    // fails its length check in SplitBlocks and is dropped.
    for (qint64 n; rest.size() <= kMaxBlockBytes && (n = ar.read(chunk, sizeof chunk)) > 0;)
        rest.append(chunk, qsizetype(n));
    rest.truncate(kMaxBlockBytes);
    // The blocks that give the details and the corrections stay in the list, in their places, to
    // be written again from the document.
    RecordingDetails details;
    QByteArray detailsUnknownFields;
    BoundaryCorrections corrections;
    int nDetailsBlock = -1, nCorrectionsBlock = -1;
    std::vector<EcgFileBlock> blocks = SplitBlocks(rest);
    // Only the first details and corrections blocks that decode are taken. If block 0 is a details
    // block that fails to decode and block 2 decodes, nDetailsBlock becomes 2 and block 0 is
    // written back unchanged.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const EcgFileBlock& block = blocks[i];
        if (nDetailsBlock < 0 && block.tag == kDetailsTag &&
            DecodeDetails(block.payload, &details, &detailsUnknownFields))
            nDetailsBlock = int(i);
        else if (nCorrectionsBlock < 0 && block.tag == kCorrectionsTag &&
                 DecodeCorrections(block.payload, count, &corrections))
            nCorrectionsBlock = int(i);
        // Anything else, another program's block or one this version cannot read, is kept as
        // it is.
    }

    // From here the file is accepted, and every member is replaced together.
    m_header = header;
    m_dCutoff = header.dCutoff;
    m_bTwelveLead = bTwelveLead ? 1 : 0;
    m_nRhythmLead = header.byRhythmLead;
    m_nSamples = count;
    m_details = details;
    m_detailsUnknownFields = detailsUnknownFields;
    m_corrections = corrections;
    m_blocks = std::move(blocks);
    m_nDetailsBlock = nDetailsBlock;
    m_nCorrectionsBlock = nCorrectionsBlock;
    // Clearing m_bNewRecord after processing means a later save keeps the loaded format, lead
    // count and recording time, refreshing only the cutoff.
    ProcessRecord();
    m_bNewRecord = 0;
    return true;
}
