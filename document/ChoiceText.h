#pragma once

#include "Leads.h"

#include <QString>
#include <QStringList>

#include <array>

// How a program's command line names its choices: "A, B or C" in a sentence, "A|B|C" in a
// usage line, from the tables that hold them.

inline QString ChoicesInWords(const QStringList& names) {
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

inline QString ChoicesInUsage(const QStringList& names) {
    return names.join(QLatin1Char('|'));
}

template <std::size_t N> QStringList NumberNames(const std::array<int, N>& values) {
    QStringList names;
    for (int v : values)
        names << QString::number(v);
    return names;
}

// The filter classes by their chooser labels ("Unfiltered", "100Hz", "40Hz").
inline QStringList FilterClassNames() {
    QStringList names;
    for (const FilterClass& c : kFilterClasses)
        names << QLatin1String(c.label);
    return names;
}

// The filter classes by their cutoffs in hertz ("0", "100", "40").
inline QStringList FilterCutoffNames() {
    QStringList names;
    for (const FilterClass& c : kFilterClasses)
        names << QString::number(c.cutoff);
    return names;
}
