#include "WindowRegistry.h"

#include <QHash>

namespace windowregistry {
namespace {

QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> all;
    return all;
}

} // namespace

void registerWindow(const QString &className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

void unregisterWindow(const QString &className)
{
    factories().remove(className);
}

bool isRegistered(const QString &className)
{
    return factories().contains(className);
}

QStringList registeredWindows()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}

QWidget *create(const QString &className, TfmMain *main)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    return (*it)(main);
}

} // namespace windowregistry
