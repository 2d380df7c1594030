#pragma once

#include <QString>

// The stand-in server as one test binary sees it: its own database, cloned from the
// template for this run, and a service file whose net service aliases all lead there.
namespace standin {

// True when the binary runs with a stand-in server (ctest sets the environment).
bool available();

// Creates this binary's database and points PGSERVICEFILE at its service file.
void prepare();
// Drops this binary's database.
void release();

QString database();
QString serviceFile();
// The alias of the demo service, as the logon dialog lists it.
QString demoAlias();
// A libpq connection string of the administrator, to this binary's database.
QString adminConninfo();

} // namespace standin
