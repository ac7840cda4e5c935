#pragma once

#include "BoundaryCorrections.h"
#include "Delineation.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

// What a boundary is called: "P onset", "P end", "QRS onset", "QRS end", "T end".
QString BoundaryName(WaveBoundary which);

// One lead's representative beat drawn large on a light grid (40 ms by 0.1 mV squares, heavier
// lines every 200 ms and 0.5 mV), with the wave boundaries the values are measured by as
// vertical lines: dashed where they were found, solid where the user moved them. A line can be
// dragged with the mouse, or chosen with Up and Down and moved with Left and Right (Shift: ten
// samples at a time); Delete puts the chosen one back where it was found. The view only says
// what the user did (boundaryMoved); whoever keeps the boundaries gives them back.
class CBeatView : public QWidget {
    Q_OBJECT
  public:
    explicit CBeatView(QWidget* parent = nullptr);

    // Shows `beat` (null: none) of lead `leadName` with `bounds`, of which `edited` are the
    // user's. `found` are the boundaries found; with `bounds` they set the time shown, which
    // stays as it is while a line is dragged.
    void SetBeat(const RepresentativeBeat* beat, const QString& leadName,
                 const WaveBoundaries& bounds, const WaveBoundaries& found,
                 const std::array<bool, kWaveBoundaryCount>& edited);

    // Where a boundary's line stands, in the view's coordinates; none when it is not drawn.
    std::optional<double> LineX(WaveBoundary which) const;
    // The line chosen for the keys, if any.
    std::optional<WaveBoundary> Selected() const { return m_selected; }
    // The time shown, in samples from the fiducial point.
    double FirstSample() const { return m_first; }
    double LastSample() const { return m_last; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The user moved boundary `which` to `fromFiducial` samples from the fiducial point, or
    // asked for the one found (none).
    void boundaryMoved(WaveBoundary which, std::optional<double> fromFiducial);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // The rectangle the beat and grid fill (below the boundaries' labels).
    QRect PlotRect() const;
    double XOf(double fromFiducial) const;
    double SampleAt(double x) const;
    double YOf(double units) const;
    // The time shown, from the boundaries, then the amplitudes, from the beat within it.
    void FitToBeat();
    void FitHeight();
    // The line within reach of x, nearest first.
    std::optional<WaveBoundary> LineNear(double x) const;
    // How far a boundary may go: between its neighbours and within the time shown.
    double Clamped(WaveBoundary which, double fromFiducial) const;
    void MoveTo(WaveBoundary which, double fromFiducial);
    void SelectNext(int step);
    void PaintGrid(QPainter& p, const QRect& plot) const;
    void PaintLabels(QPainter& p, const QRect& plot) const;

    const RepresentativeBeat* m_pBeat = nullptr;
    QString m_strLead;
    WaveBoundaries m_bounds, m_found;
    std::array<bool, kWaveBoundaryCount> m_edited{};
    double m_first = -kBeatBefore, m_last = kBeatAfter; // samples from the fiducial point
    double m_low = -16.5, m_high = 16.5;                // units (33 a millivolt)
    std::optional<WaveBoundary> m_selected;
    std::optional<WaveBoundary> m_dragged;
    double m_grabOffset = 0.0; // the line's x less the press's
    double m_pressX = 0.0;
    bool m_bTieOpen = false; // which of lines on top of each other is dragged is not yet known
};
