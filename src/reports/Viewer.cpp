/*
 * Shows a laid-out report Document page by page in a PagePreview, under a toolbar for paging,
 * zoom, printing and saving as PDF. showReport reuses a Viewer already open in the form registry
 * or creates and shows a new one, and setReport passes the page count and paper size to the
 * preview. The preview asks for each page's drawing through paintRequested, which replays the
 * document's page. The previewChanged signal and every toolbar handler end in updateControls,
 * which brings the page box, the page count, the enabled buttons and the zoom label in line with
 * the preview.
 */
#include "reports/Viewer.h"
#include "reports/modReports.h"

#include "core/Forms.h"
#include "core/UnsavedChanges.h"
#include "controls/MessageBox.h"
#include "controls/PrintJob.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"

#include "report/PagePreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Leaving the icon at SP_CustomBase means no icon, so the button shows its text; with a standard
// icon only the icon shows, and the text and tip still name the button.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& tip,
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    return b;
}

} // namespace

Viewer::Viewer(QWidget* parent) : QWidget(parent)
{
    setObjectName("Viewer");
    setWindowTitle("Report Viewer");
    // The window is deleted when closed, so a later showReport finds no Viewer and creates a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(2);
    btnFirst = toolButton(this, "btnFirst", "First", "First page", QStyle::SP_MediaSkipBackward);
    btnPrevious = toolButton(this, "btnPrevious", "Previous", "Previous page", QStyle::SP_ArrowBack);
    txtPage = new QSpinBox(this);
    txtPage->setObjectName("txtPage");
    // A placeholder range; updateControls sets the real one from the preview's page count.
    txtPage->setRange(1, 1);
    txtPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    txtPage->setAlignment(Qt::AlignRight);
    txtPage->setMinimumWidth(56);
    // valueChanged fires only when editing ends (Enter or leaving the box), so typing 12 does not
    // first jump to page 1.
    txtPage->setKeyboardTracking(false);
    lblPageCount = new QLabel("of 0", this);
    lblPageCount->setObjectName("lblPageCount");
    btnNext = toolButton(this, "btnNext", "Next", "Next page", QStyle::SP_ArrowForward);
    btnLast = toolButton(this, "btnLast", "Last", "Last page", QStyle::SP_MediaSkipForward);
    btnZoomOut = toolButton(this, "btnZoomOut", QStringLiteral("\u2212"), "Zoom out");
    lblZoom = new QLabel("100%", this);
    lblZoom->setObjectName("lblZoom");
    lblZoom->setMinimumWidth(44);
    lblZoom->setAlignment(Qt::AlignCenter);
    btnZoomIn = toolButton(this, "btnZoomIn", "+", "Zoom in");
    btnActualSize = toolButton(this, "btnActualSize", "Actual Size", "Show the page at its actual size");
    btnFitWidth = toolButton(this, "btnFitWidth", "Fit Width", "Fit the page's width to the window");
    btnPrint = toolButton(this, "btnPrint", "Print...", "Print the report");
    btnSavePdf = toolButton(this, "btnSavePdf", "Save as PDF...", "Save the report as a PDF file");

    bar->addWidget(btnFirst);
    bar->addWidget(btnPrevious);
    bar->addSpacing(4);
    bar->addWidget(txtPage);
    bar->addWidget(lblPageCount);
    bar->addSpacing(4);
    bar->addWidget(btnNext);
    bar->addWidget(btnLast);
    bar->addSpacing(16);
    bar->addWidget(btnZoomOut);
    bar->addWidget(lblZoom);
    bar->addWidget(btnZoomIn);
    bar->addWidget(btnActualSize);
    bar->addWidget(btnFitWidth);
    bar->addStretch(1);
    bar->addWidget(btnPrint);
    bar->addWidget(btnSavePdf);

    // The preview takes all the height under the toolbar (stretch 1).
    CRViewer = new ferrow::report::PagePreview(this);
    CRViewer->setObjectName("CRViewer");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(CRViewer, 1);

    connect(CRViewer, &ferrow::report::PagePreview::paintRequested, this, &Viewer::CRViewer_paintRequested);
    connect(CRViewer, &ferrow::report::PagePreview::previewChanged, this, &Viewer::updateControls);
    connect(btnFirst, &QToolButton::clicked, this, &Viewer::btnFirst_Click);
    connect(btnPrevious, &QToolButton::clicked, this, &Viewer::btnPrevious_Click);
    connect(btnNext, &QToolButton::clicked, this, &Viewer::btnNext_Click);
    connect(btnLast, &QToolButton::clicked, this, &Viewer::btnLast_Click);
    connect(txtPage, &QSpinBox::valueChanged, this, &Viewer::txtPage_Changed);
    connect(btnZoomIn, &QToolButton::clicked, this, &Viewer::btnZoomIn_Click);
    connect(btnZoomOut, &QToolButton::clicked, this, &Viewer::btnZoomOut_Click);
    connect(btnActualSize, &QToolButton::clicked, this, &Viewer::btnActualSize_Click);
    connect(btnFitWidth, &QToolButton::clicked, this, &Viewer::btnFitWidth_Click);
    connect(btnPrint, &QToolButton::clicked, this, &Viewer::btnPrint_Click);
    connect(btnSavePdf, &QToolButton::clicked, this, &Viewer::btnSavePdf_Click);

    resize(940, 760);
    // With no report yet there are no pages, so this leaves paging, Print and Save disabled.
    updateControls();
}

