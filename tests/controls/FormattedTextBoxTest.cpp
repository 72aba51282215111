// The formatted box: formatted while it has no focus, the typed text everywhere else.
#include "controls/FormattedTextBox.h"

#include "support/Widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using ferrow::FormattedTextBox;

namespace {

class FormattedBoxTest : public ::testing::Test {
protected:
    QWidget window;
    // Negatives in brackets, through the part of the format after ";".
    FormattedTextBox* money = new FormattedTextBox("$#,##0.00;($#,##0.00)", &window);
    // A digit mask, applied only to text that fits it exactly.
    FormattedTextBox* phone = new FormattedTextBox("(###) ###-####", &window);
    QLineEdit* other = new QLineEdit(&window);

    void SetUp() override
    {
        // testing_support::type finds the boxes by these names.
        money->setObjectName("txtAmount");
        phone->setObjectName("txtPhone");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(money);
        layout->addWidget(phone);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus starts outside both boxes, so they show their formatted text.
        other->setFocus();
    }
    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        // Lets the focus change be handled before it is checked.
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }
};

TEST_F(FormattedBoxTest, ShownFormattedWithoutFocusAsTypedWithIt)
{
    money->setText("-1234.5");
    EXPECT_EQ(money->displayText(), "($1,234.50)");
    EXPECT_EQ(money->text(), "-1234.5");
    EXPECT_EQ(money->property("text").toString(), "-1234.5");

    focus(money);
    EXPECT_EQ(money->displayText(), "-1234.5");
    // Entering with TabFocusReason selects everything, so "99" replaces the whole value.
    EXPECT_EQ(money->selectedText(), "-1234.5") << "tabbing in selects the typed text";
    QTest::keyClicks(money, "99");
    EXPECT_EQ(money->text(), "99");

    focus(other);
    EXPECT_EQ(money->displayText(), "$99.00");
    EXPECT_EQ(money->text(), "99");
}

// Ten digits get the mask whatever separators they are typed with; seven digits, twelve digits or
// an extension do not fit it and show as typed.
TEST_F(FormattedBoxTest, TextThatIsNotANumberShowsAsTyped)
{
    const struct {
        FormattedTextBox* box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {money, "12.5", "$12.50"},
        {money, "1,000", "$1,000.00"},
        {money, "n/a", "n/a"},
        {money, "", ""},
        {phone, "5551234567", "(555) 123-4567"},
        {phone, "555-123-4567", "(555) 123-4567"},
        {phone, "(555) 123 4567", "(555) 123-4567"},
        {phone, "555-1234", "555-1234"},
        {phone, "555-123-4567 x12", "555-123-4567 x12"},
        {phone, "155512345678", "155512345678"},
        {phone, "call the office", "call the office"},
    };
    for (const auto& c : cases) {
        // Set with no focus in the box, so it shows formatted while text() keeps what was typed.
        c.box->setText(c.typed);
        EXPECT_EQ(c.box->displayText().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(c.box->text().toStdString(), c.typed);
    }
}

TEST_F(FormattedBoxTest, EveryWayOfSettingTheTextSetsTheTypedText)
{
    // Typing is expected to send one textChanged, carrying the digits and not the mask.
    QSignalSpy changed(phone, &QLineEdit::textChanged);
    testing_support::type(&window, "txtPhone", "5551234567");
    EXPECT_EQ(phone->rawText(), "5551234567");
    EXPECT_EQ(phone->displayText(), "(555) 123-4567");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "5551234567");

    phone->setProperty("text", "8005550000");
    EXPECT_EQ(phone->text(), "8005550000");
    // Called through the QLineEdit base, setText still sets the typed text, and the formatting
    // still follows.
    static_cast<QLineEdit*>(phone)->setText("2125550100");
    EXPECT_EQ(phone->text(), "2125550100");
    EXPECT_EQ(phone->displayText(), "(212) 555-0100");

    // Setting the text while the box has the focus shows it as it is.
    focus(phone);
    // While the box has focus, the text set shows as it is; it is formatted only once the focus
    // leaves.
    phone->setText("3125550199");
    EXPECT_EQ(phone->displayText(), "3125550199");
    focus(other);
    EXPECT_EQ(phone->displayText(), "(312) 555-0199");
    EXPECT_EQ(phone->text(), "3125550199");
}

} // namespace
