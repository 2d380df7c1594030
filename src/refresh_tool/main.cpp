#include "main.h"

TfmRFS *fmRFS = nullptr;

TfmRFS::TfmRFS(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("tavr_rfs"));
    resize(800, 600);
}
