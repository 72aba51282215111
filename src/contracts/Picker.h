#pragma once
// A record picker: a combo box whose choice loads a record.
#include <QString>
#include <functional>

class QComboBox;
class QObject;

namespace contracts {

// Calls load whenever the picker's choice changes, and also when the user chooses the entry
// that is already chosen: after a save refused because another user changed the record,
// choosing it again shows it as it is stored now.
void connectPicker(QComboBox* picker, QObject* receiver, const std::function<void()>& load);

} // namespace contracts
