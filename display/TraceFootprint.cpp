/*
 * Lets the live 12-lead paint restore only the pixels its traces overwrote. A FootprintCanvas,
 * made at the start of a paint, resets the TraceFootprint to describe the painter's pixel target
 * and has its QPainterCanvas log each pixel write, with the pixel's old value, into m_written
 * until the canvas is destroyed. Lines written straight into pixels keep the record valid; every
 * other drawing call voids it. On the next paint ShowBackground undoes the logged writes only when
 * target, offset, clip and background picture all match, and otherwise copies the whole picture.
 */
#include "TraceFootprint.h"

#include "QPainterCanvas.h"

void TraceFootprint::ShowBackground(QPainter& painter, const QImage& background,
                                    bool bUnderTracesOnly) const {
    // A void record, a non-RGB32 picture or a different picture (QImage's cacheKey changes when
    // its pixels do) skips PixelTargetOf and forces the full copy.
    const std::optional<PixelTarget> t = bUnderTracesOnly && m_bValid &&
                                                 background.format() == QImage::Format_RGB32 &&
                                                 background.cacheKey() == m_nBackgroundKey
                                             ? PixelTargetOf(painter)
                                             : std::nullopt;
    // Each nIndex is a flat index into the recorded buffer, so the buffer, size and origin must be
    // the ones recorded, and the current clip must cover all the traces could write.
    if (t && t->bits == m_pTarget && t->size == m_targetSize && t->offset == m_offset &&
        t->clip.contains(m_writable)) {
        // Newest first: where traces crossed, the older one's pixel comes back before the
        // background under it.
        quint32* bits = t->bits;
        // A background pixel B written to A and then to A2 logs (B) then (A); undoing (A) and then
        // (B) leaves B, where forward order would leave A.
        for (auto w = m_written.rbegin(); w != m_written.rend(); ++w)
            bits[w->nIndex] = w->before;
        return;
    }
    // The background is opaque: a plain copy, no blending.
    const QPainter::CompositionMode mode = painter.compositionMode();
    // The painter's previous mode is restored afterwards because the same painter goes on to draw
    // the traces.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, background);
    painter.setCompositionMode(mode);
}

FootprintCanvas::FootprintCanvas(QPainterCanvas& dc, QPainter& painter, const QImage& background,
                                 TraceFootprint& footprint)
    : m_dc(dc), m_footprint(footprint) {
    // Clips set later only narrow the painter's: every pixel the traces write lies in this one.
    const std::optional<PixelTarget> t = PixelTargetOf(painter);
    // Without a direct pixel target the record starts void with its fields cleared, so
    // ShowBackground falls back to the full copy.
    footprint.m_written.clear();
    footprint.m_pTarget = t ? t->bits : nullptr;
    footprint.m_targetSize = t ? t->size : QSize();
    footprint.m_offset = t ? t->offset : QPoint();
    footprint.m_writable = t ? t->clip : QRect();
    footprint.m_nBackgroundKey = background.cacheKey();
    footprint.m_bValid = t.has_value();
    // Each pixel write from dc is appended from here on; the destructor stops the logging, so dc
    // must outlive this canvas.
    dc.LogPixelWrites(&footprint.m_written);
}

FootprintCanvas::~FootprintCanvas() {
    m_dc.LogPixelWrites(nullptr);
}

// State setters and TextWidth write no pixels and are forwarded without touching the record.
void FootprintCanvas::SelectPen(const CanvasPen& pen) {
    m_dc.SelectPen(pen);
}
void FootprintCanvas::SelectFont(const QFont& font) {
    m_dc.SelectFont(font);
}
void FootprintCanvas::SetTextColour(ColourRef colour) {
    m_dc.SetTextColour(colour);
}
void FootprintCanvas::SetTextAlign(int align) {
    m_dc.SetTextAlign(align);
}
void FootprintCanvas::SetBkMode(bool bTransparent) {
    m_dc.SetBkMode(bTransparent);
}
void FootprintCanvas::SetBkColour(ColourRef colour) {
    m_dc.SetBkColour(colour);
}
void FootprintCanvas::SetClipRect(std::optional<QRect> rect) {
    m_dc.SetClipRect(rect);
}
int FootprintCanvas::TextWidth(const QString& text) {
    return m_dc.TextWidth(text);
}

void FootprintCanvas::MoveTo(int x, int y) {
    m_dc.MoveTo(x, y);
}

void FootprintCanvas::LineTo(int x, int y) {
    m_dc.LineTo(x, y);
    // A line Qt drew is not in the log, so the record no longer matches the window.
    if (!m_dc.WritesPixels())
        m_footprint.Void();
}

void FootprintCanvas::TextOut(int x, int y, const QString& text) {
    // Text, fills, dots and circles are never logged, so each of them voids the record.
    m_footprint.Void();
    m_dc.TextOut(x, y, text);
}
void FootprintCanvas::FillRect(const QRect& rect, ColourRef colour) {
    m_footprint.Void();
    m_dc.FillRect(rect, colour);
}
void FootprintCanvas::DrawDots(std::span<const QPoint> points, ColourRef colour) {
    m_footprint.Void();
    m_dc.DrawDots(points, colour);
}
void FootprintCanvas::FillCircles(std::span<const QPoint> points, int diameter, ColourRef colour) {
    m_footprint.Void();
    m_dc.FillCircles(points, diameter, colour);
}
