// main() of every test program: GoogleTest inside a QApplication (offscreen unless the test runs on
// the Xvfb display), with message and input boxes answered by the box script instead of shown.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "common/Fonts.h"
#include "support/BoxScript.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    Fonts::installSubstitutions();
    testing::InitGoogleTest(&argc, argv);
    BoxScript::installDefault();
    return RUN_ALL_TESTS();
}
