#include "core/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeySequence>
#include <QMdiArea>
#include <QPointer>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

namespace forms {

namespace {

QPointer<QMdiArea> theWorkArea;
QHash<QString, Factory>& factories()
{
    static QHash<QString, Factory> f;
    return f;
}
// Open forms by class name. A form leaves this list the moment its close is accepted, so a
// load right after a close creates a fresh instance even before the old one is deleted.
QHash<QString, QPointer<QWidget>>& openForms()
{
    static QHash<QString, QPointer<QWidget>> f;
    return f;
}

void forgetOnly(QWidget* form)
{
    auto& open = openForms();
    for (auto it = open.begin(); it != open.end();) {
        if (it.value().isNull() || it.value() == form)
            it = open.erase(it);
        else
            ++it;
    }
}

// The form agreed to close: it leaves the list of open forms, and whoever watches hears of it.
void forget(QWidget* form)
{
    forgetOnly(form);
    if (form)
        emit events().closed(form);
}

// The form's content inside its frame. A form larger than the main window's work area
// scrolls inside its frame, so every control, Save and Exit among them, can be reached on
// a small screen. Its size hint is the form's own, not the scroll area's capped one, so a
// frame that has room opens at the form's full size.
class FormScrollArea : public QScrollArea {
public:
    explicit FormScrollArea(QWidget* form)
    {
        setObjectName(QStringLiteral("formScrollArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(form);
    }

    QSize sizeHint() const override
    {
        QWidget* form = widget();
        if (!form)
            return QScrollArea::sizeHint();
        if (form->minimumSize() == form->maximumSize())
            return form->maximumSize();
        return form->sizeHint().expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize());
    }
};

// The frame of a form inside the main window. A close of the frame (its close box, the
// main window closing, unload) asks the form; a form that closes itself (its "Exit" button)
// takes its frame with it. Either way the form's close handling runs exactly once.
class FormWindow : public QMdiSubWindow {
public:
    explicit FormWindow(QWidget* form) : form_(form)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(new FormScrollArea(form));
        form->installEventFilter(this);
    }

    QWidget* form() const { return form_.data(); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        QWidget* form = form_.data();
        if (formAgreed_ || !form) {
            // The form has already run its close handling (it closed itself), and was forgotten.
            e->accept();
            forgetOnly(form);
            return;
        }
        // The frame's own close handling closes its widget, the scroll area, which never
        // refuses: the form is asked first.
        askingForm_ = true;
        const bool agreed = form->close();
        askingForm_ = false;
        if (!agreed) {
            e->ignore();
            return;
        }
        QMdiSubWindow::closeEvent(e);
        if (e->isAccepted())
            forget(form);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && watched) {
            switch (event->type()) {
            case QEvent::WindowTitleChange: setWindowTitle(form_->windowTitle()); break;
            case QEvent::WindowIconChange: setWindowIcon(form_->windowIcon()); break;
            default: break;
            }
        }
        if (watched == form_ && watched && event->type() == QEvent::Close && !askingForm_) {
            if (formAgreed_)
                return true; // the second ask of our own close: already agreed
            // The form closes itself: let it decide, then close the frame without asking again.
            static_cast<QObject*>(form_.data())->event(event);
            if (!event->isAccepted())
                return true;
            formAgreed_ = true;
            forget(form_);
            close();
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> form_;
    bool askingForm_ = false;
    bool formAgreed_ = false;
};

// A form shown on its own (no main window: single-form tests) leaves the list when its close
// is accepted.
class TopLevelWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            auto* form = static_cast<QWidget*>(watched);
            if (inside_)
                return false;
            inside_ = true;
            static_cast<QObject*>(form)->event(event);
            inside_ = false;
            if (event->isAccepted())
                forget(form);
            return true;
        }
        return false;
    }

private:
    bool inside_ = false;
};

} // namespace

Events& events()
{
    static Events* one = new Events;
    return *one;
}

QMdiArea* workArea() { return theWorkArea.data(); }

void setWorkArea(QMdiArea* area) { theWorkArea = area; }

void registerForm(const QString& className, Factory factory) { factories().insert(className, std::move(factory)); }

void unregisterForm(const QString& className) { factories().remove(className); }

bool isRegistered(const QString& className) { return factories().contains(className); }

QWidget* findByClass(const char* className)
{
    auto& open = openForms();
    const QString name = QString::fromLatin1(className);
    auto it = open.find(name);
    if (it == open.end())
        return nullptr;
    if (it.value().isNull()) {
        open.erase(it);
        return nullptr;
    }
    return it.value().data();
}

