// The real message box behind ferrow::msgBox: what the user typed shows as typed.
#include "controls/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Messages quote user text (a vehicle's unit, a driver's name, a typed price); text that
// looks like markup is still shown character for character.
TEST(MessageBox, ShowsTextThatLooksLikeMarkupAsTyped)
{
    const QString text = "Are you sure you want to permanently delete vehicle: <b>T-12</b> &amp; <i>trailer</i>?";
    QString shown;
    QString title;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openBox();
        if (!box) {
            ADD_FAILURE() << "no message box is shown";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        title = box->windowTitle();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setSelection(0, int(label->text().size()));
            shown = label->selectedText();
        }
        box->button(QMessageBox::Yes)->click();
    });
    const int answer = ferrow::msgBox(text, ferrow::vbYesNo, "Delete Confirmation");
    EXPECT_EQ(answer, ferrow::vbYes);
    EXPECT_EQ(title, "Delete Confirmation");
    EXPECT_EQ(shown, text);
}

} // namespace
