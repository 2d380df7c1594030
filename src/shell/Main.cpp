#include "Main.h"

TfmMain *fmMain = nullptr;

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tavr_sql"));
    resize(1024, 700);
}
