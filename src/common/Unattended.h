#pragma once

#include <QString>
#include <cstdio>

// Both programs run their command lines without a person: where no display is set they
// choose the offscreen platform themselves, and then nobody can answer a question.

// True when nobody can answer: the program runs without a display.
bool batchUnattended();
// Called by main() before the application object exists: a program started with arguments
// where no display is set (neither DISPLAY nor WAYLAND_DISPLAY) and no platform is chosen
// (neither -platform nor QT_QPA_PLATFORM) runs on the offscreen platform, unattended.
void chooseOffscreenWithoutDisplay(int argc, char *argv[]);
// With a command line, standard error carries the run's own lines: the notices the offscreen
// platform gives on every window (size hints, the runtime folder) are left out.
void quietenPlatformNotices(int argc);
// Writes one line of a command-line run, "program: text", to standard output or standard
// error at once.
void printRunLine(FILE *stream, const QString &program, const QString &text);
