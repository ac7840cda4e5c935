// The main window's print and export commands: the view's page on the run's printer or in a
// file, and the recording's export.
#include "MainFrame.h"

#include "CsvExport.h"
#include "EdfExport.h"
#include "PageOutputs.h"
#include "PrintRun.h"
#include "Prompter.h"
#include "SafeWrite.h"
#include "ViewPrinting.h"
#include "ZM540Doc.h"
#include "ZM540View.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

// The printer is made on first use and then kept, so choices made in Print Setup carry over to
// later printing, direct printing and preview.
QPrinter& CMainFrame::Printer() {
    if (!m_pPrinter)
        m_pPrinter = MakePrinter();
    return *m_pPrinter;
}

// Like most commands here, printing does nothing during acquisition. On failure, the error text
// filled in by the free function is shown to the user.
void CMainFrame::OnFilePrint() {
    if (IsAcquiring())
        return;
    QString error;
    // The page drawing and the page count are both taken from the same view and settings, so they
    // describe the same pages.
    if (!::OnFilePrint(Printer(), ViewPage(*m_pView, m_settings), this, &error,
                       ViewPageCount(*m_pView, m_settings)))
        m_prompter.Tell(error);
}

void CMainFrame::OnFilePrintDirect() {
    if (IsAcquiring())
        return;
    QString error;
    if (!::OnFilePrintDirect(Printer(), ViewPage(*m_pView, m_settings), &error,
                             ViewPageCount(*m_pView, m_settings)))
        m_prompter.Tell(error);
}

void CMainFrame::OnFilePrintPreview() {
    if (!IsAcquiring())
        ::OnFilePrintPreview(Printer(), ViewPage(*m_pView, m_settings), this,
                             ViewPageCount(*m_pView, m_settings));
}

void CMainFrame::OnCopyPicture() {
    CopyPagePicture(*m_pView, m_settings);
}

void CMainFrame::OnFilePrintSetup() {
    if (!IsAcquiring())
        ::OnFilePrintSetup(Printer(), this);
}

namespace {

// Where an export goes: asked for beside the recording's file, named after it.
QString AskExportPath(Prompter& prompter, const CZM540Doc& doc, const char* title,
                      const char* suffix, const char* filter) {
    // The dialog opens in the recording's own folder when it has a file, and otherwise in the
    // process's current directory. The proposed name keeps the base name and swaps the suffix, so
    // "dog.ecg" becomes "dog.pdf".
    const QFileInfo current(doc.GetPathName());
    const QString directory = doc.HasFileName() ? current.absolutePath() : QDir::currentPath();
    return prompter.AskFileName(Prompter::FileDialog::Save, directory,
                                current.completeBaseName() + QLatin1String(suffix),
                                QLatin1String(filter), QLatin1String(title));
}

} // namespace

void CMainFrame::OnFileExportPage() {
    if (IsAcquiring())
        return;
    const QString path =
        AskExportPath(m_prompter, m_doc, "Export Page", ".pdf",
                      "PDF documents (*.pdf);;SVG pictures (*.svg);;PNG images (*.png)");
    if (path.isEmpty())
        return;
    PageFormat format;
    // The format follows the suffix of the name chosen, not the filter picked in the dialog. A
    // name ending in anything else is refused before any drawing is done.
    if (!FormatOfPath(path, &format)) {
        m_prompter.Tell(QStringLiteral("A page is exported as .pdf, .svg or .png; \"%1\" is none "
                                       "of them.")
                            .arg(QFileInfo(path).fileName()));
        return;
    }
    // The page is always laid out on A4, whatever paper the printer is set to.
    const QByteArray bytes = PageFile(ViewPage(*m_pView, m_settings), format, Paper::A4,
                                      ViewPageCount(*m_pView, m_settings));
    // If drawing yields no bytes, WriteFileSafely is never called, and this preset text becomes
    // the reason shown.
    QString error = QStringLiteral("it could not be drawn");
    if (bytes.isEmpty() || !WriteFileSafely(path, bytes, &error))
        m_prompter.Tell(QStringLiteral("The page could not be saved to \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), error));
    else
        ShowDone(QStringLiteral("Page exported to %1").arg(QDir::toNativeSeparators(path)));
}

void CMainFrame::OnFileExportRecording() {
    if (IsAcquiring())
        return;
    const QString path = AskExportPath(m_prompter, m_doc, "Export Recording", ".edf",
                                       "EDF+ files (*.edf);;CSV files (*.csv)");
    if (path.isEmpty())
        return;
    // The suffix is lowercased, so "Rec.EDF" is exported as EDF just like "rec.edf".
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString error;
    QByteArray bytes;
    if (suffix == QLatin1String("edf"))
        bytes = DocumentAsEdf(m_doc, false, &error);
    else if (suffix == QLatin1String("csv"))
        bytes = TracesAsCsv(m_doc, false);
    else {
        m_prompter.Tell(QStringLiteral("A recording is exported as .edf or .csv; \"%1\" is "
                                       "neither of them.")
                            .arg(QFileInfo(path).fileName()));
        return;
    }
    // When the export yields no bytes, nothing is written, and the message shows whatever error
    // the EDF export gave.
    if (bytes.isEmpty() || !WriteFileSafely(path, bytes, &error))
        m_prompter.Tell(QStringLiteral("The recording could not be exported to \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), error));
    else
        ShowDone(QStringLiteral("Recording exported to %1").arg(QDir::toNativeSeparators(path)));
}
