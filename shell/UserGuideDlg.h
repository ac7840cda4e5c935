#pragma once

#include <QDialog>

class QTextBrowser;

// The user guide shipped with the program, readable offline: a window of its own beside the
// main window, which stays usable.
class CUserGuideDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CUserGuideDlg(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_pBrowser; }

  private:
    QTextBrowser* m_pBrowser;
};
