#pragma once

// The bytes of a .vecg file's blocks, and a small recording to put them after, shared by the
// tests of the details and of the corrections.
#include "TestSupport.h"

#include "RecordingDetails.h"
#include "ZM540Doc.h"

#include <QBuffer>

#include <gtest/gtest.h>

// Bytes of the file's blocks and fields, spelt out here rather than by the program's encoder.
inline QByteArray Le16(int v) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(v & 0xFF);
    bytes[1] = char((v >> 8) & 0xFF);
    return bytes;
}
inline QByteArray Le32(quint32 v) {
    return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16));
}
inline QByteArray Block(const char* tag, const QByteArray& payload) {
    return QByteArray(tag, 4) + Le32(quint32(payload.size())) + payload;
}
inline QByteArray Field(int id, const QByteArray& bytes) {
    return QByteArray(1, char(id)) + Le16(int(bytes.size())) + bytes;
}
inline QByteArray Payload(int version, const QByteArray& fields) {
    return Le16(version) + fields;
}

inline RecordingDetails Full(const QString& name) {
    RecordingDetails d;
    d.name = name;
    d.species = Species::Horse;
    d.breed = QStringLiteral("Haflinger");
    d.sex = Sex::FemaleSpayed;
    d.born = QDate(2016, 2, 29);
    d.age = QStringLiteral("about 8");
    d.weightKg = 412.75;
    d.owner = QStringLiteral("Müller & Söhne");
    d.caseNumber = QStringLiteral("C-2024/0815");
    d.clinician = QStringLiteral("Dr. Ngā");
    d.notes = QStringLiteral("Sedated.\nRecheck in 2 weeks.");
    return d;
}

inline QByteArray Stored(CZM540Doc& doc) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(doc.Serialize(out, CZM540Doc::Archive::Store));
    return bytes;
}

inline bool Loaded(CZM540Doc& doc, QByteArray bytes) {
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    doc.DeleteContents();
    return doc.Serialize(in, CZM540Doc::Archive::Load);
}

// A short monitoring recording saved without details: 48 + 12 bytes.
struct SmallFile : DocFixture {
    QByteArray base;
    SmallFile() {
        Record(false, 12, 7);
        base = Stored(*doc);
    }
};
