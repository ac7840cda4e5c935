/*
 * Runs every print command through one shared QPrinter. Each command first sets the printer back
 * to landscape at its printable area. PrintPage then paints each page on a QPainterCanvas through
 * the PageDrawer, moved left by PrintShift. The preview does its painting on request by calling
 * PrintPage with bPreview set.
 */
#include "PrintRun.h"

#include "QPainterCanvas.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kNoPrint = QStringLiteral("The ECG could not be printed on \"%1\".");

// Called before every use, since a dialog may have changed these settings; without full page the
// origin is the printable area's corner.
void MakeLandscape(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(false);
    printer.setFromTo(1, 1);
}

} // namespace

std::unique_ptr<QPrinter> MakePrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    MakeLandscape(*printer);
    return printer;
}

// Example at 1200 dpi: grid.right 12992 plus 47 spare. A4 with 15-point margins is 13533 wide, so
// the shift clamps to 0. Letter is 12700 wide, so the shift is 339, under grid.left's 708.
int PrintShift(const PageGeometry& g, int printableWidth) {
    // One millimetre to spare beyond the grid's right edge, for the pens' width.
    return std::clamp(g.grid.right + g.cx(0.1) - printableWidth, 0, g.grid.left);
}

bool PrintPage(QPrinter& printer, bool bPreview, const PageDrawer& draw, int nPages) {
    MakeLandscape(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PrintInfo info{printer.logicalDpiX(), printer.logicalDpiY(), bPreview};
    const PageGeometry g(PrinterUnits(info.nLogPixelsX, info.nLogPixelsY));
    bool bPrinted = true;
    // Stops at the first page the printer could not start; each draw sees its page number in info.
    for (info.nPage = 0; info.nPage < nPages && bPrinted; ++info.nPage) {
        if (info.nPage > 0)
            bPrinted = printer.newPage();
        // Reset so the shift is not added again on every page.
        painter.resetTransform();
        painter.translate(-PrintShift(g, printer.width()), 0);
        QPainterCanvas dc(painter);
        draw(dc, &info);
    }
    // painter.end() comes first so the painter is always ended, even after a failed page.
    return painter.end() && bPrinted;
}

std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer, QWidget* parent) {
    MakeLandscape(printer);
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    dialog->setMinMax(1, 1);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog;
}

bool OnFilePrint(QPrinter& printer, const PageDrawer& draw, QWidget* parent, QString* error,
                 int nPages) {
    const auto dialog = MakePrintDialog(printer, parent);
    // A cancelled dialog is no error.
    if (dialog->exec() != QDialog::Accepted)
        return true;
    return OnFilePrintDirect(printer, draw, error, nPages);
}

bool OnFilePrintDirect(QPrinter& printer, const PageDrawer& draw, QString* error, int nPages) {
    if (PrintPage(printer, false, draw, nPages))
        return true;
    *error = kNoPrint.arg(printer.printerName().isEmpty() ? printer.outputFileName()
                                                          : printer.printerName());
    return false;
}

void OnFilePrintPreview(QPrinter& printer, const PageDrawer& draw, QWidget* parent, int nPages) {
    MakeLandscape(printer);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&draw, nPages](QPrinter* p) { PrintPage(*p, true, draw, nPages); });
    preview.exec();
}

void OnFilePrintSetup(QPrinter& printer, QWidget* parent) {
    const auto dialog = MakePrintDialog(printer, parent);
    dialog->setWindowTitle(QStringLiteral("Print Setup"));
    // The same choices as the print dialog, kept for the prints that follow.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    dialog->exec();
}
