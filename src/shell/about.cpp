#include "about.h"

#include "shell/IFileInfo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

struct Node {
    const char *text;
    std::initializer_list<const char *> children;
};

void fill(QTreeWidget *tree, std::initializer_list<Node> nodes)
{
    for (const Node &node : nodes) {
        auto *top = new QTreeWidgetItem(tree, {QString::fromUtf8(node.text)});
        for (const char *child : node.children)
            new QTreeWidgetItem(top, {QString::fromUtf8(child)});
    }
}

QTreeWidget *newTree(QWidget *parent, const QString &name)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    return tree;
}

} // namespace

TfmAbout::TfmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About PL-SQL Editor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(560, 460);

    const TIFileInfo info(QCoreApplication::applicationFilePath());
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(QStringLiteral("TAVRELO"), this);
    picture->setStyleSheet(QStringLiteral("QLabel { background: #1d3b6e; color: white; font: bold 18pt; "
                                          "padding: 10px; }"));
    auto *maker = new QLabel(QStringLiteral("PL/SQL Editor  (Tavr_sql)\nVersion %1  (release %2, build %3)\n"
                                            "Voldar")
                                 .arg(info.aiVersion(), info.aiRelease(), info.aiBuild()),
                             this);
    maker->setObjectName(QStringLiteral("laMaker"));
    top->addWidget(picture);
    top->addWidget(maker, 1);

    pcPages = new QTabWidget(this);
    tvVersion = newTree(this, QStringLiteral("tvVersion"));
    tvInstalation = newTree(this, QStringLiteral("tvInstalation"));
    tvParameters = newTree(this, QStringLiteral("tvParameters"));
    tvParameters->setRootIsDecorated(false);
    pcPages->addTab(tvVersion, QStringLiteral("Version"));
    pcPages->addTab(tvInstalation, QStringLiteral("Instalation Hints"));
    pcPages->addTab(tvParameters, QStringLiteral("Start Parameters"));

    const QString current = QStringLiteral("ver %1").arg(info.aiVersion());
    auto *now = new QTreeWidgetItem(tvVersion, {current});
    new QTreeWidgetItem(now, {QStringLiteral("%1  Linux build of the workbench").arg(info.aiFileVersion())});

    fill(tvInstalation,
         {{"Tables",
           {"Tavr_util.TAVR_HIST   (history)", "Tavr_util.TAVR_PL  (project table)", "tavr_util.TAVR_PL_TPL  (templates)",
            "tavr_util.TAVR_EXS   (execute scripts)", "Tavr_util.PLAN_TABLE  (for EXPLAIN)",
            "Tavr_util.TAVR_INST  (instalation manager)", "Tavr_util.TAVRELOSYS  (system parameters)"}},
          {"Procedures/Functions", {"Tavr_util.GetMemoFiltExs"}},
          {"Rights", {"Acces to TAVR_UTIL tables, procedures,functions"}},
          {"Instalation", {"Instalation file TAVR_PL.SQL"}},
          {"Files", {"Monitor.ini (default parameters)", "Macro definitions (path and name is defined in MONITOR.INI)"}}});
    // The system parameter table's child.
    QTreeWidgetItem *tables = tvInstalation->topLevelItem(0);
    new QTreeWidgetItem(tables->child(tables->childCount() - 1), {QStringLiteral("oracleVersion  ")});

    fill(tvParameters,
         {{"Calling Syntax", {"TAVR_SQL Action Parameter1 Parameter2 Parameter3", "TAVR_SQL @FileName User Password Server"}},
          {"Version Controler ", {"VERSION  VersionFile"}},
          {"Refreshing Tables", {"REFRESH  RefreshFile"}},
          {"Execute Script",
           {"SCRIPT  ScriptFile", "#DECLARE  #IF  #IFNOT  #ENDIF", "#PL/SQL#  #ENABLE#  #DISABLE#"}},
          {"Checking for Invalid Objects and Compile Them (two time pass)", {"ERRORS"}},
          {"Show Tavrelo LOG", {"SHOWLOG"}},
          {"Large RolbackSegnent ON/OFF", {"LARGERB  ON|OFF"}},
          {"Restricted Session Enable/Disable", {"RESTRICTEDLOGIN  ENABLE|DISABLE"}},
          {"Grant rights", {"GRANT  Owner  Grantee"}},
          {"Check Previous Version", {"LASTVERSIONCHECK  ScriptNames"}},
          {"Import table(s)", {"IMPORT  Parameters"}},
          {"Compare table structures", {"COMPARE  StructureFile", "output: DF + organisation"}},
          {"Checking for sistem parameters", {"SISTEM", "output: SI + organisation, SH + organisation"}},
          {"Executing queries", {"IZVEDISQL  SqlFile", "output: QU + organisation"}},
          {"Checking tables", {"CHECK_TABLES"}},
          {"Define owner of the objects", {"OWNER owner"}}});
    tvParameters->expandAll();

    auto *btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btExit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcPages, 1);
    layout->addLayout(bottom);
}
