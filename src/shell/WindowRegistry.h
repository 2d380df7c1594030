#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TfmMain;

// The registry of window factories through which the main form reaches the tool windows of
// the other subsystems without knowing their classes. The program fills it at start-up
// (tests with what they need); a menu item or toolbar button whose window has no factory
// stays in its menu, disabled.
namespace windowregistry {

// Builds a new instance of a window; the main form shows it (exec() for a modal QDialog,
// show() otherwise) unless the factory returns nullptr.
using Factory = std::function<QWidget *(TfmMain *main)>;

// Registers the factory of a window class ("TfmWorkSheet"); a later call replaces it.
void registerWindow(const QString &className, Factory factory);
void unregisterWindow(const QString &className);
bool isRegistered(const QString &className);
QStringList registeredWindows();
// A new instance, or nullptr when the class has no factory.
QWidget *create(const QString &className, TfmMain *main);

} // namespace windowregistry

// What the main form asks of an open worksheet (objects named "WorkSheet..."): whether it
// holds an open transaction on the given logon database.
class IWorkSheetTransaction {
public:
    virtual ~IWorkSheetTransaction() = default;
    virtual bool jeVTransakciji(const QString &database) = 0;
};

// What the project window asks of a PL/SQL editor ("TfmEditPL"): load a file, compile it
// unattended, and learn whether the compile failed and when the editor closes.
class IPlSqlEditor {
public:
    virtual ~IPlSqlEditor() = default;
    // Loads the file into the editor; false (and told) when it does not exist.
    virtual bool naloziFile(const QString &imeF) = 0;
    // Compile at once and close the editor when the compile leaves no errors.
    virtual void setAutoCompile(bool on) = 0;
    virtual void spCompileClick() = 0;
    // The last compile listed errors or had a block rejected.
    virtual bool compileFailed() const = 0;
    // Called once, when the editor closes.
    virtual void setOnClose(std::function<void()> onClose) = 0;
};
