// The tests' own LV2 plug-ins (tests/fixtures/lv2), built into the folder "lv2" of the test
// programs' build folder: LV2_PATH names it alone, so that the host sees no other plug-in. The
// plug-in that hangs has a folder of its own beside it, "lv2-bloque", for the tests of hangs, and
// so has the bundle of a dynamic manifest whose library ends the process that loads it,
// "lv2-dynamique".
#pragma once

#include <QCoreApplication>
#include <QDir>

inline QString DossierLv2Essai()
{
    QDir d(QCoreApplication::applicationDirPath());
    // The programs of a test folder with its own build file sit one level deeper.
    for (int i = 0; i < 3; ++i, d.cdUp())
        if (d.exists(QStringLiteral("lv2/kx7test.lv2")))
            return d.filePath(QStringLiteral("lv2"));
    return QString();
}

inline void UtiliserLv2Essai()
{
    qputenv("LV2_PATH", DossierLv2Essai().toLocal8Bit());
}

inline QString DossierLv2Bloque()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-bloque");
}

inline QString DossierLv2Dynamique()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-dynamique");
}

// The tests' own plug-ins and the one that hangs (which never comes back from its instantiation
// and appends its process id to the file named by KX7_ESSAI_BLOQUE first, when set).
inline void UtiliserLv2EssaiEtBloque()
{
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + DossierLv2Bloque()).toLocal8Bit());
}

// The stereo gains that crash or hang when applied at 44.1 kHz and the plug-in that aborts in its
// instantiation (tests/fixtures/lv2/kx7rendu.c).
inline QString DossierLv2Rendu()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-rendu");
}
