// Feeds arbitrary bytes to the continuous EDF+ reader. A file it opens holds no more whole
// records than its bytes, reads every sample as a finite voltage (in units where they fit a
// byte), reads its annotations with finite onsets and texts, refuses reads past its end, and
// opens the same with a partial record after its whole ones; anything else is refused with a
// reason.
#include "FuzzSupport.h"

#include "ContinuousEdfReader.h"

#include <QBuffer>

#include <array>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    CContinuousEdfReader reader;
    QString error;
    if (!reader.Open(&in, &error)) {
        Check(!error.isEmpty() && reader.Records() == 0);
        return 0;
    }
    const std::int64_t records = reader.Records();
    Check(records >= 0 && 768 + records * reader.RecordBytes() <= std::int64_t(size));
    Check(reader.Samples() == records * 300);

    std::array<double, 300> mv{};
    std::array<std::int8_t, 300> units{};
    for (std::int64_t r = 0; r < records; ++r) {
        Check(reader.ReadMillivolts(r * 300, mv, &error));
        for (const double v : mv)
            Check(std::isfinite(v));
        error.clear();
        if (!reader.ReadUnits(r * 300, units, &error))
            Check(error.contains(QLatin1String("beyond the recorder's range")));
    }
    Check(!reader.ReadMillivolts(records * 300 - 1, std::span(mv.data(), 2), &error));

    QList<EdfAnnotation> annotations;
    std::int64_t nDamaged = -1;
    Check(reader.ReadAnnotations(&annotations, &nDamaged, &error));
    Check(nDamaged >= 0 && nDamaged <= records);
    for (const EdfAnnotation& a : annotations)
        Check(std::isfinite(a.onset) && std::isfinite(a.duration) && !a.text.isEmpty());

    // A crash's partial record after the whole ones changes nothing.
    if ((std::int64_t(size) - 768) % reader.RecordBytes() != 0)
        return 0;
    QByteArray longer = input + QByteArray(qsizetype(reader.RecordBytes() - 1), '\x01');
    QBuffer more(&longer);
    more.open(QIODevice::ReadOnly);
    CContinuousEdfReader again;
    Check(again.Open(&more, &error) && again.Records() == records);
    return 0;
}
