// The real message box behind ferrow::msgBox: what the user typed shows as typed.
#include "controls/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Runs act on the box ferrow::msgBox is about to show, once it shows (act answers it); without
// a box, the test fails and whatever is modal is closed.
void whenShown(const std::function<void(QMessageBox&)>& act)
{
    QTimer::singleShot(0, [act] {
        QMessageBox* box = openBox();
        if (!box) {
            ADD_FAILURE() << "no message box is shown";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        act(*box);
    });
}

// Messages quote user text (a vehicle's unit, a driver's name, a typed price); text that
// looks like markup is still shown character for character.
TEST(MessageBox, ShowsTextThatLooksLikeMarkupAsTyped)
{
    const QString text = "Are you sure you want to permanently delete vehicle: <b>T-12</b> &amp; <i>trailer</i>?";
    QString shown;
    QString title;
    whenShown([&](QMessageBox& box) {
        title = box.windowTitle();
        if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setSelection(0, int(label->text().size()));
            shown = label->selectedText();
        }
        box.button(QMessageBox::Yes)->click();
    });
    const int answer = ferrow::msgBox(text, ferrow::vbYesNo, "Delete Confirmation");
    EXPECT_EQ(answer, ferrow::vbYes);
    EXPECT_EQ(title, "Delete Confirmation");
    EXPECT_EQ(shown, text);
}

// Every box's OK and Cancel show the same icons, not icons made anew: Qt caches the pixmaps it
// paints from an icon under that icon's key, so icons made for every box would add to the cache
// with every box shown.
TEST(MessageBox, EveryBoxShowsItsButtonsWithTheSameIcons)
{
    // Buttons show icons where the desktop's style says so; here they are made to.
    struct ButtonsWithIcons : QProxyStyle {
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override
        {
            return hint == SH_DialogButtonBox_ButtonsHaveIcons ? 1
                                                               : QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    const QString style = QApplication::style()->name();
    QApplication::setStyle(new ButtonsWithIcons(QStyleFactory::create(style)));
    QList<qint64> keys;
    for (int shown = 0; shown < 2; ++shown) {
        whenShown([&](QMessageBox& box) {
            keys << box.button(QMessageBox::Ok)->icon().cacheKey() << box.button(QMessageBox::Cancel)->icon().cacheKey();
            box.button(QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(ferrow::msgBox("Create 2 invoices?", ferrow::vbOKCancel, "Create Invoices", ferrow::vbQuestion),
                  ferrow::vbCancel);
    }
    QApplication::setStyle(QStyleFactory::create(style));
    ASSERT_EQ(keys.size(), 4);
    EXPECT_NE(keys[0], 0) << "no icon";
    EXPECT_EQ(keys[0], keys[2]);
    EXPECT_EQ(keys[1], keys[3]);
}

} // namespace
