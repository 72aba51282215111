#pragma once
// One instance per form, shown inside the main window. A form is created on its first
// load, shown as an MDI child, and returned as it is on later loads; closing destroys it,
// so the next load runs its load handler anew.
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class MDI;

namespace forms {

// The main window (null before start-up has created it, e.g. in tests of a single form).
MDI* mainWindow();
void setMainWindow(MDI* mdi);

// The open instance of T, or null.
template <class T> T* find();
// Loads T: returns the open instance unchanged, or creates T, shows it inside the main window
// (or as a top-level window when there is none) and returns it.
template <class T> T* load();
// Closes the open instance of T, if any (runs its close handling).
template <class T> void unload();

// Forms of the subsystems register a factory by class name so the main window's menus
// can load them without knowing every subsystem. loadByName returns null for a name that
// no subsystem registered.
using Factory = std::function<QWidget*()>;
void registerForm(const QString& className, Factory factory);
QWidget* loadByName(const QString& className);
bool isRegistered(const QString& className);
// Calls every subsystem's registration (once); see Register.cpp of each subsystem folder.
void registerAllForms();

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
