#pragma once
// Finding and driving widgets by their objectName.
#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

class QAbstractButton;

namespace testing_support {

template <class T> T* child(QObject* parent, const QString& name)
{
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << "no child " << name.toStdString() << " of type " << T::staticMetaObject.className();
    return w;
}

// Clicks a button (or triggers an action) found by name; fails the test when missing or disabled.
void click(QObject* parent, const QString& name);
// Replaces the text of a line edit / text edit / formatted box.
void type(QObject* parent, const QString& name, const QString& text);
// Selects the entry of a combo box or list whose text equals text.
void pick(QObject* parent, const QString& name, const QString& text);

// Processes pending events, and deletes the windows closed meanwhile.
void settle();

} // namespace testing_support
