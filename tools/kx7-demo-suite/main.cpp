// kx7-demo-suite FOLDER [--rapide] [--sans-sons] [--titres N]: makes a small radio suite in FOLDER,
// a new or empty folder (one that holds anything is refused, with a non-zero exit).
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "DemoSuite.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx7-demo-suite"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes a small radio suite (INI files, music database of one base and two stations, "
                       "sound files) in a folder, for trying suite mode."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("a new or empty folder (made when missing)"));
    const QCommandLineOption rapide(QStringLiteral("rapide"), QStringLiteral("a handful of titles only"));
    const QCommandLineOption sansSons(QStringLiteral("sans-sons"),
                                      QStringLiteral("no sound files (no ffmpeg)"));
    const QCommandLineOption titres(QStringLiteral("titres"),
                                    QStringLiteral("number of music titles (default 300)"),
                                    QStringLiteral("N"));
    parser.addOptions({rapide, sansSons, titres});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    DemoSuite::Options options = parser.isSet(rapide) ? DemoSuite::OptionsRapides() : DemoSuite::Options();
    if (parser.isSet(sansSons))
        options.sons = false;
    if (parser.isSet(titres)) {
        bool ok = false;
        const int n = parser.value(titres).toInt(&ok);
        if (!ok || n < 1 || n > 99999) {
            std::fprintf(stderr, "kx7-demo-suite: --titres wants a number from 1 to 99999\n");
            return 2;
        }
        options.nbTitresMusique = n;
    }
    DemoSuite::Suite suite;
    QString erreur;
    if (!DemoSuite::Creer(parser.positionalArguments().first(), options, &suite, &erreur)) {
        std::fprintf(stderr, "kx7-demo-suite: %s\n", qPrintable(erreur));
        return 1;
    }
    // The program runs from the suite's folder, where it reads its own pictures (the search tree's
    // icons, the cover of a title without a picture): they are put there from beside this tool, so
    // that a copy of the program is all the suite still needs.
    for (const char* image : {"KX7_Trelvin_Cartouche.bmp", "KX7_Trelvin_Icones_TV.bmp"}) {
        const QString source = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(image);
        if (!QFile::copy(source, suite.dossier + QLatin1String(image)))
            std::fprintf(stderr, "kx7-demo-suite: %s not copied into the suite (is it beside this tool?)\n",
                         image);
    }
    std::printf("Suite made in %s: %lld titles, %lld artists, stations 1 and 2.\n", qPrintable(suite.dossier),
                static_cast<long long>(suite.titres.size()), static_cast<long long>(suite.artistes.size()));
    return 0;
}
