/*
 * Turns recording details into display text: species and sex names come from their tables, and an
 * age comes from the birth date or the typed age. A weight is shown in kilograms with the fewest
 * digits that keep its value.
 */
#include "RecordingDetails.h"

#include <QLocale>

// True when every field equals that of a default-built RecordingDetails.
bool RecordingDetails::IsEmpty() const {
    return *this == RecordingDetails{};
}

QString SpeciesText(Species species) {
    for (const SpeciesName& s : kSpeciesNames)
        if (s.species == species)
            return QString::fromLatin1(s.name);
    return QString();
}

QString SexText(Sex sex) {
    for (const SexName& s : kSexNames)
        if (s.sex == sex)
            return QString::fromLatin1(s.name);
    return QString();
}

QString AgeText(const RecordingDetails& details, QDate at) {
    const QDate born = details.born;
    // Without a birth date, the age the user typed is shown as it stands.
    if (born.isNull())
        return details.age;
    if (!born.isValid() || !at.isValid() || born > at)
        return QString();
    // Whole months: addMonths keeps to the month's last day, so the 31st's month ends on the 30th
    // (or the 28th) of a shorter month.
    int months = (at.year() - born.year()) * 12 + (at.month() - born.month());
    // Born 31 Jan, seen 30 Mar: months starts at 2, 31 Jan plus 2 months is 31 Mar, which is after
    // `at`, so months drops to 1; the 58 days then give "8 wk".
    while (months > 0 && born.addMonths(months) > at)
        --months;
    if (months >= 24)
        return QStringLiteral("%1 y").arg(months / 12);
    if (months >= 3)
        return QStringLiteral("%1 mo").arg(months);
    const qint64 days = born.daysTo(at);
    if (days >= 7)
        return QStringLiteral("%1 wk").arg(days / 7);
    return QStringLiteral("%1 d").arg(days);
}

QString WeightText(double kg) {
    // FloatingPointShortest writes 12.5 as "12.5 kg" and 3.0 as "3 kg".
    return QString::number(kg, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" kg");
}
