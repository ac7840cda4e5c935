#pragma once

#include "SpeciesReference.h"

#include <QWidget>

class CContinuousMonitor;

// The heart-rate trend of a continuous monitoring run: the last 5, 15 or 60 minutes of the
// monitor's once-a-second rate, newest at the right, with the alarm limits as dashed lines and
// gaps where there was no rate. Painted from the monitor's trend when asked (once a second).
class CTrendView : public QWidget {
    Q_OBJECT
  public:
    explicit CTrendView(const CContinuousMonitor& monitor, QWidget* parent = nullptr);

    void SetMinutes(int nMinutes);
    int Minutes() const { return m_nMinutes; }
    void SetLimits(const AlarmLimits& limits);

    QSize sizeHint() const override { return {260, 140}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const CContinuousMonitor& m_monitor;
    int m_nMinutes = 15;
    AlarmLimits m_limits{};
};
