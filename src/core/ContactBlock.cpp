/*
 * Builds one contact person's boxes in a form, shows a stored person in them, reads them back as a
 * data::ContactPerson and clears them. build must run first, since show, value and clear use the
 * box pointers it sets. The state list goes through showState, so a stored state the list lacks is
 * added rather than lost on the next value().
 */
#include "core/ContactBlock.h"

#include "core/modMain.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace core {

void ContactBlock::build(QFormLayout* form, int n, const QString& caption, const QString& labelEnd,
                         int stateStretch)
{
    // For n = 2 the prefix is "txtContact2", so the first phone box is named "txtContact2Phone1".
    const QString prefix = QStringLiteral("txtContact%1").arg(n);
    auto edit = [&](const char* suffix, int maxLength, const char* label) {
        auto* e = new QLineEdit;
        e->setObjectName(prefix + QLatin1String(suffix));
        e->setMaxLength(maxLength);
        // A null label marks the name row, which takes the caller's caption instead.
        form->addRow((label ? QString::fromLatin1(label) : caption) + labelEnd, e);
        return e;
    };
    name = edit("", 100, nullptr);
    phone1 = edit("Phone1", 50, "Phone 1");
    phone2 = edit("Phone2", 50, "Phone 2");
    fax = edit("Fax", 50, "Fax");
    email = edit("Email", 100, "E-Mail");
    address = edit("Address", 50, "Address");
    city = edit("City", 50, "City");

    state = new QComboBox;
    state->setObjectName(QStringLiteral("cmbContact%1State").arg(n));
    state->setEditable(false);
    modMain::InstallTypeAhead(state);
    zip = new QLineEdit;
    zip->setObjectName(prefix + QLatin1String("Zip"));
    zip->setMaxLength(50);
    // The state list and zip box share one row, with the zip box at stretch 1.
    auto* row = new QHBoxLayout;
    row->addWidget(state, stateStretch);
    row->addWidget(zip, 1);
    form->addRow(QStringLiteral("State/Zip") + labelEnd, row);
}

void ContactBlock::show(const data::ContactPerson& person)
{
    name->setText(person.name);
    phone1->setText(person.phone1);
    phone2->setText(person.phone2);
    fax->setText(person.fax);
    email->setText(person.email);
    address->setText(person.address);
    city->setText(person.city);
    showState(state, person.state);
    zip->setText(person.zip);
}

data::ContactPerson ContactBlock::value() const
{
    // The values follow the member order of data::ContactPerson, since the braces fill its fields
    // in order.
    return {name->text(),    phone1->text(), phone2->text(),      fax->text(), email->text(),
            address->text(), city->text(),   state->currentText(), zip->text()};
}

void ContactBlock::clear()
{
    for (QLineEdit* e : {name, phone1, phone2, fax, email, address, city, zip})
        e->clear();
    // Index -1 leaves no state chosen, so value() then reads an empty state.
    state->setCurrentIndex(-1);
}

void showState(QComboBox* combo, const QString& state)
{
    if (state.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int i = combo->findText(state, Qt::MatchExactly);
    // An unlisted state is appended and chosen, so it survives a later save.
    if (i < 0) {
        combo->addItem(state);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

} // namespace core
