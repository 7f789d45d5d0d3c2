// The editor window as its tests on the Xvfb display and the JACK fixture start it: settings in a
// folder of the test, playing on the test server's sound card, shown and focused on the display.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Systeme.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "support/Attente.h"

namespace editeur_x11 {

// The program's settings in `dossier`, the editor's output device the test server's sound card
// (chosen in the settings its options read at their set-up), and `lecteur`, a JACK client of that
// name, recording what reaches the card. `peripherique`, when given, receives the card's index.
inline ::testing::AssertionResult surCarteSon(const QTemporaryDir& dossier,
                                              jack_test::JackReader& lecteur,
                                              const char* nomLecteur,
                                              int* peripherique = nullptr)
{
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    if (!lecteur.open(nomLecteur, 2))
        return ::testing::AssertionFailure() << "the JACK fixture server is not reachable";
    const int carte = jack_test::carteSon();
    if (!jack_test::ecouterCarteSon(lecteur, carte))
        return ::testing::AssertionFailure() << "nothing reaches the sound card";
    Lib_Systeme::EcritureIni(dossier.filePath(QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini")),
                             QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"),
                             QString::number(carte));
    if (peripherique)
        *peripherique = carte;
    return ::testing::AssertionSuccess();
}

// The editor window at the top left of the display, exposed and holding the keyboard focus.
inline ::testing::AssertionResult montrer(Frm_Main_Editor* w)
{
    w->move(0, 0);
    w->show();
    if (!attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }))
        return ::testing::AssertionFailure() << "the editor window was never exposed";
    entree_x11::xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    return ::testing::AssertionSuccess();
}

}  // namespace editeur_x11