QWidget* show(QWidget* form, const char* className)
{
    const QString name = QString::fromLatin1(className);
    if (form->objectName().isEmpty())
        form->setObjectName(name);
    openForms().insert(name, form);
    if (QMdiArea* area = workArea()) {
        auto* frame = new FormWindow(form);
        frame->setWindowTitle(form->windowTitle());
        if (!form->windowIcon().isNull())
            frame->setWindowIcon(form->windowIcon());
        // A form that sets the property "closeBox" to false gets a frame without the close,
        // minimise and maximise buttons (it closes through its own buttons only).
        const QVariant closeBox = form->property("closeBox");
        if (closeBox.isValid() && !closeBox.toBool())
            frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        else if (form->minimumSize() == form->maximumSize())
            // A form of fixed size cannot be maximised.
            frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowCloseButtonHint);
        area->addSubWindow(frame);
        resizeFrame(form, frame->sizeHint());
        frame->move(0, 0);
        frame->show();
        // Tie the frame's life to the form's: a form deleted directly takes its frame along.
        QObject::connect(form, &QObject::destroyed, frame, &QObject::deleteLater);
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->installEventFilter(new TopLevelWatcher(form));
        form->show();
    }
    return form;
}

QWidget* loadByName(const QString& className) { return loadByName(className, {}); }

QWidget* loadByName(const QString& className, const QVariantMap& properties)
{
    const QByteArray latin = className.toLatin1();
    if (QWidget* open = findByClass(latin.constData()))
        return open;
    auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget* form = (*it)();
    if (!form)
        return nullptr;
    for (auto p = properties.constBegin(); p != properties.constEnd(); ++p)
        form->setProperty(p.key().toLatin1().constData(), p.value());
    // A factory that loads its form has shown it already; one that only creates it has not.
    if (findByClass(latin.constData()) != form)
        show(form, latin.constData());
    return form;
}

void unloadByClass(const char* className)
{
    QWidget* form = findByClass(className);
    if (!form)
        return;
    if (QMdiSubWindow* frame = frameOf(form))
        frame->close();
    else
        form->close();
}

QMdiSubWindow* frameOf(QWidget* form)
{
    if (!form)
        return nullptr;
    // The form sits in its scroll area's viewport, inside the frame.
    QWidget* viewport = form->parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area && area->widget() == form)
        return qobject_cast<QMdiSubWindow*>(area->parentWidget());
    return nullptr;
}

QWidget* formIn(QMdiSubWindow* frame)
{
    if (auto* window = dynamic_cast<FormWindow*>(frame))
        return window->form();
    return frame ? frame->widget() : nullptr;
}

static QSize roomFor(QMdiSubWindow* frame)
{
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return {};
    // The area's own rectangle is kept up to date while the main window is still hidden
    // (its viewport's is not).
    if (QWidget* main = area->window(); main && !main->isVisible() && main->layout())
        main->layout()->activate();
    return area->contentsRect().size();
}

void resizeFrame(QWidget* form, const QSize& size)
{
    QMdiSubWindow* frame = frameOf(form);
    if (!frame)
        return;
    // Never smaller than the form's controls need, never larger than the work area: a form
    // that does not fit scrolls inside its frame.
    const QSize decoration = frame->sizeHint() - frame->widget()->sizeHint();
    QSize want = size.expandedTo(form->minimumSizeHint() + decoration);
    if (form->minimumSize() == form->maximumSize())
        want = form->size() + decoration;
    const QSize room = roomFor(frame);
    if (room.isValid() && !room.isEmpty()) {
        QSize fitted = want.boundedTo(room);
        // A scroll bar in one direction takes room from the other.
        const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame);
        if (fitted.height() < want.height())
            fitted.setWidth(qMin(room.width(), want.width() + bar));
        if (fitted.width() < want.width())
            fitted.setHeight(qMin(room.height(), want.height() + bar));
        want = fitted;
    }
    frame->resize(want);
}

void placeAt(QWidget* form, const QPoint& pos)
{
    if (QMdiSubWindow* frame = frameOf(form))
        frame->move(pos);
    else if (form)
        form->move(pos);
}

void setDefaultButton(QWidget* form, QAbstractButton* button)
{
    auto press = [form, button] {
        // Enter on a focused button presses that button, elsewhere the default one.
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused && form->isAncestorOf(focused) && focused->isEnabled())
            focused->click();
        else if (button->isEnabled() && button->isVisible())
            button->click();
    };
    for (QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* s = new QShortcut(key, form);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(s, &QShortcut::activated, button, press);
    }
    // Shortcuts only fire while the window manager has made the window active; a text box
    // that receives the key itself (no window manager, embedded displays) reports Return
    // here instead. A key taken by the shortcut never reaches the box, so this never
    // presses the button twice.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::returnPressed, button, press);
}

void setCancelButton(QWidget* form, QAbstractButton* button)
{
    auto* s = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(s, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
}

bool closeAll()
{
    const auto open = openForms().values();
    bool all = true;
    for (const QPointer<QWidget>& form : open) {
        if (form.isNull())
            continue;
        if (QMdiSubWindow* frame = frameOf(form))
            all = frame->close() && all;
        else
            all = form->close() && all;
    }
    return all;
}

} // namespace forms
