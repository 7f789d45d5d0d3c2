// The text of a bank's cart (or a playlist's slot) as the program writes it, for the tests that
// write a station's files before the program reads them.
#pragma once

#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// The lines of cart number `numero` (0 for A1): the file, title and artist of a sound of `duree`
// milliseconds, then, with `boutons`, its toggles off.
inline QString texteCart(int numero,
                         const QString& son,
                         const QString& titre,
                         const QString& artiste,
                         bool boutons,
                         int duree = 60000)
{
    const QString n = QStringLiteral("%1:").arg(numero, 2, 10, QChar(u'0'));
    QStringList lignes = {
        n + QStringLiteral("File.Sound=") + son,          n + QStringLiteral("SongLib=") + titre,
        n + QStringLiteral("ArtistLib=") + artiste,       n + QStringLiteral("SoundDuration=%1").arg(duree),
        n + QStringLiteral("PlayDuration=%1").arg(duree), n + QStringLiteral("Fin=1")};
    if (boutons)
        for (const char* cle : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
            lignes << n + QLatin1String(cle) + QStringLiteral("=0");
    return lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
