// The parts of a statement page's frame that the page draws into again; the
// frame itself is laid out by StatementParts::mountFrame.
#pragma once

class QVBoxLayout;
class QWidget;
class ReportRangeBar;

namespace StatementParts {

struct Frame {
    QWidget* column = nullptr;
    ReportRangeBar* rangeBar = nullptr;
    QVBoxLayout* bannerHolder = nullptr;
    QWidget* figures = nullptr;
    QVBoxLayout* figuresLayout = nullptr;
};

} // namespace StatementParts
