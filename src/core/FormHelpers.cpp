#include "core/FormHelpers.h"

#include "db/Values.h"
#include "controls/DateBox.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "grid/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>

#include <memory>
#include <utility>

namespace ui {

QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

namespace {

// Tab moves on from a memo box as from every other box; Ctrl+Tab types a tab character.
class CtrlTabTypesTab : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\t"));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPlainTextEdit* memo(const char* name, QWidget* parent)
{
    auto* e = named(new QPlainTextEdit(parent), name);
    e->setTabChangesFocus(true);
    e->installEventFilter(new CtrlTabTypesTab(e));
    return e;
}

QComboBox* dropDown(const char* name, QWidget* parent)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(false);
    return c;
}

QComboBox* pickList(const char* name, int chars, QWidget* parent)
{
    QComboBox* c = dropDown(name, parent);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(chars);
    if (auto* view = qobject_cast<QListView*>(c->view()))
        view->setUniformItemSizes(true);
    modMain::InstallTypeAhead(c);
    return c;
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    return named(new QCheckBox(caption, parent), name);
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

ferrow::FormattedTextBox* formatted(const char* name, const QString& format, QWidget* parent)
{
    auto* b = named(new ferrow::FormattedTextBox(parent), name);
    b->setDisplayFormat(format);
    return b;
}

QLabel* plainLabel(const char* name, QWidget* parent)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit* hiddenBox(const char* name, QWidget* parent)
{
    QLineEdit* e = lineEdit(name, 0, parent);
    e->setVisible(false);
    return e;
}

QLabel* label(const char* name, const QString& caption, QWidget* parent)
{
    QLabel* l = plainLabel(name, parent);
    l->setText(caption);
    return l;
}

QLabel* dataLabel(const char* name, QWidget* parent, int minimumWidth)
{
    QLabel* l = plainLabel(name, parent);
    l->setMinimumWidth(minimumWidth);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setMinimumHeight(20);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QDateEdit* datePicker(const char* name, QWidget* parent, const char* format)
{
    // The shared date box, holding a date at all times: these pickers have no empty state.
    auto* d = named(new ferrow::DateBox(parent), name);
    d->setNullable(false);
    d->setDisplayFormat(QString::fromLatin1(format));
    d->setDate(ferrow::clock().today());
    return d;
}

QTimeEdit* timePicker(const char* name, QWidget* parent)
{
    auto* t = named(new ferrow::TimeBox(parent), name);
    t->setDisplayFormat("hh:mm AP");
    return t;
}

void addRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* field)
{
    grid->addWidget(new QLabel(caption, grid->parentWidget()), row, col);
    grid->addWidget(field, row, col + 1);
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

void tabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void chooseText(QComboBox* combo, const QString& value)
{
    if (value.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int i = combo->findText(value, Qt::MatchExactly);
    if (i < 0) {
        combo->addItem(value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

void selectText(QComboBox* combo, const QString& value)
{
    combo->setCurrentIndex(value.isEmpty() ? -1 : combo->findText(value, Qt::MatchExactly));
}

QString chosenText(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? combo->currentText() : QString("");
}

void connectPicker(QComboBox* picker, QObject* context, const std::function<void()>& load)
{
    // A user's choice of another entry signals a change, then the choice itself; only a choice
    // that changed nothing must load here. The mark of a change lasts until the choice has
    // been signalled: it is wiped once control is back in the event loop, and only after the
    // load, which may wait for the user in a message box meanwhile (a message box runs the
    // event loop, so a wipe scheduled before the load would run inside it, and the choice
    // that follows would load the record a second time).
    auto changed = std::make_shared<bool>(false);
    QObject::connect(picker, &QComboBox::currentIndexChanged, context, [changed, context, load] {
        *changed = true;
        struct WipeLater {
            std::shared_ptr<bool> mark;
            QObject* context;
            ~WipeLater() { QTimer::singleShot(0, context, [m = mark] { *m = false; }); }
        } wipe{changed, context};
        load();
    });
    QObject::connect(picker, &QComboBox::activated, context, [changed, load] {
        if (!std::exchange(*changed, false))
            load();
    });
}

namespace {

// The grid row that shows the record of that ID; -1 (no current row) for none.
int rowOfId(const ferrow::FlexGrid* grid, qint64 id)
{
    if (id != 0)
        for (int r = grid->fixedRows(); r < grid->rows(); ++r)
            if (grid->rowId(r) == id)
                return r;
    return -1;
}

} // namespace

void connectPicker(QComboBox* picker, QWidget* window, core::UnsavedChanges& changes,
                   const std::function<qint64()>& shownId, const std::function<void()>& load)
{
    connectPicker(picker, window, [picker, &changes, shownId, load] {
        if (mayLeaveForChoice(picker, changes, shownId()))
            load();
    });
}

void connectGridPicker(ferrow::FlexGrid* grid, QWidget* window, core::UnsavedChanges& changes,
                       const std::function<qint64()>& shownId, const std::function<void()>& load)
{
    QObject::connect(grid, &ferrow::FlexGrid::RowColChange, window, [grid, &changes, shownId, load] {
        const int row = grid->row();
        if (row < grid->fixedRows())
            return;
        const qint64 chosen = grid->rowId(row);
        const qint64 shown = shownId();
        if (chosen != 0 && chosen == shown)
            return;
        if (changes.hasUnsavedChanges()) {
            // Back on the record shown while the question is up (and again once the mouse
            // press that moved the grid is over, which selects the row it pressed).
            const auto putBack = [grid, shownId] {
                const QSignalBlocker block(grid);
                grid->setRow(rowOfId(grid, shownId()));
            };
            putBack();
            if (!core::mayDropChanges(changes)) {
                QTimer::singleShot(0, grid, putBack);
                return;
            }
            const QSignalBlocker block(grid);
            grid->setRow(rowOfId(grid, chosen));
        }
        load();
    });
}

bool mayLeaveForChoice(QComboBox* picker, core::UnsavedChanges& window, qint64 shownID)
{
    if (!window.hasUnsavedChanges())
        return true;
    const qint64 chosen = picker->currentIndex() < 0 ? 0 : modMain::LookupID(picker);
    const auto name = [picker](qint64 id) {
        const QSignalBlocker block(picker);
        if (id <= 0 || !modMain::SelectLookupID(picker, id))
            picker->setCurrentIndex(-1);
    };
    name(shownID);
    if (!core::mayDropChanges(window)) {
        name(shownID);
        return false;
    }
    name(chosen);
    return true;
}

bool maySave(perm::Name permission)
{
    try {
        return modMain::HasPermission(permission);
    } catch (const db::DbError&) {
        return true;
    }
}

void showNotSaved(db::SaveOutcome outcome)
{
    ferrow::msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(), ferrow::vbExclamation);
}

QString sentence(const QString& text)
{
    return text.isEmpty() ? text : text.front().toUpper() + text.mid(1);
}

QString auditText(const QString& by, const QDateTime& when) { return by + " - " + db::formatDateTime(when); }

} // namespace ui
