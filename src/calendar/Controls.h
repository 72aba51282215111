#pragma once
// The calendar windows' controls, each made with its name.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace calendar {

inline QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Shows its text as it is, never as markup.
inline QLabel* label(QWidget* parent, const char* name, const QString& caption = QString())
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

inline QDateEdit* datePicker(QWidget* parent, const char* name, const char* format)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QString::fromLatin1(format));
    return d;
}

} // namespace calendar
