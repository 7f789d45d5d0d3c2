// main() of every test program: GoogleTest inside a QApplication (offscreen unless the test runs on
// the Xvfb display), with message and input boxes answered by the box script instead of shown.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "carts/Frm_Main.h"
#include "common/Fonts.h"
#include "support/BoxScript.h"
#include "support/RapportBlocage.h"

int main(int argc, char** argv)
{
    rapport_blocage::surveiller();
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    Fonts::installSubstitutions();
    // As the program does at its start.
    Frm_Main::InstallerHote();
    testing::InitGoogleTest(&argc, argv);
    BoxScript::installDefault();
    // The program's shutdown ends its process. Reached inside a test program it would end it with
    // status 0 and skip every test after it, so it fails the run unless the test counts it.
    Frm_Main::SetFinProcessus([] {
        ADD_FAILURE() << "the program's shutdown ended the test program";
        std::fflush(nullptr);
        std::_Exit(1);
    });
    return RUN_ALL_TESTS();
}
