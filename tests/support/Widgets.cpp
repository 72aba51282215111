/*
 * Drives widgets found by objectName under a parent: click presses a button or triggers an action,
 * type sets text in a way that depends on the widget's kind, and pick selects the entry of a combo
 * box or list widget whose text matches exactly. A missing target records a non-fatal failure and
 * returns. Every action that finds its target ends with settle, so the events it queued and the
 * deletions of any windows it closed are done before the test checks anything.
 */
#include "support/Widgets.h"

#include "controls/FormattedTextBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace testing_support {

// Buttons are looked up before actions, so when a button and an action share the name, the button
// is clicked. A disabled target only records a failure; the click or trigger still follows.
void click(QObject* parent, const QString& name)
{
    if (auto* b = parent->findChild<QAbstractButton*>(name)) {
        EXPECT_TRUE(b->isEnabled()) << name.toStdString() << " is disabled";
        b->click();
        settle();
        return;
    }
    if (auto* a = parent->findChild<QAction*>(name)) {
        EXPECT_TRUE(a->isEnabled()) << name.toStdString() << " is disabled";
        a->trigger();
        settle();
        return;
    }
    ADD_FAILURE() << "nothing to click named " << name.toStdString();
}

void type(QObject* parent, const QString& name, const QString& text)
{
    // Any kind of object under that name is found; the casts below then pick how the text is set.
    // A widget of none of these kinds gets its "text" property set, and that fails only when the
    // property is not declared.
    QObject* o = parent->findChild<QObject*>(name);
    if (!o) {
        ADD_FAILURE() << "nothing to type into named " << name.toStdString();
        return;
    }
    // A formatted box takes the typed text; QLineEdit::setText would not reach it.
    if (auto* f = qobject_cast<ferrow::FormattedTextBox*>(o))
        f->setRawText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        t->setPlainText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(o))
        p->setPlainText(text);
    else if (!o->setProperty("text", text))
        ADD_FAILURE() << name.toStdString() << " takes no text";
    settle();
}

void pick(QObject* parent, const QString& name, const QString& text)
{
    if (auto* c = parent->findChild<QComboBox*>(name)) {
        // findText gives -1 for a missing entry, and setCurrentIndex(-1) clears the box, so a
        // missing entry empties the selection as well as failing.
        const int i = c->findText(text, Qt::MatchExactly);
        EXPECT_GE(i, 0) << name.toStdString() << " has no entry " << text.toStdString();
        c->setCurrentIndex(i);
        settle();
        return;
    }
    // A list widget is tried only when no combo box has the name.
    if (auto* l = parent->findChild<QListWidget*>(name)) {
        const auto items = l->findItems(text, Qt::MatchExactly);
        EXPECT_FALSE(items.isEmpty()) << name.toStdString() << " has no entry " << text.toStdString();
        if (!items.isEmpty())
            l->setCurrentItem(items.first());
        settle();
        return;
    }
    ADD_FAILURE() << "no list named " << name.toStdString();
}

void settle()
{
    // Runs the events already queued, such as the signals a click or a changed text set off.
    QCoreApplication::processEvents();
    // Windows closed meanwhile go now, as the event loop would delete them, so whoever watches
    // their going (the workspace watching its editors) sees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing_support
