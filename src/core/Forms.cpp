#include "core/Forms.h"

#include "core/MDI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeySequence>
#include <QMdiArea>
#include <QPointer>
#include <QLineEdit>
#include <QShortcut>

namespace forms {

namespace {

QPointer<MDI> theMainWindow;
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

void forget(QWidget* form)
{
    auto& open = openForms();
    for (auto it = open.begin(); it != open.end();) {
        if (it.value().isNull() || it.value() == form)
            it = open.erase(it);
        else
            ++it;
    }
}

// The frame of a form inside the main window. A close of the frame (its close box, the
// main window closing, unload) asks the form; a form that closes itself (its "Exit" button)
// takes its frame with it. Either way the form's close handling runs exactly once.
class FormWindow : public QMdiSubWindow {
public:
    explicit FormWindow(QWidget* form)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
        form->installEventFilter(this);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        QWidget* form = widget();
        if (formAgreed_ || !form) {
            // The form has already run its close handling (it closed itself).
            e->accept();
            forget(form);
            return;
        }
        askingForm_ = true;
        QMdiSubWindow::closeEvent(e);
        askingForm_ = false;
        if (e->isAccepted())
            forget(form);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::Close && !askingForm_) {
            if (formAgreed_)
                return true; // the second ask of our own close: already agreed
            // The form closes itself: let it decide, then close the frame without asking again.
            static_cast<QObject*>(widget())->event(event);
            if (!event->isAccepted())
                return true;
            formAgreed_ = true;
            forget(widget());
            close();
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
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

MDI* mainWindow() { return theMainWindow.data(); }

void setMainWindow(MDI* mdi) { theMainWindow = mdi; }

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
    if (MDI* mdi = mainWindow()) {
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
        mdi->mdiArea()->addSubWindow(frame);
        frame->adjustSize();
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
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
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
