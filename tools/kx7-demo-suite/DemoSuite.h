// A small, complete radio suite made from nothing, for trying suite mode and as the tests'
// fixture: the suite's INI files with every folder inside the given folder (a sound folder for
// every kind of title the program checks at its start), the catalogue marker that switches the
// program to suite mode, a music database of one base and two stations (artists, categories of
// several kinds, titles with cue points, station validity, additional keys, a few programmed
// events, the sibling cart machine's bank records), short sound files made with the ffmpeg
// command, the sibling cart machine's two INI files, and bank 0 of the cart wall with a few
// titles of the database on its carts, so that a first start shows a filled wall.
//
// It writes the database through the Btrieve client and the program's file definitions, so the
// files are what the program itself opens. It never touches a folder other than the one given,
// and refuses one that already holds anything.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

namespace DemoSuite {

struct Options {
    // Music titles (codes "00000001" ...); jingles, ads and the other kinds come on top.
    int32_t nbTitresMusique = 300;
    // Make real sound files (ffmpeg); without them the database still names them.
    bool sons = true;
    // Length of each generated tone, in seconds.
    double dureeSon = 3.0;
};

// A handful of titles, for tests that need a database quickly.
Options OptionsRapides();

// What was made, for the tests.
struct Suite {
    QString dossier;          // the folder given, ending with "/"
    QString dossierConfig;    // .../Config/
    QString dossierData;      // .../Data/ (the database files)
    QString dossierSons;      // .../Sons/ (one sub-folder per kind of title)
    QString dossierLocal;     // .../Local/
    QString dossierShared;    // .../Shared/
    QString dossierLog;       // .../Log/
    QString dossierSettings;  // .../Settings/
    QString dossierBanques;   // .../Local/KX7_Trelvin/Bank/ (the cart wall's bank files)
    QStringList titres;       // every title code, in insertion order
    QStringList artistes;     // every artist code
    int32_t dureeSonMs = 0;   // duration of the generated sound files
};

// Creates the suite in sDossier, made when missing. A folder that holds anything is refused
// untouched. False with a reason in *sErreur when the suite could not be made.
bool Creer(const QString& sDossier,
           const Options& options,
           Suite* suite = nullptr,
           QString* sErreur = nullptr);

// The database files a base opens at start-up, in opening order.
const QList<int16_t>& FichiersOuverts();

}  // namespace DemoSuite
