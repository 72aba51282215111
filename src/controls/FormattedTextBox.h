#pragma once
// A text box for amounts, hours and phone numbers: the user types free text, and while the
// box does not have the focus a text that reads as a number is shown through a display
// format ("$#,##0.00;($#,##0.00)", "#,##0.00"; a phone format "(###) ###-####" shows ten
// digits). The program always reads and writes the text as typed, never the formatted one.
#include <QLineEdit>
#include <QString>

namespace ferrow {

class FormattedTextBox : public QLineEdit {
    Q_OBJECT
    // The typed text: setProperty("text") and text() never see the formatted display.
    Q_PROPERTY(QString text READ text WRITE setText USER true)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
public:
    explicit FormattedTextBox(QWidget* parent = nullptr);
    explicit FormattedTextBox(const QString& displayFormat, QWidget* parent = nullptr);

    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return format_; }

    // The text as typed. text()/setText() hide QLineEdit's and mean the same.
    QString rawText() const { return raw_; }
    void setRawText(const QString& text);
    QString text() const { return raw_; }
    // What the box shows while it does not have the focus.
    QString formattedText() const;
    // The display of any text through a format, as the box shows it.
    static QString format(const QString& text, const QString& displayFormat);

public slots:
    void setText(const QString& text) { setRawText(text); }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString format_;
    QString raw_;
    bool focused_ = false;
    bool internal_ = false;
    void display(const QString& shown);
    void baseTextChanged(const QString& text);
};

} // namespace ferrow
