#include "controls/FormattedTextBox.h"

#include "controls/Format.h"

#include <QFocusEvent>

namespace ferrow {

namespace {

// A format whose digit placeholders have other characters between them, as a phone number's.
bool isDigitMask(const QString& fullFormat, int* slotCount)
{
    const QString format = fullFormat.section(QLatin1Char(';'), 0, 0);
    qsizetype first = -1, last = -1;
    int count = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('#') || format[i] == QLatin1Char('0')) {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    }
    *slotCount = count;
    if (first < 0)
        return false;
    for (qsizetype i = first; i <= last; ++i)
        if (!QStringLiteral("#0,.").contains(format[i]))
            return true;
    return false;
}

} // namespace

FormattedTextBox::FormattedTextBox(QWidget* parent) : FormattedTextBox(QString(), parent) {}

FormattedTextBox::FormattedTextBox(const QString& displayFormat, QWidget* parent)
    : QLineEdit(parent), format_(displayFormat)
{
    // Any change made through QLineEdit itself (typing, paste, undo, a QLineEdit* caller)
    // is typed text.
    connect(this, &QLineEdit::textChanged, this, &FormattedTextBox::baseTextChanged);
}

QString FormattedTextBox::format(const QString& text, const QString& displayFormat)
{
    if (text.isEmpty() || displayFormat.isEmpty())
        return text;
    int slotCount = 0;
    if (isDigitMask(displayFormat, &slotCount)) {
        // A phone number is shown formatted when its digits fill the mask exactly and it
        // holds nothing but digits and the usual separators; "ext. 12" or 7 digits stay as typed.
        QString digits;
        for (const QChar c : text) {
            if (c.isDigit())
                digits += c;
            else if (!QStringLiteral(" ()-./+").contains(c))
                return text;
        }
        return digits.size() == slotCount ? formatNumber(digits, displayFormat) : text;
    }
    return formatNumber(text, displayFormat);
}

QString FormattedTextBox::formattedText() const
{
    return format(raw_, format_);
}

void FormattedTextBox::setDisplayFormat(const QString& format)
{
    format_ = format;
    if (!focused_)
        display(formattedText());
}

void FormattedTextBox::setRawText(const QString& text)
{
    const bool changed = text != raw_;
    raw_ = text;
    display(focused_ ? raw_ : formattedText());
    if (changed)
        emit textChanged(raw_);
}

void FormattedTextBox::display(const QString& shown)
{
    if (QLineEdit::text() == shown)
        return;
    internal_ = true;
    const bool blocked = blockSignals(true);
    QLineEdit::setText(shown);
    blockSignals(blocked);
    internal_ = false;
}

void FormattedTextBox::baseTextChanged(const QString& text)
{
    if (internal_)
        return;
    raw_ = text;
    if (!focused_)
        display(formattedText());
}

void FormattedTextBox::focusInEvent(QFocusEvent* e)
{
    focused_ = true;
    // A select-all made on the formatted text before this point (a focus handler) selects
    // the typed text instead.
    const bool allSelected = hasSelectedText() && selectedText() == QLineEdit::text();
    display(raw_);
    if (allSelected)
        selectAll();
    QLineEdit::focusInEvent(e);
}

void FormattedTextBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The box's own context menu takes the focus for a moment; its Paste and Select All
    // must act on the typed text.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    focused_ = false;
    display(formattedText());
}

} // namespace ferrow
