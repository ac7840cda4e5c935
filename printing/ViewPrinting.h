#pragma once

#include "PrintedPage.h"

class CZM540View;
struct ProfileSettings;

// The view's page: its document in the layout of the view's mode, with the print style the
// settings hold when the page is drawn, for a print run (its resolution, and whether it is a
// preview) or for the picture (no print information). Each drawing takes its units and preview
// state from its own run: nothing one output sets is left for the next.
PageDrawer ViewPage(const CZM540View& view, const ProfileSettings& settings);

// How many pages the view's page runs to (PrintInfo::nPage counts them).
int ViewPageCount(const CZM540View& view, const ProfileSettings& settings);

// Copy: the view's page on the clipboard as a picture (SVG, PDF and a 300 dpi image); says
// "Can't create metafile!!!" when it cannot be made.
void CopyPagePicture(const CZM540View& view, const ProfileSettings& settings);
