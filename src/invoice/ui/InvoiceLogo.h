// The business logo of an invoice header: the SVG that "logoPath" names,
// opened only inside the program's own logo folder (the path comes from the
// shared books), or the words "بدون لوگو" when there is none.
#pragma once

class QLabel;

namespace InvoiceLogo {
// Fills the label with the logo scaled to the height; whether the file is
// there is asked again at each call.
void paint(QLabel* label, int height = 60);
} // namespace InvoiceLogo
