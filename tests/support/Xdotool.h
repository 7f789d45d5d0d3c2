// xdotool run by a test on its display, made again when a window went during its run.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// What xdotool wrote on its output for these arguments; empty when it did not end within ms.
// A search walks every window of the display, and one a program destroys during the walk ends
// xdotool on an X error with what it had found lost: such a run of a command that only reads the
// display is made again, a few times at most. The environment, when given, is xdotool's (another
// display).
QByteArray xdotool(const QStringList& arguments,
                   int ms = 5000,
                   const QProcessEnvironment& environnement = QProcessEnvironment());
