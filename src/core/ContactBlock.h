#pragma once
// The boxes of one contact person (name, two phones, fax, e-mail, address, city, state, zip) as
// the client editor and the contract workspace show the two contact persons of a client or a
// contract. Person n's boxes are named txtContactN, txtContactNPhone1, txtContactNPhone2,
// txtContactNFax, txtContactNEmail, txtContactNAddress, txtContactNCity, cmbContactNState and
// txtContactNZip.
#include "data/Clients.h"

#include <QString>

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace core {

struct ContactBlock {
    QLineEdit* name = nullptr;
    QLineEdit* phone1 = nullptr;
    QLineEdit* phone2 = nullptr;
    QLineEdit* fax = nullptr;
    QLineEdit* email = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* city = nullptr;
    QComboBox* state = nullptr;   // searchable as the user types; filled by the window
    QLineEdit* zip = nullptr;

    // Makes person n's boxes and adds them to form, one row each; the first row is captioned
    // `caption`, the others "Phone 1", ... "State/Zip", each followed by labelEnd. stateStretch
    // is the state list's share of its row beside the zip box (which has 1).
    void build(QFormLayout* form, int n, const QString& caption, const QString& labelEnd, int stateStretch);

    void show(const data::ContactPerson& person);
    data::ContactPerson value() const;
    void clear();
};

// Shows a stored state in a state list: no choice for empty text, and a state the list lacks
// (an older row, a province) is added, so a save does not quietly blank it.
void showState(QComboBox* combo, const QString& state);

} // namespace core
