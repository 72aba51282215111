/*
 * Builds and runs a record editor: a header with the contract and record IDs, columns of declared
 * fields, two audit labels and a button row. Each add* call creates a control, places it and
 * appends a Field, and that list in declaration order drives clearing, showing, reading back, tab
 * order, validation and saving. The constructor must run first, then the fields are declared, then
 * Form_Load, then loadRecord or startNewRecord. stored_ holds the record as last loaded or saved.
 * shownAsStored_ is a snapshot of the control values, and comparing it with the current values
 * answers whether anything is unsaved.
 */
#include "records/RecordEditorForm.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/UnsavedChanges.h"
#include "core/modMain.h"
#include "db/Values.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace records {

namespace {

// The read-only boxes of the ID, the contract and the information labels, and of the audit pairs.
constexpr int kBoxWidth = 90;
constexpr int kAuditWidth = 260;

// A number as the plain text of its value: 0 is "0", no thousands separators.
QString numberText(const QVariant& v)
{
    // Null or invalid values show as an empty box rather than "0".
    if (v.isNull() || !v.isValid())
        return QString();
    const double d = v.toDouble();
    // Whole values below 1e15 print as integers, so 2.0 shows "2" and 1234567.0 shows "1234567".
    // Anything else prints with 15 significant digits, so 2.5 shows "2.5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Name of the dynamic property on a name list that holds the index of the entry added for a stored
// name; an invalid property means no entry was added.
const char* const kExtraEntry = "ferrowExtraEntry";

// Removes the entry a stored name added to a name list for the record shown before.
void dropExtraEntry(QComboBox* combo)
{
    // The property is reset before the removal, so a second call does nothing; the bounds check
    // keeps a stale index from removing some other entry.
    const QVariant extra = combo->property(kExtraEntry);
    if (!extra.isValid())
        return;
    const int i = extra.toInt();
    combo->setProperty(kExtraEntry, QVariant());
    if (i >= 0 && i < combo->count())
        combo->removeItem(i);
}

} // namespace

// --- DatePicker ------------------------------------------------------------------------------

DatePicker::DatePicker(QWidget* parent, bool mayBeEmpty) : ferrow::DateBox(parent), mayBeEmpty_(mayBeEmpty)
{
    if (!mayBeEmpty)
        setToolTip(QString());
    clearToDefault();
}

// A date that may be empty starts blank; any other date starts at today as ferrow::clock() gives
// it.
void DatePicker::clearToDefault()
{
    if (mayBeEmpty_)
        setNull();
    else
        setDate(ferrow::clock().today());
}

void DatePicker::keyPressEvent(QKeyEvent* e)
{
    // Delete is swallowed for a date that must hold a value, so the key cannot blank it; every
    // other key goes to DateBox.
    if (e->key() == Qt::Key_Delete && !mayBeEmpty_) {
        e->accept();
        return;
    }
    ferrow::DateBox::keyPressEvent(e);
}

// The noun used, lowered, in unsavedChangesName and so in the saved message; kinds not listed get
// "Record".
QString recordNoun(data::RecordKind kind)
{
    switch (kind) {
    case data::RecordKind::Vehicle: return QStringLiteral("Vehicle");
    case data::RecordKind::Driver: return QStringLiteral("Driver");
    case data::RecordKind::Accident: return QStringLiteral("Accident");
    case data::RecordKind::Inspection: return QStringLiteral("Roadside Inspection");
    case data::RecordKind::DrugTest: return QStringLiteral("Drug & Alcohol Test");
    case data::RecordKind::RegDoc: return QStringLiteral("Registration Document");
    case data::RecordKind::SafetyScore: return QStringLiteral("Safety Score");
    case data::RecordKind::Contact: return QStringLiteral("Client Contact");
    case data::RecordKind::Note: return QStringLiteral("Contract Note");
    case data::RecordKind::Issue: return QStringLiteral("Issue");
    default: return QStringLiteral("Record");
    }
}

// --- the form --------------------------------------------------------------------------------

RecordEditorForm::RecordEditorForm(const Setup& setup, QWidget* parent) : QWidget(parent), setup_(setup)
{
    setObjectName(setup.className);
    setWindowTitle(setup.caption);

    auto* top = new QVBoxLayout(this);

    header_ = new QFormLayout;
    header_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lblContractID = ui::dataLabel("lblContractID", this, kBoxWidth);
    header_->addRow("Contract ID:", lblContractID);
    lblID = ui::dataLabel("lblID", this, kBoxWidth);
    for (QLabel* l : {lblContractID, lblID})
        l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The ID row is added last so that information labels, inserted at rowCount() - 1, land
    // between the contract row and this one.
    header_->addRow(setup.idCaption, lblID);
    top->addLayout(header_);

    columns_ = new QHBoxLayout;
    top->addLayout(columns_, 1);
    // Opens the first column; column_ must exist before any field is declared.
    nextColumn();

    auto* audit = new QFormLayout;
    lblEntered = ui::dataLabel("lblEntered", this, kAuditWidth);
    audit->addRow("Entered:", lblEntered);
    lblEdited = ui::dataLabel("lblEdited", this, kAuditWidth);
    audit->addRow("Edited:", lblEdited);
    audit->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    top->addLayout(audit);

    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    btnNew = ui::button("btnNew", "New", this);
    btnSave = ui::button("btnSave", "Save", this);
    btnExit = ui::button("btnExit", "Exit", this);
    // New, Save and Exit sit right of a stretch; addCommand inserts extra buttons before New, in
    // the order they are added.
    for (QPushButton* b : {btnNew, btnSave, btnExit})
        buttons_->addWidget(b);
    top->addLayout(buttons_);

    connect(btnNew, &QPushButton::clicked, this, &RecordEditorForm::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &RecordEditorForm::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &RecordEditorForm::btnExit_Click);
}

RecordEditorForm::~RecordEditorForm() = default;

// --- declaring fields ------------------------------------------------------------------------

void RecordEditorForm::nextColumn()
{
    // Spacing goes only between columns, never before the first.
    if (column_)
        columns_->addSpacing(18);
    column_ = new QFormLayout;
    column_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    columns_->addLayout(column_, 1);
}

void RecordEditorForm::startRow(const QString& caption)
{
    // Until endRow, fields go side by side in this one row under its caption; their own captions
    // are not shown.
    row_ = new QHBoxLayout;
    column_->addRow(caption, row_);
}

void RecordEditorForm::endRow() { row_ = nullptr; }

void RecordEditorForm::addField(Kind kind, QWidget* control, const QString& caption, const QString& column,
                                const QString& textColumn, bool required)
{
    if (kind == Kind::Label) {
        // Information labels stand with the contract, above the record's own ID.
        header_->insertRow(header_->rowCount() - 1, caption, control);
    } else if (row_) {
        // Each control in a row takes its share of width from its own horizontal stretch factor.
        row_->addWidget(control, control->sizePolicy().horizontalStretch());
    } else {
        column_->addRow(caption, control);
    }
    // The order of fields_ sets the tab order, the field focused after New, which required field
    // is reported first and the order of the change snapshot.
    fields_.append({kind, control, column, textColumn, required, caption});
}

QLineEdit* RecordEditorForm::addText(const char* name, const QString& caption, const QString& column, Need need)
{
    QLineEdit* e = ui::lineEdit(name, 0, this);
    addField(Kind::Text, e, caption, column, QString(), need == Required);
    return e;
}

QLineEdit* RecordEditorForm::addNumber(const char* name, const QString& caption, const QString& column)
{
    QLineEdit* e = ui::lineEdit(name, 0, this);
    addField(Kind::Number, e, caption, column, QString(), false);
    return e;
}

QPlainTextEdit* RecordEditorForm::addMemo(const char* name, const QString& caption, const QString& column, Need need)
{
    QPlainTextEdit* e = ui::memo(name, this);
    e->setMinimumHeight(90);
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addField(Kind::Memo, e, caption, column, QString(), need == Required);
    return e;
}

DatePicker* RecordEditorForm::addDate(const char* name, const QString& caption, const QString& column,
                                      DateDefault start)
{
    // The picker may be empty only when the field starts Empty; otherwise it starts, and clears
    // back, to today.
    auto* d = new DatePicker(this, start == Empty);
    d->setObjectName(QString::fromLatin1(name));
    d->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    d->setMinimumWidth(110);
    addField(Kind::Date, d, caption, column, QString(), false);
    return d;
}

QCheckBox* RecordEditorForm::addCheck(const char* name, const QString& caption, const QString& column)
{
    QCheckBox* c = ui::checkBox(name, QString(), this);
    addField(Kind::Check, c, caption, column, QString(), false);
    return c;
}

QComboBox* RecordEditorForm::addLookup(const char* name, const QString& caption, const QString& idColumn,
                                       const QString& textColumn, Need need)
{
    QComboBox* c = ui::dropDown(name, this);
    // Sizing to the longest of thousands of entries would measure every one of them.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(20);
    // Uniform item sizes let the view skip measuring each entry.
    if (auto* view = qobject_cast<QListView*>(c->view()))
        view->setUniformItemSizes(true);
    modMain::FillLookup(c, {});
    modMain::InstallTypeAhead(c);
    addField(Kind::Lookup, c, caption, idColumn, textColumn, need == Required);
    return c;
}

QComboBox* RecordEditorForm::addNameList(const char* name, const QString& caption, const QString& column, Need need)
{
    QComboBox* c = ui::dropDown(name, this);
    modMain::InstallTypeAhead(c);
    addField(Kind::Name, c, caption, column, QString(), need == Required);
    return c;
}

QLabel* RecordEditorForm::addInfoLabel(const char* name, const QString& caption, const QString& column)
{
    QLabel* l = ui::dataLabel(name, this, kBoxWidth);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addField(Kind::Label, l, caption, column, QString(), false);
    return l;
}

void RecordEditorForm::setInfo(QLabel* label, const QVariant& value)
{
    // Goes through show so that info_ also holds the value, which valueOf reads back when the
    // record is saved.
    for (const Field& f : std::as_const(fields_))
        if (f.control == label)
            show(f, value);
}

QPushButton* RecordEditorForm::addCommand(const char* name, const QString& caption)
{
    QPushButton* b = ui::button(name, caption, this);
    // Inserted just before New so that commands stand to the left of New, Save and Exit.
    buttons_->insertWidget(buttons_->indexOf(btnNew), b);
    return b;
}

void RecordEditorForm::fillNameList(QComboBox* combo, const data::LookupList& items)
{
    QStringList names;
    names.reserve(items.size());
    for (const data::LookupItem& item : items)
        names << item.name;
    // Signals are blocked so that refilling reports no change of choice; the extra-entry mark is
    // dropped because clear() removes that entry too.
    const QSignalBlocker block(combo);
    combo->setProperty(kExtraEntry, QVariant());
    combo->clear();
    combo->addItems(names);
    // A freshly filled list shows no choice.
    combo->setCurrentIndex(-1);
}

// --- loading and clearing --------------------------------------------------------------------

void RecordEditorForm::Form_Load()
{
    // Dates are set to their defaults before the fixed lists are filled and the snapshot is taken.
    for (const Field& f : fields_)
        if (f.kind == Kind::Date)
            static_cast<DatePicker*>(f.control)->clearToDefault();
    fillFixedLists();

    // Tab order: the fields as declared, then the buttons.
    QWidget* previous = nullptr;
    // Links each widget after the one before it; labels are skipped, and layout items without a
    // widget, such as the stretch, are passed over.
    auto chain = [&previous, this](QWidget* w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (const Field& f : fields_)
        if (f.kind != Kind::Label)
            chain(f.control);
    for (int i = 0; i < buttons_->count(); ++i)
        if (QWidget* w = buttons_->itemAt(i)->widget())
            chain(w);
    // The form as set up counts as unchanged, so closing it at once asks nothing.
    markUnchanged();
}

void RecordEditorForm::clear(const Field& f)
{
    switch (f.kind) {
    case Kind::Text:
    case Kind::Number:
        static_cast<QLineEdit*>(f.control)->clear();
        break;
    case Kind::Memo:
        static_cast<QPlainTextEdit*>(f.control)->clear();
        break;
    case Kind::Date:
        static_cast<DatePicker*>(f.control)->clearToDefault();
        break;
    case Kind::Check:
        static_cast<QCheckBox*>(f.control)->setChecked(false);
        break;
    case Kind::Lookup:
    case Kind::Name: {
        auto* c = static_cast<QComboBox*>(f.control);
        // For a name list, the entry added for the previous record's stored name goes before the
        // choice is cleared, with signals held back throughout.
        const QSignalBlocker block(c);
        if (f.kind == Kind::Name)
            dropExtraEntry(c);
        c->setCurrentIndex(-1);
        break;
    }
    case Kind::Label:
        break;
    }
}

void RecordEditorForm::showIdentity()
{
    // An ID of 0 or below shows as blank, as for a new record.
    lblContractID->setText(stored_.contractID > 0 ? QString::number(stored_.contractID) : QString());
    lblID->setText(stored_.id > 0 ? QString::number(stored_.id) : QString());
}

void RecordEditorForm::ClearForm()
{
    // Only the contract ID survives; the id, version and values go back to a default
    // ContractRecord.
    data::ContractRecord blank;
    blank.contractID = stored_.contractID;
    stored_ = blank;
    showIdentity();
    for (const Field& f : fields_)
        clear(f);
    lblEntered->clear();
    lblEdited->clear();
    markUnchanged();
}

bool RecordEditorForm::startNewRecord(qint64 contractID)
{
    // Returns false, leaving the form as it is, when the user keeps unsaved changes.
    if (!core::mayDropChanges(*this))
        return false;
    // A negative contract ID becomes 0, which save refuses.
    stored_.contractID = std::max<qint64>(contractID, 0);
    ClearForm();
    fillContractLists(contractID);
    // Taken again after the lists are filled, so the snapshot holds the controls as the lists
    // leave them.
    markUnchanged();
    return true;
}

void RecordEditorForm::show(const Field& f, const QVariant& value)
{
    switch (f.kind) {
    case Kind::Text:
        static_cast<QLineEdit*>(f.control)->setText(value.toString());
        break;
    case Kind::Number:
        static_cast<QLineEdit*>(f.control)->setText(numberText(value));
        break;
    case Kind::Memo:
        static_cast<QPlainTextEdit*>(f.control)->setPlainText(value.toString());
        break;
    case Kind::Date:
        static_cast<DatePicker*>(f.control)->setDateOrNull(value.toDate());
        break;
    case Kind::Check:
        static_cast<QCheckBox*>(f.control)->setChecked(value.toBool());
        break;
    case Kind::Lookup: {
        auto* c = static_cast<QComboBox*>(f.control);
        const QSignalBlocker block(c);
        // A null ID, or one not found in the list, leaves no choice rather than keeping the
        // previous record's.
        if (value.isNull() || !modMain::SelectLookupID(c, value.toLongLong()))
            c->setCurrentIndex(-1);
        break;
    }
    case Kind::Name: {
        auto* c = static_cast<QComboBox*>(f.control);
        const QSignalBlocker block(c);
        dropExtraEntry(c);
        const QString name = value.toString();
        // The match is exact and case-sensitive. With the list "Adams", "Baker" and the stored
        // name "Clark", "Clark" is appended at index 2 and 2 is kept in the property, so that the
        // next show or clear removes it.
        int i = name.isEmpty() ? -1 : c->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0 && !name.isEmpty()) {
            // Kept on screen so that saving the record does not quietly blank it.
            c->addItem(name);
            i = c->count() - 1;
            c->setProperty(kExtraEntry, i);
        }
        c->setCurrentIndex(i);
        break;
    }
    case Kind::Label:
        // Kept by column so that valueOf can return the label's value when the record is saved.
        info_.insert(f.column, value);
        static_cast<QLabel*>(f.control)->setText(value.toString());
        break;
    }
}

bool RecordEditorForm::loadRecord(qint64 id)
{
    // IDs of 0 or below are refused without asking about unsaved changes.
    if (id <= 0)
        return false;
    if (!core::mayDropChanges(*this))
        return false;
    // Until the whole record is on screen no save may write over it.
    stored_.version = -1;
    const std::optional<data::ContractRecord> record = data::readRecord(setup_.table, id);
    // A record that cannot be read leaves a cleared form and still returns true; false means only
    // a bad ID or changes the user kept.
    if (!record) {
        ClearForm();
        afterLoad(false);
        markUnchanged();
        return true;
    }
    stored_ = *record;
    stored_.version = -1;
    showIdentity();
    // The lists of this record's contract, none of them holding a choice of the record before.
    fillContractLists(record->contractID);
    for (const Field& f : fields_)
        show(f, record->values.value(f.column));
    lblEntered->setText(ui::auditText(record->enteredBy, record->enteredDate));
    lblEdited->setText(ui::auditText(record->editedBy, record->editedDate));
    // The version is restored only now that every field holds the record's value.
    stored_.version = record->version;
    afterLoad(true);
    markUnchanged();
    return true;
}

// --- unsaved changes -------------------------------------------------------------------------

QVariantList RecordEditorForm::controlValues() const
{
    // Used only for change detection: numbers are compared as text, and a lookup by its data even
    // when its text is empty, unlike valueOf.
    QVariantList values;
    values.reserve(fields_.size());
    for (const Field& f : fields_) {
        switch (f.kind) {
        case Kind::Number:
            // As typed: "2" and " 2 " both store 2, yet the user typed something.
            values << static_cast<QLineEdit*>(f.control)->text();
            break;
        case Kind::Lookup: {
            auto* c = static_cast<QComboBox*>(f.control);
            values << (c->currentIndex() < 0 ? QVariant() : c->currentData());
            break;
        }
        default:
            values << valueOf(f);
            break;
        }
    }
    return values;
}

void RecordEditorForm::markUnchanged() { shownAsStored_ = controlValues(); }

// A difference in any field, including a number retyped with spaces, counts as unsaved.
bool RecordEditorForm::hasUnsavedChanges() const { return controlValues() != shownAsStored_; }

QString RecordEditorForm::unsavedChangesName() const
{
    const QString noun = recordNoun(setup_.kind).toLower();
    // A new record reads "the new vehicle". A stored one reads "driver Smith, Ann" when knownAs
    // finds a name, or "driver 42" by ID when it does not.
    if (stored_.id <= 0)
        return QStringLiteral("the new %1").arg(noun);
    const QString known = knownAs();
    return known.isEmpty() ? QStringLiteral("%1 %2").arg(noun).arg(stored_.id) : noun + QLatin1Char(' ') + known;
}

QString RecordEditorForm::knownAs() const
{
    const QVariantMap& v = stored_.values;
    // Gives "of " and the formatted date, or an empty string when the column holds no valid date.
    const auto dated = [&v](const char* column) {
        const QDate date = db::toDate(v.value(QLatin1String(column)));
        return date.isValid() ? QStringLiteral("of ") + db::formatDate(date) : QString();
    };
    switch (setup_.kind) {
    case data::RecordKind::Vehicle: {
        const QString unit = db::toText(v.value(QStringLiteral("Unit"))).trimmed();
        // A blank unit gives an empty name, so the caller falls back to the ID.
        return unit.isEmpty() ? unit : QStringLiteral("Unit ") + unit;
    }
    case data::RecordKind::Driver: {
        QStringList name;
        for (const char* column : {"LastName", "FirstName"})
            if (const QString part = db::toText(v.value(QLatin1String(column))).trimmed(); !part.isEmpty())
                name << part;
        return name.join(QStringLiteral(", "));
    }
    case data::RecordKind::RegDoc:
        // By its type, as the contract's list of documents shows it.
        for (const Field& f : fields_)
            if (f.kind == Kind::Lookup && f.column == QLatin1String("TypeID")) {
                const auto* types = static_cast<const QComboBox*>(f.control);
                const int at = types->findData(v.value(f.column));
                return at < 0 ? QString() : types->itemText(at);
            }
        return QString();
    case data::RecordKind::Accident: return dated("AccidentDate");
    case data::RecordKind::Inspection: return dated("InspectionDate");
    case data::RecordKind::DrugTest: return dated("TestDate");
    case data::RecordKind::SafetyScore: return dated("ScoreDate");
    case data::RecordKind::Note: return dated("NoteDate");
    case data::RecordKind::Issue: return dated("IssueDate");
    default: return QString();
    }
}

// --- saving ----------------------------------------------------------------------------------

QWidget* RecordEditorForm::missingRequiredField() const
{
    // Returns the first empty required field in declaration order. Dates, checks, numbers and
    // labels are never reported, whatever their required flag.
    for (const Field& f : fields_) {
        if (!f.required)
            continue;
        // Blanks count as entered: the text is not trimmed.
        switch (f.kind) {
        case Kind::Text:
            if (static_cast<QLineEdit*>(f.control)->text().isEmpty())
                return f.control;
            break;
        case Kind::Memo:
            if (static_cast<QPlainTextEdit*>(f.control)->toPlainText().isEmpty())
                return f.control;
            break;
        case Kind::Lookup:
        case Kind::Name:
            if (static_cast<QComboBox*>(f.control)->currentIndex() < 0)
                return f.control;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

const RecordEditorForm::Field* RecordEditorForm::wordInNumberField() const
{
    for (const Field& f : fields_) {
        if (f.kind != Kind::Number)
            continue;
        const QString text = static_cast<QLineEdit*>(f.control)->text();
        // A blank or space-only number is allowed; only text that is not a number stops the save.
        if (!text.trimmed().isEmpty() && !modMain::IsNumberText(text))
            return &f;
    }
    return nullptr;
}

QVariant RecordEditorForm::valueOf(const Field& f) const
{
    switch (f.kind) {
    case Kind::Text:
        return static_cast<QLineEdit*>(f.control)->text();
    case Kind::Number:
        return modMain::SafeParseNumber(static_cast<QLineEdit*>(f.control)->text());
    case Kind::Memo:
        return static_cast<QPlainTextEdit*>(f.control)->toPlainText();
    case Kind::Date:
        return static_cast<DatePicker*>(f.control)->dateOrNull();
    case Kind::Check:
        return static_cast<QCheckBox*>(f.control)->isChecked();
    case Kind::Lookup: {
        // An entry whose name is empty counts as no choice.
        auto* c = static_cast<QComboBox*>(f.control);
        if (c->currentIndex() < 0 || c->currentText().isEmpty())
            return QVariant();
        return c->currentData();
    }
    case Kind::Name: {
        auto* c = static_cast<QComboBox*>(f.control);
        // A name list with no choice stores an empty string, not null.
        return c->currentIndex() < 0 ? QString("") : c->currentText();
    }
    case Kind::Label: {
        const QVariant value = info_.value(f.column);
        // An empty or null information value is stored as null.
        return value.isNull() || value.toString().isEmpty() ? QVariant() : value;
    }
    }
    return QVariant();
}

data::ContractRecord RecordEditorForm::shownRecord() const
{
    // Starts from stored_ so that the id, contract, version and audit pairs carry over. The values
    // are rebuilt from the declared fields alone, so columns no field names are not carried.
    data::ContractRecord record = stored_;
    record.values.clear();
    for (const Field& f : fields_) {
        const QVariant value = valueOf(f);
        record.values.insert(f.column, value);
        // Only lookups set a text column, so the cast holds; with no choice the text column gets
        // an empty string.
        if (!f.textColumn.isEmpty())
            record.values.insert(f.textColumn,
                                 value.isNull() ? QString("") : static_cast<QComboBox*>(f.control)->currentText());
    }
    return record;
}

db::SaveOutcome RecordEditorForm::store(data::ContractRecord& record)
{
    // The record is passed by reference, and after a Saved outcome save keeps it as stored_.
    return data::writeRecord(setup_.table, record, modMain::UserName, ferrow::clock().now());
}

void RecordEditorForm::btnSave_Click() { save(); }

bool RecordEditorForm::save()
{
    // The checks run in order: required fields, then checkBeforeSave, then numbers, then the
    // contract. Each failure returns false with nothing written.
    if (QWidget* missing = missingRequiredField()) {
        ferrow::msgBox(setup_.requiredMessage, ferrow::vbOKOnly, "Required Information");
        missing->setFocus();
        return false;
    }
    if (!checkBeforeSave())
        return false;
    // A word in a count or a weight would go in as 0 and read as a true figure later.
    if (const Field* word = wordInNumberField()) {
        // A caption of "Weight (lbs):" gives "Weight (lbs) must be a number."
        QString name = word->caption.trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        ferrow::msgBox(name + QStringLiteral(" must be a number."), ferrow::vbOKOnly, "Invalid Entry",
                       ferrow::vbExclamation);
        word->control->setFocus();
        return false;
    }
    // A record whose contract ID is 0, as after startNewRecord with a negative ID, cannot be
    // saved.
    if (stored_.contractID <= 0) {
        ferrow::msgBox("This record belongs to no service contract, so it cannot be saved. Open it from a "
                       "contract in Service Contract Entry/Edit.",
                       ferrow::vbOKOnly, "No Contract", ferrow::vbExclamation);
        return false;
    }

    data::ContractRecord record = shownRecord();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    try {
        // The wait cursor lasts only while the write is under way, including when it throws.
        ferrow::WaitCursor wait;
        outcome = store(record);
    } catch (const db::DbError& e) {
        // A database error leaves the form and stored_ as they were.
        core::reportDbError(e, "The record could not be saved; nothing was written.", core::BusyWith::Record);
        return false;
    }
    if (outcome != db::SaveOutcome::Saved) {
        // Another copy changed or removed the row since it was shown: the typing stays on screen.
        ui::showNotSaved(outcome);
        return false;
    }
    // The record as stored, its audit pairs included.
    stored_ = record;
    showIdentity();
    lblEntered->setText(ui::auditText(record.enteredBy, record.enteredDate));
    lblEdited->setText(ui::auditText(record.editedBy, record.editedDate));
    markUnchanged();
    // Named as the question about unsaved changes names it: as its users know it.
    QString saved = unsavedChangesName();
    // Capitalises the first character, so "driver Smith, Ann" becomes "Driver Smith, Ann saved.";
    // the noun is never empty, so index 0 exists.
    saved[0] = saved.at(0).toUpper();
    core::showStatus(saved + QStringLiteral(" saved."));
    return true;
}

void RecordEditorForm::btnNew_Click()
{
    // Unsaved changes are asked about first. The form is then cleared, keeping the contract,
    // afterNew runs and focus goes to the first field that is not a label.
    if (!core::mayDropChanges(*this))
        return;
    ClearForm();
    afterNew();
    markUnchanged();
    for (const Field& f : fields_) {
        if (f.kind != Kind::Label) {
            f.control->setFocus();
            break;
        }
    }
}

void RecordEditorForm::btnExit_Click() { close(); }

// --- window ----------------------------------------------------------------------------------

void RecordEditorForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window is placed only on its first show; later shows keep wherever the user moved it.
    if (placed_)
        return;
    placed_ = true;
    forms::placeAt(this, QPoint(0, 0));
}

void RecordEditorForm::closeEvent(QCloseEvent* e)
{
    // Both the Exit button and the window's close box come here, and keeping unsaved changes
    // cancels the close.
    if (!core::mayDropChanges(*this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace records
