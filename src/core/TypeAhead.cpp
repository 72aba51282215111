// The incremental search of every searchable combo box: one key filter and one search state
// for the whole program, so typing into another list always starts a new search.
#include "core/modMain.h"

#include "controls/Services.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>

namespace modMain {

namespace {

struct TypeAheadState {
    qint64 lastKeyMs = 0;          // monotonic: a pause across midnight or a clock change counts right
    QString searchText;
    QPointer<QComboBox> lastCombo; // null after the last one closed, so a new combo never matches it
};

TypeAheadState& state()
{
    static TypeAheadState s;
    return s;
}

QComboBox* comboOf(QObject* o)
{
    // Keys typed while the list is dropped down arrive at its view, a child of the combo's popup.
    for (; o; o = o->parent())
        if (auto* c = qobject_cast<QComboBox*>(o))
            return c;
    return nullptr;
}

void watchList(QComboBox* combo);

class TypeAheadFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A combo box makes its drop-down list when it first shows it: only then is the list
        // there to be watched (made for every combo box as a window opens, the lists would
        // cost more than the rest of its boxes).
        if (event->type() == QEvent::ChildPolished) {
            if (auto* combo = qobject_cast<QComboBox*>(watched))
                watchList(combo);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Tab moves the focus and shortcuts belong to the window; neither is typed into the list.
        if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        QComboBox* combo = qobject_cast<QComboBox*>(watched);
        if (!combo) {
            // In the dropped-down list Enter and Esc keep choosing and closing it.
            if (!text.at(0).isPrint())
                return false;
            combo = comboOf(watched);
            if (!combo)
                return false;
        }
        ComboTypeAhead(combo, text);
        return true;
    }
};

TypeAheadFilter& filter()
{
    static TypeAheadFilter* f = new TypeAheadFilter;
    return *f;
}

void watchList(QComboBox* combo)
{
    if (QAbstractItemView* view = combo->view()) {
        view->removeEventFilter(&filter());
        view->installEventFilter(&filter());
    }
}

} // namespace

void ComboTypeAhead(QComboBox* combo, const QString& keyText)
{
    TypeAheadState& s = state();
    const qint64 elapsedMs = ferrow::clock().monotonicMs() - s.lastKeyMs;
    if (s.lastCombo.data() != combo || double(elapsedMs) >= KeyPressDelay * 1000.0) {
        s.searchText = keyText;
        s.lastCombo = combo;
    } else {
        s.searchText += keyText;
    }
    const int found = combo->findText(s.searchText, Qt::MatchStartsWith);
    if (found >= 0) {
        combo->setCurrentIndex(found);
        if (combo->view() && combo->view()->isVisible())
            combo->view()->setCurrentIndex(combo->model()->index(found, combo->modelColumn(), combo->rootModelIndex()));
        // As a choice with the mouse: the combo's own change handling runs.
        emit combo->activated(found);
        emit combo->textActivated(combo->itemText(found));
    }
    s.lastKeyMs = ferrow::clock().monotonicMs();
}

void ResetTypeAhead() { state() = TypeAheadState(); }

void InstallTypeAhead(QComboBox* combo)
{
    combo->removeEventFilter(&filter());
    combo->installEventFilter(&filter());
}

} // namespace modMain
