/*
 * Builds a window showing the user guide from the program's resources, with a Close button that
 * rejects it.
 */
#include "UserGuideDlg.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

CUserGuideDlg::CUserGuideDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ZM540 Vet User Guide"));
    m_pBrowser = new QTextBrowser(this);
    // Clicked links are not handed to the system's browser.
    m_pBrowser->setOpenExternalLinks(false);
    m_pBrowser->setSource(QUrl(QStringLiteral("qrc:/user-guide.html")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pBrowser);
    layout->addWidget(buttons);
    resize(640, 720);
}
