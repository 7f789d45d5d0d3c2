// What the tests that run the real program (build/bin/KX7_Trelvin) as a process share: a private
// home with the user's files written in it beforehand, the program's environment there, and the
// files it leaves.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace ProgrammeReel {

// The program next to the test programs' build tree (build/bin); empty when it is not there.
QString chemin();

// The folder of the user's files under a home: "<home>/Documents/Trelvin/".
QString documents(const QString& home);

// The day's trace log under the user's files.
QString journalDuJour(const QString& documents);

// Writes a file whole, making its folder first (a failure to open it fails the test).
void ecrire(const QString& fichier, const QByteArray& contenu);

// A sine tone written by ffmpeg; false when ffmpeg failed.
bool ton(const QString& fichier, int hz, int secondes);

// The program's environment under a private home: its own home and settings folder, the user's
// files in the default place, the Qt platform given ("offscreen", "xcb") and the null audio backend.
QProcessEnvironment environnement(const QString& home, const QString& plateforme);

}  // namespace ProgrammeReel
