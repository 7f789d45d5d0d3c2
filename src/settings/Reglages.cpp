#include "settings/Reglages.h"

#include "common/Dossiers.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/PathMap.h"

namespace Reglages {

namespace {

Store g_store;
// A plain pointer: set before any reader runs, with no order of static construction to respect.
void (*g_chargeur)() = nullptr;

}  // namespace

const Store& Courants()
{
    if (g_chargeur)
        g_chargeur();
    return g_store;
}

Store& AEcrire()
{
    return g_store;
}

QString FichierSettings()
{
    if (DossierSettings.trimmed().isEmpty())
        return QString();
    const QString fichier =
        Lib_Public::CheckRep(DossierSettings) + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini");
    // Command texts of the network commands may hold device logins: whoever writes the file, it
    // stays readable by its owner only.
    IniFile::keepOwnerOnly(PathMap::toLocal(fichier));
    return fichier;
}

void SetChargeur(void (*chargeur)())
{
    g_chargeur = chargeur;
}

}  // namespace Reglages
