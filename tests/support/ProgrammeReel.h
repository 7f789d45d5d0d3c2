// What the tests that run the real program (build/bin/KX7_Trelvin) as a process share: a private
// home with the user's files written in it beforehand, the program's environment there, and the
// files it leaves.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

namespace ProgrammeReel {

// The program next to the test programs' build tree (build/bin); empty when it is not there.
QString chemin();

// The folder of the user's files under a home: "<home>/Documents/Trelvin/".
QString documents(const QString& home);

// The day's trace log under the user's files.
QString journalDuJour(const QString& documents);

// The day's trace log under the user's files as it stands (empty while there is none).
QByteArray lireJournal(const QString& documents);

// Writes a file whole, making its folder first (a failure to open it fails the test).
void ecrire(const QString& fichier, const QByteArray& contenu);

// A sine tone written by ffmpeg; false when ffmpeg failed.
bool ton(const QString& fichier, int hz, int secondes);

// The program's environment under a private home: its own home and settings folder, the user's
// files in the default place, the Qt platform given ("offscreen", "xcb") and the null audio backend.
QProcessEnvironment environnement(const QString& home, const QString& plateforme);

// True when the process shows a window whose caption matches the pattern on the test display
// (other tests may show windows on the same display).
bool montreFenetre(qint64 pid, const QString& legende);

// The windows the process shows on the test display with a caption the pattern matches.
QList<qulonglong> fenetresDe(qint64 pid, const QString& legende);

// Where a window of the test display lies on the screen (empty when it cannot be read).
QRect geometrie(qulonglong fenetre);

// The window of the process's cart wall on the test display (the largest of its caption); 0 when it
// shows none.
qulonglong murDe(qint64 pid);

// Waits, at most ms, for a message box of the process (a window whose caption the pattern matches,
// smaller than the program's windows) and answers it as a user does: the box given the focus, then
// Enter. False when no box came within the bound or the program ended first.
bool repondreBoite(QProcess& programme, const QString& legende, int ms = 60000);

// A left click at a point of the screen.
void cliquer(const QPoint& point);

// A drag with the left button from one point of the screen to another, in small moves.
void glisser(const QPoint& depart, const QPoint& arrivee);

// Waits, at most ms, for the end of the start-up of a program run on the test display: its splash
// window has gone and its wall is shown. False when the program ended first or the bound passed.
bool attendreFinDemarrage(QProcess& programme, int ms = 60000);

// Runs the program on the test display with that environment until the end of its start-up, then
// ends it by SIGTERM as a closed session does: a failure of the test at each step. A signal that
// came before the end of the start-up would abandon it and write nothing.
void lancerPuisTerminer(const QString& programme, const QProcessEnvironment& env);

}  // namespace ProgrammeReel