Viewer::~Viewer() = default;

// Only one Viewer is kept: an open one gets the new report in place of its old one and is returned
// without being shown again.
Viewer* Viewer::showReport(std::shared_ptr<const ferrow::report::Document> report)
{
    if (Viewer* open = forms::find<Viewer>()) {
        open->setReport(std::move(report));
        return open;
    }
    auto* viewer = new Viewer;
    viewer->setReport(std::move(report));
    forms::show(viewer, "Viewer");
    return viewer;
}

// A null report empties the preview (zero pages, empty paper size) and disables Print and Save
// through updateControls.
void Viewer::setReport(std::shared_ptr<const ferrow::report::Document> report)
{
    report_ = std::move(report);
    setWindowTitle("Report Viewer");
    if (report_)
        CRViewer->setPages(report_->pageCount(), report_->paperSize(), ferrow::report::Document::kUnitsPerInch);
    else
        CRViewer->setPages(0, {}, ferrow::report::Document::kUnitsPerInch);
    updateControls();
}

int Viewer::currentPage() const
{
    return CRViewer->currentPage();
}
int Viewer::pageCount() const
{
    return CRViewer->pageCount();
}
double Viewer::zoomFactor() const
{
    return CRViewer->zoomFactor();
}

// Wide enough for a page at its actual size.
QSize Viewer::sizeHint() const { return {940, 760}; }

// A null report leaves the requested page unpainted.
void Viewer::CRViewer_paintRequested(QPainter* painter, int page)
{
    // A page replays what was laid out when the report was made; nothing is read again.
    if (report_)
        report_->paintPage(*painter, page);
}

// Each paging handler passes a page number to the preview and then refreshes the toolbar;
// updateControls disables First and Previous on page 1 and Next and Last on the last page.
void Viewer::btnFirst_Click()
{
    CRViewer->setCurrentPage(1);
    updateControls();
}
void Viewer::btnPrevious_Click()
{
    CRViewer->setCurrentPage(CRViewer->currentPage() - 1);
    updateControls();
}
void Viewer::btnNext_Click()
{
    CRViewer->setCurrentPage(CRViewer->currentPage() + 1);
    updateControls();
}
void Viewer::btnLast_Click()
{
    CRViewer->setCurrentPage(CRViewer->pageCount());
    updateControls();
}

void Viewer::txtPage_Changed(int page)
{
    // The comparison skips a page the preview already shows; updateControls sets the box with its
    // signals blocked, so only user edits arrive here.
    if (page != CRViewer->currentPage()) {
        CRViewer->setCurrentPage(page);
        updateControls();
    }
}

void Viewer::btnZoomIn_Click()
{
    // Each step scales the zoom by 1.25: 100% becomes 125%, then 156% as the label rounds it.
    CRViewer->zoomIn(1.25);
    updateControls();
}

void Viewer::btnZoomOut_Click()
{
    CRViewer->zoomOut(1.25);
    updateControls();
}

void Viewer::btnActualSize_Click()
{
    actualSize();
    updateControls();
}

