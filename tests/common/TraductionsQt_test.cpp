// Qt's own dialogs speak French once the program has installed Qt's translations.
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/TraductionsQt.h"

TEST(TraductionsQt, TheFileAndColourDialogsAndTheStandardButtonsAreInFrench)
{
    // Comes before the dialogs are built, so that they look up their texts with the translations
    // in place.
    ASSERT_TRUE(TraductionsQt::installer());

    QColorDialog couleur;
    EXPECT_EQ(couleur.windowTitle(), QStringLiteral("Sélectionner une couleur"));

    QFileDialog dossier;
    // Qt's own widget dialog is needed here: a native one has no lookInLabel child to find.
    dossier.setOption(QFileDialog::DontUseNativeDialog);
    dossier.setFileMode(QFileDialog::Directory);
    const auto* regarder = dossier.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(regarder, nullptr);
    EXPECT_NE(regarder->text(), QStringLiteral("Look in:"));
    EXPECT_FALSE(regarder->text().isEmpty());

    QDialogButtonBox boutons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The ampersand that marks a keyboard shortcut is removed before comparing, so "&Annuler"
    // passes too.
    EXPECT_EQ(boutons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Annuler"));
}
