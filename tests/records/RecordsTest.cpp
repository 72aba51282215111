/*
 * Drives and reads an editor's named controls by widget kind, and converts a raw stored column to
 * the type of an expected value so the two compare with QVariant equality. enter and shownIn
 * dispatch on matching kinds, so what a round trip types can be compared with what the reopened
 * editor shows. storedAs picks its db conversion from the expected value's type.
 */
#include "RecordsTest.h"

#include "controls/DateBox.h"

namespace records_test {

void enter(QWidget* form, const QString& control, const QVariant& value)
{
    QObject* o = form->findChild<QObject*>(control);
    // An ASSERT inside a void helper returns only from enter; the calling test carries on.
    ASSERT_NE(o, nullptr) << "no control " << control.toStdString();
    if (auto* d = qobject_cast<ferrow::DateBox*>(o))
        d->setDate(value.toDate());
    else if (auto* c = qobject_cast<QCheckBox*>(o))
        c->setChecked(value.toBool());
    else if (qobject_cast<QComboBox*>(o))
        testing_support::pick(form, control, value.toString());
    else
        testing_support::type(form, control, value.toString());
}

QVariant shownIn(QWidget* form, const QString& control)
{
    QObject* o = form->findChild<QObject*>(control);
    if (!o) {
        ADD_FAILURE() << "no control " << control.toStdString();
        return QVariant();
    }
    if (auto* d = qobject_cast<ferrow::DateBox*>(o))
        return d->dateOrNull();
    if (auto* c = qobject_cast<QCheckBox*>(o))
        return c->isChecked();
    // A combo with nothing chosen (index -1) reads as an empty string, whatever its text box
    // holds.
    if (auto* c = qobject_cast<QComboBox*>(o))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(o))
        return e->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    ADD_FAILURE() << control.toStdString() << " shows nothing known";
    return QVariant();
}

QVariant storedAs(const QVariant& column, const QVariant& like)
{
    // A null column against a non-null, non-string expectation becomes an invalid QVariant that
    // cannot equal it. As a result, the date, bool and double conversions below only receive
    // non-null columns in that case.
    if (column.isNull() && !like.isNull() && like.typeId() != QMetaType::QString)
        return QVariant();
    switch (like.typeId()) {
    case QMetaType::QDate:
        return db::toDate(column);
    case QMetaType::Bool:
        return db::toBit(column);
    case QMetaType::Int:
    case QMetaType::LongLong: {
        if (column.isNull())
            return QVariant();
        // Read as an ID (qint64), then converted to Int when the expectation is an int, so the
        // variant types match for the comparison.
        QVariant v(db::toId(column));
        v.convert(like.metaType());
        return v;
    }
    case QMetaType::Double:
        return db::toDouble(column);
    default:
        return column.isNull() ? QVariant() : QVariant(db::toText(column));
    }
}

} // namespace records_test
