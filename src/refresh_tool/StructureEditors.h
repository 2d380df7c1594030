#pragma once

#include "refresh_tool/RfsContext.h"
#include "refresh_tool/StructureDraft.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolButton;

// The common shape of the two structure editors: the page "Kreiranje strukture" with the file,
// the user, the table and the grid of its columns, and the page "Pregled strukturne datoteke"
// with the file's text; "Pripravi" writes the text, "Shrani" saves it and creates the table's
// empty DBF file in the data folder.
class TStructureEditor : public QDialog {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { colPR, colUPD, colKolona, colTip, colDol, colDec, colNull, colOdvKolona, colOdvTabela };

    QTabWidget *pcPages = nullptr;
    QWidget *tabNastavi = nullptr;
    QWidget *tabPregled = nullptr;
    QLineEdit *edStrFile = nullptr;
    QToolButton *spOpenFile = nullptr;
    QComboBox *cbUpor = nullptr;
    QComboBox *cbTabele = nullptr;
    QTableWidget *sgCol = nullptr;
    QPushButton *btPripravi = nullptr;
    QPushButton *btIzhod1 = nullptr;
    QPlainTextEdit *meStr = nullptr;
    QPushButton *btShrani = nullptr;
    QPushButton *btIzhod = nullptr;

    // The dialogs that choose a file: given the starting folder and proposed name (save) or the
    // folder (open), the chosen path or empty. They default to the file dialogs.
    std::function<QString(const QString &folder, const QString &name)> chooseSaveFile;
    std::function<QString(const QString &folder)> chooseOpenFile;
    // Told whether an opened file is a ".mst" (the main window's "Detail tabela").
    std::function<void(bool detail)> detailOpened;

    // The grid's rows as the user set them.
    QList<TStructureRow> rows() const;
    void setRows(const QList<TStructureRow> &rows);

protected:
    TStructureEditor(TRfsContext &ctx, bool detail, QWidget *parent);
    // Lays out the first page; the general editor puts its key and numbering panel in extra.
    void buildPages(QWidget *extra);
    // Fills the grid from the dictionary for the chosen table.
    virtual void FillColumnGrid() = 0;
    virtual void Pripravi() = 0;
    virtual void Shrani() = 0;
    virtual void loadFile(const TLoadedStructure &s) = 0;

    // Writes the file after the save dialog and creates the table's DBF file; false when
    // cancelled (nothing is then created).
    bool saveWithDbf(const QString &tableDbf, const QList<tipDBFStruktura> &fields);
    void showReview(const QStringList &lines);
    QString chosenTable() const;
    // A user is chosen and the table is one of the user's; otherwise told, and false.
    bool tableChosen() const;
    // Lists the chosen user's tables when another user's are listed.
    void listTables();

    TRfsContext &ctx_;
    QString chosenUser_;
    QString listedUser_;

private:
    void spOpenFileClick();
    void gridClicked(int row, int column);
    const bool detail_;
};

// "Nastavi strukturo prenosa": the ".str" file of a general table, with its key and numbering.
class TfmNastavi : public TStructureEditor {
    Q_OBJECT
public:
    explicit TfmNastavi(TRfsContext &ctx, QWidget *parent = nullptr);

    QPlainTextEdit *meKljuc = nullptr;
    QComboBox *cbAuto = nullptr;
    QLabel *laSekvenca = nullptr;
    QPlainTextEdit *meAuto = nullptr;

protected:
    void FillColumnGrid() override;
    void Pripravi() override;
    void Shrani() override;
    void loadFile(const TLoadedStructure &s) override;

private:
    void showNumbering();
    void cbAutoExit();
    QStringList masters_;
    QList<tipDBFStruktura> fields_;
};

// "Nastavi strukturo prenosa za Master/Detail": the ".mst" file of a detail table.
class TfmNastMast : public TStructureEditor {
    Q_OBJECT
public:
    explicit TfmNastMast(TRfsContext &ctx, QWidget *parent = nullptr);

protected:
    void FillColumnGrid() override;
    void Pripravi() override;
    void Shrani() override;
    void loadFile(const TLoadedStructure &s) override;

private:
    QList<tipDBFStruktura> fields_;
};

// A master's DBF field that the master DBF file lacks is told:
// "MASTER/DETAIL    polje " + name + " NE OBSTAJA!". False then.
bool CheckMasterField(const QStringList &dbfFields, const QString &field);
