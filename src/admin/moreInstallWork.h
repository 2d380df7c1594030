#pragma once

#include "common/Installations.h"

#include <QString>
#include <QStringList>

struct MainSettings;
class TOracleSession;

// The statements that create, change and drop the Oracle users of an installation. User names
// reach them only when they are Oracle user names (installations::isUserName); passwords go in
// double quotes and one holding a double quote is refused. A refused name or password gives no
// statement at all.
class TInstallDdl {
public:
    // A password that can stand in double quotes: not empty, no double quote.
    static bool validPassword(const QString &password);
    // A schema user of a new installation: CREATE USER, the roles CONNECT, ZDR and DBA, and
    // the system privileges the business system needs. Empty when refused.
    static QStringList createSchemaUser(const QString &user, const QString &password);
    // A new password of a schema user. Empty when refused.
    static QString alterPassword(const QString &user, const QString &password);
    // A business-system user of an installation, whose password is its name, and its CONNECT.
    // Empty when refused.
    static QStringList createBusinessUser(const QString &user);
    static QString dropUser(const QString &user);
    // The statement as the error message shows it: the quoted password replaced by asterisks.
    static QString masked(const QString &statement, const QString &password);
    // The rights block: run on the session of an installation's schema user with :vUporabnik
    // (that user) and :narediGrupe ("G" the group and its grants, "X" object grants to the
    // group, "U" the group to the installation's users). Every statement of it ignores errors.
    static QString rightsBlock();
};

// The frame of the multi-installation manager without its window: the main session, the
// installation session (connected to one installation's schema user for the length of one
// operation), the main form's current installation, and the work of the installations, users
// and rights pages. Messages go to the message dialog.
class TMoreUsersWork {
public:
    enum Schema { Tavn, Faktur };

    TMoreUsersWork(TOracleSession *main, TOracleSession *installation, MainSettings &settings);

    TOracleSession *mainSession() const { return main_; }
    TOracleSession *installationSession() const { return tmp_; }
    MainSettings &settings() const { return settings_; }

    // ---- Shared operations ---------------------------------------------------------
    // Runs a statement on the main session; on an error shows "NAPAKA: " + the statement
    // (its password masked) and returns false.
    bool runReported(const QString &sql, const QString &password = QString()) const;
    // Runs a statement on the main session, ignoring an error; false when it failed.
    bool runSilent(const QString &sql) const;
    // Logs the installation session on to the installation as its TAVN or FAKTUR user (the
    // row's user and password); after a TAVN logon the business system's log user is set.
    // A failure shows "Neuspešna prijava na instanco:" and returns false.
    bool logOn(const TInstallation &inst, Schema schema) const;
    bool logOn(const QString &instance, const QString &user, const QString &password) const;
    // Disconnects the installation session (nothing open is kept).
    void logOff() const;
    // Makes the row the main form's current installation and returns the owner whose invalid
    // objects are shown: its TAVN or its FAKTUR user.
    QString select(const TInstallation &inst, Schema schema) const;

    // ---- Page "Nastavitev instalacij" ----------------------------------------------
    // The values of a new row: the highest index + 1 and the highest instance name.
    TInstallation newInstallation() const;
    // After a new row was posted: its two schema users (each when user and password are set),
    // then the rights step "groups" on it.
    void createdInstallation(const TInstallation &inst) const;
    // After an edited row was posted: a new password for each user whose password changed.
    void editedInstallation(const TInstallation &inst, const QString &oldPassTavn, const QString &oldPassFaktur) const;
    // Deletes installation n: drops its users' Oracle users, then deletes the script rows of
    // "IZAS" + n, its user rows and its row in one transaction, rolled back with the message
    // when one fails. True when the rows were deleted.
    bool deleteInstallation(int userIndex) const;

    // ---- Page "Uporabniki" -----------------------------------------------------------
    // Before a user row is posted: false (with the message) when another row holds the name
    // already; otherwise the Oracle user is created when it does not exist, errors ignored.
    // rowid is the row's own (empty for a new row).
    bool userRowPosting(int userIndex, const QString &userName, const QString &rowid) const;
    // Before a user row is deleted: drops the Oracle user; throws the server's error.
    void userRowDeleting(const QString &userName) const;
    // Copies the users of the installation's ISEC_USERS that it does not list yet: each is
    // listed as "I" + index + name, renamed so in ISEC_USERS and created as an Oracle user. A
    // user that fails is undone alone and reported. Returns the number copied.
    int copyIsecUsers(const TInstallation &inst) const;
    // "Nastavi pravice": the groups and object grants, then the group to the users.
    void setRights(const TInstallation &inst) const;
    // Step "groups": on the TAVN user with "GX", on the FAKTUR user with "X". False when a
    // logon failed.
    bool rightsGroups(const TInstallation &inst) const;
    // Step "users": on the TAVN user with "U".
    bool rightsUsers(const TInstallation &inst) const;

private:
    void runRights(const QString &user, const QString &steps) const;
    void setCurrent(const TInstallation &inst) const;

    TOracleSession *main_;
    TOracleSession *tmp_;
    MainSettings &settings_;
};
