#include "common/TraductionsQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace TraductionsQt {

bool installer()
{
    // "qt_fr" gathers the translations of every Qt module the program uses (qtbase among them).
    auto* traducteur = new QTranslator(QCoreApplication::instance());
    if (!traducteur->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traducteur;
        return false;
    }
    return QCoreApplication::installTranslator(traducteur);
}

}  // namespace TraductionsQt
