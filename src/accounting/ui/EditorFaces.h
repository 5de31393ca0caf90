// The switch of an invoice editor between its wide face and the narrow
// layout, shared by both editors.
#pragma once

class FactorPhoneLayout;
class QWidget;

namespace EditorFaces {

// Shows the face the window's width asks for (the help button goes with the
// wide one) and records it in `*phoneShown`; true when the face changed.
bool showFaceForWidth(QWidget* page, FactorPhoneLayout& narrow, QWidget& wide, bool* phoneShown);

} // namespace EditorFaces
