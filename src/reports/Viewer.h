#pragma once
// The one report preview window: the pages of the report it was last given, with page
// navigation, zoom, printing and saving as PDF. A new report replaces the one shown; the
// window keeps its place and is not brought forward. Only the pages in view are drawn (and
// those printed or saved), each when it comes into view.
#include "report/Report.h"

#include <QPainter>
#include <QWidget>
#include <memory>

class QLabel;
class QSpinBox;
class QToolButton;

namespace ferrow::report {
class PagePreview;
}

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // Opens the window when it is not open and shows report in it.
    static Viewer* showReport(std::shared_ptr<const ferrow::report::Document> report);

    void setReport(std::shared_ptr<const ferrow::report::Document> report);
    const ferrow::report::Document* report() const { return report_.get(); }
    int currentPage() const;
    int pageCount() const;
    double zoomFactor() const;
    QSize sizeHint() const override;

private slots:
    void CRViewer_paintRequested(QPainter* painter, int page);
    void btnFirst_Click();
    void btnPrevious_Click();
    void btnNext_Click();
    void btnLast_Click();
    void txtPage_Changed(int page);
    void btnZoomIn_Click();
    void btnZoomOut_Click();
    void btnActualSize_Click();
    void btnFitWidth_Click();
    void btnPrint_Click();
    void btnSavePdf_Click();
    void updateControls();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void actualSize();

    ferrow::report::PagePreview* CRViewer = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrevious = nullptr;
    QSpinBox* txtPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QLabel* lblZoom = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnActualSize = nullptr;
    QToolButton* btnFitWidth = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnSavePdf = nullptr;
    std::shared_ptr<const ferrow::report::Document> report_;
};
