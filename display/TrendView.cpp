/*
 * Paints a heart-rate trend from the monitor's once-a-second values. paintEvent takes the last
 * m_nMinutes × 60 entries, scales from 0 to a rounded top above both the high alarm limit and the
 * fastest rate, draws frame, labels and limit lines, then the rate as a path broken wherever a
 * value is zero or less. SetMinutes and SetLimits only store and request a repaint; the monitor is
 * read afresh on each paint.
 */
#include "TrendView.h"

#include "ContinuousMonitor.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CTrendView::CTrendView(const CContinuousMonitor& monitor, QWidget* parent)
    : QWidget(parent), m_monitor(monitor) {
    setMinimumHeight(100);
    // Valid because paintEvent fills the whole rect before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTrendView::SetMinutes(int nMinutes) {
    // The upper bound keeps m_nMinutes × 60 within the seconds the monitor's trend holds.
    m_nMinutes = std::clamp(nMinutes, 1, CContinuousMonitor::kTrendSeconds / 60);
    update();
}

void CTrendView::SetLimits(const AlarmLimits& limits) {
    m_limits = limits;
    update();
}

void CTrendView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    // Leaves 30 pixels on the left for the rate labels and 16 below for the time labels; a frame
    // under 10 pixels either way shows only the base fill.
    const QRect frame = rect().adjusted(30, 6, -6, -16);
    if (frame.width() < 10 || frame.height() < 10)
        return;

    // Beats per minute from 0 to past the high limit and the fastest rate shown.
    const int nSpan = m_nMinutes * 60;
    const int nCount = m_monitor.TrendCount();
    // With fewer entries than the span the start is 0, and the line fills only the right part,
    // since x counts back from the newest.
    const int nFirst = std::max(0, nCount - nSpan);
    float fastest = 0.0f;
    for (int i = nFirst; i < nCount; ++i)
        fastest = std::max(fastest, m_monitor.TrendAt(i));
    // The larger of the two is rounded down to a multiple of 20 and raised by 40: high limit 150
    // and fastest 148.7 give max(150, 148) = 150, 150 / 20 = 7, (7 + 2) × 20 = 180.
    const int nTop = (std::max(m_limits.nHighBpm, int(fastest)) / 20 + 2) * 20;
    const auto yOf = [&](double bpm) { return frame.bottom() - bpm / nTop * frame.height(); };
    const auto xOf = [&](int i) { // i seconds before the newest
        return frame.right() - double(i) / nSpan * frame.width();
    };

    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Text));
    // Labels every 50 bpm, or every 100 once the top passes 200: a top of 180 is labelled 0, 50,
    // 100, 150.
    for (int bpm = 0; bpm <= nTop; bpm += nTop > 200 ? 100 : 50)
        p.drawText(QRectF(0, yOf(bpm) - 8, frame.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(bpm));
    p.drawText(QRect(frame.left(), frame.bottom() + 2, frame.width(), 14),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("−%1 min").arg(m_nMinutes));
    p.drawText(QRect(frame.left(), frame.bottom() + 2, frame.width(), 14),
               Qt::AlignRight | Qt::AlignTop, QStringLiteral("now"));

    p.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
    // A limit of 0 or less is taken as unset and drawn as no line.
    for (int bpm : {m_limits.nLowBpm, m_limits.nHighBpm})
        if (bpm > 0)
            p.drawLine(QPointF(frame.left(), yOf(bpm)), QPointF(frame.right(), yOf(bpm)));

    // The rate, broken where there was none.
    QPainterPath path;
    bool bDrawing = false;
    for (int i = nFirst; i < nCount; ++i) {
        const float bpm = m_monitor.TrendAt(i);
        // A rate of zero or less means none: the next positive rate starts a new subpath with
        // moveTo.
        if (bpm <= 0.0f) {
            bDrawing = false;
            continue;
        }
        // Age nCount − 1 − i puts the newest entry at the right edge and one nSpan seconds old at
        // the left.
        const QPointF pt(xOf(nCount - 1 - i), yOf(bpm));
        if (bDrawing)
            path.lineTo(pt);
        else
            path.moveTo(pt);
        bDrawing = true;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 110, 0), 2));
    p.drawPath(path);
}
