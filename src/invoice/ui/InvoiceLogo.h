// The business logo at the top of an invoice editor, shared by the
// accounting and the fast editors: the SVG file at the settings' "logoPath"
// drawn at a given height, or the orange "بدون\nلوگو" when there is none.
#pragma once

#include <QPixmap>
#include <optional>

class QLabel;

namespace InvoiceLogo {

// The logo `height` pixels high, its width in proportion (at most ten
// heights); nothing when the file is missing or is not a drawable SVG.
std::optional<QPixmap> drawBusinessLogo(int height = 60);

// Shows the logo in the label, or the "بدون\nلوگو" text in its place.
void showBusinessLogo(QLabel* label, int height = 60);

// How many times a logo was drawn from its SVG: once per logo and height,
// however often the editors redraw their headers.
int logoRenders();

} // namespace InvoiceLogo
