#pragma once

#include "admin/SisParWork.h"
#include "shell/ToolWindow.h"

class IToolHost;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;
class TDBText;
class TDataSource;
class TOracleDataSet;

// "fmSistemskiParametri": the business system's parameters per partner. Page "Definicija"
// edits the definitions of partner SETUP; page "Vnos" enters one partner's values, checked
// against their definitions, and brings the partner up to date with the definitions. The main
// form opens a new one modally; closing only hides it.
class TfmSistemskiParametri : public TToolWindow {
    Q_OBJECT
public:
    explicit TfmSistemskiParametri(IToolHost *host, QWidget *parent = nullptr);
    ~TfmSistemskiParametri() override;

    TSisParWork work;
    TOracleDataSet *quSisPar;
    TDataSource *dsSisPar;
    QTabWidget *pcStrani;
    // Definicija
    TDBGrid *DBGrid1;
    QComboBox *cbTip;
    QLineEdit *edFilter;
    TDBNavigator *dbnSisPar;
    QPushButton *btOsvezi;
    // Vnos
    TDBGrid *DBGrid2;
    TDBEdit *dbeParVred1, *dbeParVred2, *dbeParVred3;
    TDBMemo *DBEParMemo;
    TDBText *dbtTip, *dbtNabor;
    QLineEdit *edVnosFilter, *edPartner;
    TDBNavigator *DBNVnos;
    QPushButton *btVnosOsvezi, *btNovPartner;

    // "&Osvezi" of the definitions (partner SETUP).
    void btOsveziClick();
    // "&Osvezi" of the values (the partner of the field).
    void btVnosOsveziClick();
    // The value fields that the current row's entry definition asks for.
    void DBGrid2CellClick();
    // Checks a value field on leaving it; true when it fits.
    bool checkField(TDBEdit *field);
    // Checks the visible value fields before a post; a refused one cancels the post.
    bool checkBeforePost();
    // "&Osveži parametre za partnerja".
    void btNovPartnerClick();

private:
    QWidget *buildDefinitionPage();
    QWidget *buildEntryPage();
    void openList(const QString &partner, const QString &filter);
    void showType();
    void typeChosen(int index);
    // A posted change is kept at once unless the session held other open work.
    void afterPost();

    IToolHost *host_;
    bool openBeforeEdit_ = false;
};
