#pragma once
// One instance per form, shown inside the main window. A form is created on its first
// load, shown as an MDI child, and returned as it is on later loads; closing destroys it,
// so the next load runs its load handler anew.
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QMdiArea;

namespace forms {

// The area forms are shown in: the main window's, which sets it when it is made (null before
// start-up has made it, e.g. in tests of a single form, where forms show on their own).
QMdiArea* workArea();
void setWorkArea(QMdiArea* area);

// The open instance of T, or null.
template <class T> T* find();
// Loads T: returns the open instance unchanged, or creates T, shows it inside the main window
// (or as a top-level window when there is none) and returns it.
template <class T> T* load();
// Closes the open instance of T, if any (runs its close handling).
template <class T> void unload();

// Forms of the subsystems register a factory by class name (each subsystem's Register.cpp,
// called by app::registerForms) so the main window's menus can load them without knowing
// every subsystem. loadByName returns null for a name that
// no subsystem registered.
// The factory either creates the form (`[] { return new frmX; }`) or loads it
// (`[] { return forms::load<frmX>(); }`); loadByName shows a new form either way.
using Factory = std::function<QWidget*()>;
void registerForm(const QString& className, Factory factory);
void unregisterForm(const QString& className);
QWidget* loadByName(const QString& className);
// As loadByName; a form created by this call gets the given Qt properties right after it is
// made (before the user can act on it). An open form is returned unchanged. The menu passes
// "viewOnly" (bool) this way.
QWidget* loadByName(const QString& className, const QVariantMap& properties);
bool isRegistered(const QString& className);

// A form that sets the Qt property "closeBox" to false before it is shown gets a frame without
// close, minimise and maximise buttons.
// The frame of a loaded form inside the main window (null when shown on its own).
QMdiSubWindow* frameOf(QWidget* form);
// The form a frame of the main window shows (frames hold the form in a scroll area).
QWidget* formIn(QMdiSubWindow* frame);
// Resizes a loaded form's frame to `size`, at least as large as the form's controls need
// and no larger than the main window's work area (the form then scrolls inside its frame).
// Every frame opens this way at its form's size hint.
void resizeFrame(QWidget* form, const QSize& size);
// Moves a loaded form's window to pos within the main window's client area.
void placeAt(QWidget* form, const QPoint& pos);
// Enter presses `button` anywhere in form (a QWidget has no default button of its own).
void setDefaultButton(QWidget* form, QAbstractButton* button);
// Esc presses `button` anywhere in form.
void setCancelButton(QWidget* form, QAbstractButton* button);
// Closes every open form, each running its own close handling (tests). False when one refused.
bool closeAll();

// Says when a form has closed: its close handling ran and agreed, whoever closed it (its Exit,
// its close box, the main window). A window that redraws when another closes watches it and
// picks the windows it cares about by the interface they offer (the calendar navigator, the
// calendar event editor; the contract workspace, the record editors).
class Events : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void closed(QWidget* form);
};
Events& events();

// --- implementation ----------------------------------------------------------------------
QWidget* findByClass(const char* className);
QWidget* show(QWidget* form, const char* className);
void unloadByClass(const char* className);

template <class T> T* find()
{
    return static_cast<T*>(findByClass(T::staticMetaObject.className()));
}

template <class T> T* load()
{
    if (T* open = find<T>())
        return open;
    T* form = new T();
    show(form, T::staticMetaObject.className());
    return form;
}

template <class T> void unload() { unloadByClass(T::staticMetaObject.className()); }

} // namespace forms
