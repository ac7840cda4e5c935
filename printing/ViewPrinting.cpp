/*
 * Builds the page drawers used to print, preview and copy the view. Each drawing reads the print
 * style from the settings afresh and takes its units and preview state from its own PrintInfo, or
 * picture units when there is none. The page count uses the same layout and scale as the drawing.
 * Copying renders the page as SVG, then PDF, then a recorded QPicture, each only if the one before
 * succeeded, and puts all three on the clipboard.
 */
#include "ViewPrinting.h"

#include "PageOutputs.h"
#include "PictureMimeData.h"
#include "Prompter.h"
#include "ZM540Doc.h"
#include "ZM540View.h"

#include <QClipboard>
#include <QGuiApplication>

PageDrawer ViewPage(const CZM540View& view, const ProfileSettings& settings) {
    // The drawer holds the view and the settings by reference, so both must outlive it.
    return {[&view, &settings](Canvas& dc, const PrintInfo* pInfo) {
                const PageUnits units =
                    pInfo ? PrinterUnits(pInfo->nLogPixelsX, pInfo->nLogPixelsY) : PictureUnits();
                DrawPage(dc,
                         {view.GetDocument(), ReadPrintStyle(settings), units,
                          pInfo && pInfo->bPreview, pInfo ? pInfo->nPage : 0},
                         view.ViewTwelveLead());
            },
            [&view] { return PageHasMeasurements(view.GetDocument()); }};
}

int ViewPageCount(const CZM540View& view, const ProfileSettings& settings) {
    return PageCount(view.GetDocument(), view.ViewTwelveLead(), ReadPrintStyle(settings).scale);
}

void CopyPagePicture(const CZM540View& view, const ProfileSettings& settings) {
    const PageDrawer print = ViewPage(view, settings);
    // Measured once for the three forms.
    const bool bMeasured = print.HasMeasurements();
    // Whatever PrintInfo a renderer passes, the page is drawn as the picture (null PrintInfo). The
    // measurement answer comes from the flag, so the document is not analysed again per form.
    const PageDrawer page{[&print](Canvas& dc, const PrintInfo*) { print(dc, nullptr); },
                          [bMeasured] { return bMeasured; }};
    QByteArray svg = PictureSvg(page);
    QByteArray pdf = svg.isEmpty() ? QByteArray() : PicturePdf(page);
    QPicture picture = pdf.isEmpty() ? QPicture() : PictureRecording(page);
    // An empty SVG or PDF leaves the picture null, so this one test covers a failure at any of the
    // three stages.
    if (picture.isNull()) {
        view.GetDocument().GetPrompter().Ask(QStringLiteral("Can't create metafile!!!"),
                                             Prompter::Buttons::Ok, Prompter::Icon::None);
        return;
    }
    // The clipboard takes ownership of the mime data; the three buffers are moved into it, not
    // copied.
    QGuiApplication::clipboard()->setMimeData(
        new PictureMimeData(std::move(svg), std::move(pdf), std::move(picture)));
}
