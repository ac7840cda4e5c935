#include "PageOutputs.h"

#include "PrintRun.h"
#include "QPainterCanvas.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>

namespace {

// The picture: 290 mm by 170 mm, 0.01 mm a unit; 200 mm high with the measurements, whose
// last line lies at 195 mm.
constexpr int kPictureWidth = 29000;
constexpr int kPictureHeight = 17000;
constexpr int kMeasuredPictureHeight = 20000;
constexpr int kPictureDpi = 2540;
constexpr int kRasterDpi = 300;
constexpr int kPageDpi = 1200;
// The page PDF's sheet is laid out as a printer that cannot print its outer 15 points (5.3 mm,
// 250 units) would lay it out: office printers lose 4 to 5 mm at every edge, and a viewer
// that had to shrink the page would no longer show 25 mm/s. (A page layout's printable area
// is whole points.)
constexpr double kSheetMarginPt = 15.0;

int PictureHeight(const PageDrawer& draw) {
    return draw.HasMeasurements() ? kMeasuredPictureHeight : kPictureHeight;
}

QPageLayout PictureLayout(int height) {
    return QPageLayout(QPageSize(QSizeF(kPictureWidth / 100.0, height / 100.0),
                                 QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

// The drawing on a PDF of `layout`, its origin at the layout's margins less `shift` units; with
// print information, one PDF page for each of `nPages`.
QByteArray PdfOf(const QPageLayout& layout, int dpi, const PageDrawer& draw, const PrintInfo* pInfo,
                 int shift = 0, int nPages = 1) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("ZM540 Vet"));
        pdf.setResolution(dpi);
        pdf.setPageLayout(layout);
        QPainter painter;
        if (!painter.begin(&pdf))
            return QByteArray();
        for (int page = 0; page < nPages; ++page) {
            if (page > 0 && !pdf.newPage())
                return QByteArray();
            painter.resetTransform();
            painter.translate(-shift, 0);
            QPainterCanvas dc(painter);
            if (pInfo) {
                PrintInfo info = *pInfo;
                info.nPage = page;
                draw(dc, &info);
            } else {
                draw(dc, nullptr);
            }
        }
    }
    return buffer.data();
}

// Readers that ignore non-scaling strokes get lines one 300 dpi pixel wide; a style rule
// gives the others back their one-pixel lines.
QByteArray ForEveryReader(const QByteArray& source) {
    static const QByteArray kNonScaling = QByteArrayLiteral("vector-effect=\"non-scaling-stroke\"");
    static const QByteArray kDefs = QByteArrayLiteral("<defs>\n</defs>");
    const qsizetype defs = source.indexOf(kDefs);
    if (defs < 0)
        return source;
    QByteArray svg = source;
    svg.replace(defs, kDefs.size(),
                QByteArrayLiteral("<defs>\n<style>@supports (vector-effect: non-scaling-stroke) { "
                                  ".hairline { vector-effect: non-scaling-stroke; stroke-width: "
                                  "1px } }</style>\n</defs>"));
    svg.replace(kNonScaling, QByteArrayLiteral("class=\"hairline\" stroke-width=\"8.5\""));
    return svg;
}

} // namespace

QByteArray PictureSvg(const PageDrawer& draw) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int height = PictureHeight(draw);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kPictureWidth, height));
    svg.setViewBox(QRect(0, 0, kPictureWidth, height));
    svg.setResolution(kPictureDpi);
    svg.setTitle(QStringLiteral("ECG"));
    svg.setDescription(QStringLiteral("ZM540 Vet"));
    QPainter painter;
    if (!painter.begin(&svg))
        return QByteArray();
    {
        QPainterCanvas dc(painter);
        draw(dc, nullptr);
    }
    painter.end();
    return ForEveryReader(buffer.data());
}

QByteArray PicturePdf(const PageDrawer& draw) {
    return PdfOf(PictureLayout(PictureHeight(draw)), kPictureDpi, draw, nullptr);
}

QPicture PictureRecording(const PageDrawer& draw) {
    QPicture picture;
    QPainter painter;
    if (painter.begin(&picture)) {
        {
            QPainterCanvas dc(painter);
            draw(dc, nullptr);
        }
        painter.end();
        // The picture's frame, whatever its drawing reaches.
        picture.setBoundingRect(QRect(0, 0, kPictureWidth, PictureHeight(draw)));
    }
    return picture;
}

QImage PictureImage(const QPicture& picture) {
    if (picture.isNull())
        return QImage();
    // Each side at 300 dpi, rounded to the nearest pixel.
    const QRect frame = picture.boundingRect();
    const int w = int(std::lround(frame.width() / 2540.0 * kRasterDpi));
    const int h = int(std::lround(frame.height() / 2540.0 * kRasterDpi));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(double(w) / frame.width(), double(h) / frame.height());
        painter.drawPicture(0, 0, picture);
    }
    // Only now: a picture is played back scaled to the resolution of the image it lands on.
    const int dotsPerMetre = int(std::lround(kRasterDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QByteArray PngOf(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return QByteArray();
    return buffer.data();
}

QByteArray PagePdf(const PageDrawer& draw, Paper paper, int nPages) {
    const QPageLayout layout(
        QPageSize(paper == Paper::A4 ? QPageSize::A4 : QPageSize::Letter), QPageLayout::Landscape,
        QMarginsF(kSheetMarginPt, kSheetMarginPt, kSheetMarginPt, kSheetMarginPt),
        QPageLayout::Point);
    const PrintInfo info{kPageDpi, kPageDpi, false};
    // Never scaled: on a sheet narrower than the drawing (US Letter) it moves left, as printed.
    const int shift = PrintShift(PageGeometry(PrinterUnits(kPageDpi, kPageDpi)),
                                 layout.paintRectPixels(kPageDpi).width());
    return PdfOf(layout, kPageDpi, draw, &info, shift, nPages);
}

bool FormatOfPath(const QString& path, PageFormat* format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        *format = PageFormat::Pdf;
    else if (suffix == QLatin1String("svg"))
        *format = PageFormat::Svg;
    else if (suffix == QLatin1String("png"))
        *format = PageFormat::Png;
    else
        return false;
    return true;
}

QByteArray PageFile(const PageDrawer& draw, PageFormat format, Paper paper, int nPages) {
    switch (format) {
    case PageFormat::Pdf:
        return PagePdf(draw, paper, nPages);
    case PageFormat::Svg:
        return PictureSvg(draw);
    case PageFormat::Png:
        return PngOf(PictureImage(PictureRecording(draw)));
    }
    return QByteArray();
}