void Viewer::actualSize()
{
    CRViewer->setZoomFactor(1.0);
}

void Viewer::btnFitWidth_Click()
{
    CRViewer->fitToWidth();
    updateControls();
}

void Viewer::btnPrint_Click()
{
    if (!report_)
        return;
    // Without a printer the dialog would only offer a PDF file of its own naming.
    if (ferrow::printers().printerNames().isEmpty()) {
        core::showStatus(QString());
        ferrow::msgBox(ferrow::noPrinter(QStringLiteral("the report")), ferrow::vbOKOnly, "Report Not Printed",
                       ferrow::vbExclamation);
        return;
    }
    // The dialog starts on the report's own paper and keeps it: the pages print as they are
    // shown here, on no other paper or orientation.
    ferrow::PrintOffer offer;
    offer.pageCount = report_->pageCount();
    offer.paperFixed = true;
    // Letter paper with no margins, turned to match the report's orientation.
    offer.paper = QPageLayout(QPageSize(QPageSize::Letter),
                              report_->landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    ferrow::Printer printer;
    printer.setPageSize(offer.paper.pageSize());
    printer.setPageOrientation(offer.paper.orientation());
    // When choosePrinter returns false, nothing is printed and the status line is cleared.
    if (!ferrow::printers().choosePrinter(printer, this, offer)) {
        // Nothing was printed: a line about an earlier print would say otherwise.
        core::showStatus(QString());
        return;
    }
    modReports::printReport(*report_, printer, QStringLiteral("the report"));
}

void Viewer::btnSavePdf_Click()
{
    if (!report_)
        return;
    // An empty path means the dialog was dismissed, and nothing is written.
    QString path = ferrow::fileDialogs().saveFileName(this, "Save Report as PDF", "PDF Files (*.pdf)");
    if (path.isEmpty())
        return;
    // The extension is added only when missing: "march" becomes "march.pdf", while "march.PDF" is
    // kept as it is.
    if (!path.endsWith(".pdf", Qt::CaseInsensitive))
        path += ".pdf";
    bool saved = false;
    try {
        // The wait cursor and the progress dialog live only inside this block, so both are gone
        // before any status line or message box appears.
        ferrow::WaitCursor wait;
        ferrow::ProgressDialog progress(QStringLiteral("Saving the report as PDF..."), report_->pageCount());
        saved = report_->savePdf(path, progress.callback());
    } catch (const ferrow::report::Cancelled&) {
        core::showStatus(QStringLiteral("Saving the report as %1 was cancelled; no file was written.").arg(path));
        return;
    }
    // A false result from savePdf is the only case reported as a failed save.
    if (!saved)
        ferrow::msgBox(QStringLiteral("The report could not be saved as %1. Check that the folder exists and that "
                                      "you may write to it.")
                           .arg(path),
                       ferrow::vbOKOnly, "Save Failed", ferrow::vbExclamation);
}

void Viewer::updateControls()
{
    const int pages = CRViewer->pageCount();
    const int page = CRViewer->currentPage();
    {
        // The blocker keeps setRange and setValue from emitting valueChanged, so updating the box
        // does not re-enter txtPage_Changed.
        const QSignalBlocker block(txtPage);
        // With no pages the range is 0 to 1; with 5 pages it is 1 to 5.
        txtPage->setRange(pages > 0 ? 1 : 0, std::max(pages, 1));
        txtPage->setValue(page);
    }
    lblPageCount->setText(QStringLiteral("of %1").arg(pages));
    btnFirst->setEnabled(page > 1);
    btnPrevious->setEnabled(page > 1);
    btnNext->setEnabled(page < pages);
    btnLast->setEnabled(page < pages);
    btnPrint->setEnabled(report_ != nullptr);
    btnSavePdf->setEnabled(report_ != nullptr);
    // The factor is shown as a rounded percentage: 1.5625 reads "156%".
    lblZoom->setText(QStringLiteral("%1%").arg(qRound(CRViewer->zoomFactor() * 100)));
}

// A resize resets the zoom to 1.0, so a zoom set with the toolbar lasts only until the window's
// size changes.
void Viewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize shows the page at its actual size again.
    actualSize();
    updateControls();
}
