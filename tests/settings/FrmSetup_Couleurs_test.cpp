// The colour table: design defaults, stored values (decimal or "&H" literals), the reset of one
// frame and the row of the last cart played.
#include <QLabel>
#include <QPushButton>

#include "SetupFixture.h"

namespace {

// Packs a colour with red in the low byte, then green, then blue: rgb(158, 255, 0) is 158 + 256 *
// 255 = 65438, the number expected in the file below.
constexpr int32_t rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

}  // namespace

// There are 42 slots, each with a text and a background colour, hence 84 keys. A save writes them
// all, including those still at their default, under two-digit names from 00.
TEST_F(SetupTest, Colours_DefaultsWithoutSectionsAndAll84KeysSaved)
{
    FrmSetup* setup = charger();
    struct Case {
        int slot;
        int32_t texte, fond;
    };
    const Case cas[] = {
        {0, rgb(158, 255, 0), rgb(55, 55, 55)},      {1, rgb(255, 73, 0), rgb(255, 180, 0)},
        {5, rgb(0, 0, 0), rgb(255, 239, 178)},       {12, rgb(0, 0, 0), rgb(203, 229, 254)},
        {18, rgb(255, 73, 0), rgb(255, 0, 0)},       {23, rgb(255, 255, 0), rgb(103, 0, 1)},
        {24, rgb(158, 255, 0), rgb(128, 128, 0)},    {33, rgb(0, 0, 0), rgb(188, 212, 162)},
        {41, rgb(129, 163, 71), rgb(255, 239, 178)},
    };
    for (const Case& c : cas) {
        EXPECT_EQ(setup->ColorPickerTexte[c.slot]->Color(), c.texte) << c.slot;
        EXPECT_EQ(setup->ColorPickerFond[c.slot]->Color(), c.fond) << c.slot;
    }
    ASSERT_TRUE(setup->SaveSettings());
    // Without this the sections could be answered from the cache and not from what was really
    // written.
    IniFile::clearCache();
    EXPECT_EQ(IniFile::readSection(fichier(), QStringLiteral("Couleur_Texte")).size(), 42);
    EXPECT_EQ(IniFile::readSection(fichier(), QStringLiteral("Couleur_Fond")).size(), 42);
    EXPECT_EQ(cle(QStringLiteral("Couleur_Fond"), QStringLiteral("24")), QString::number(rgb(128, 128, 0)));
    EXPECT_EQ(cle(QStringLiteral("Couleur_Texte"), QStringLiteral("00")), QStringLiteral("65438"));
}

// "&HFF9E&" is 65438, so red 158 and green 255. 16711680 is 255 * 65536, pure blue. A text that is
// no number gives 0, which is black, whereas a missing key gives the default. Reading them does
// not set the modified mark.
TEST_F(SetupTest, Colours_StoredValuesAreNumbersInAnyForm)
{
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[Couleur_Fond]"),
                   QStringLiteral("01=255"), QStringLiteral("02=&HFF9E&"), QStringLiteral("03=vert"),
                   QStringLiteral("[Couleur_Texte]"), QStringLiteral("04=16711680")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->ColorPickerFond[1]->Color(), rgb(255, 0, 0));
    EXPECT_EQ(setup->ColorPickerFond[2]->Color(), rgb(158, 255, 0));
    EXPECT_EQ(setup->ColorPickerFond[3]->Color(), 0);
    EXPECT_EQ(setup->ColorPickerTexte[4]->Color(), rgb(0, 0, 255));
    EXPECT_EQ(setup->ColorPickerFond[4]->Color(), setup->ColorPickerFond[4]->DefaultColor());
    EXPECT_FALSE(PbBSetupModifie);
}

// Every slot first gets a colour that is not its default, so that a slot the reset misses, or one
// it should not touch, shows up.
TEST_F(SetupTest, ColourReset_NoChangesNothingAndYesRestoresOnlyItsFrame)
{
    FrmSetup* setup = charger();
    for (int i = 0; i < 42; ++i) {
        setup->ColorPickerTexte[i]->setColor(rgb(1, 2, 3));
        setup->ColorPickerFond[i]->setColor(rgb(4, 5, 6));
    }
    // The colours set above left the mark on. It is cleared so that the No can be seen to change
    // nothing.
    PbBSetupModifie = false;
    BoxScript boites;
    boites.answer(Vb::vbNo);
    setup->CommandRAZCouleurs[1]->click();
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Voulez-vous réinitialiser les couleurs par défaut ?"));
    EXPECT_EQ(boites.requests()[0].style, Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground);
    EXPECT_FALSE(PbBSetupModifie);
    EXPECT_EQ(setup->ColorPickerFond[5]->Color(), rgb(4, 5, 6));

    boites.answer(Vb::vbYes);
    setup->CommandRAZCouleurs[1]->click();
    EXPECT_TRUE(PbBSetupModifie);
    for (int i = 0; i < 42; ++i) {
        // Button 1 covers slots 5 to 15 and 38 to 41. The comparison works both ways: these must
        // be back at their default, and all the others must still differ from theirs.
        const bool donnees = (i >= 5 && i <= 15) || (i >= 38 && i <= 41);
        EXPECT_EQ(setup->ColorPickerTexte[i]->Color() == setup->ColorPickerTexte[i]->DefaultColor(), donnees)
            << i;
        EXPECT_EQ(setup->ColorPickerFond[i]->Color() == setup->ColorPickerFond[i]->DefaultColor(), donnees)
            << i;
    }
    // The reset of the carts' frame includes the hidden row of the last cart played.
    boites.answer(Vb::vbYes);
    setup->CommandRAZCouleurs[0]->click();
    EXPECT_EQ(setup->ColorPickerFond[24]->Color(), rgb(128, 128, 0));
    // Slot 19 lies outside the frames of both buttons and keeps its test colour.
    EXPECT_EQ(setup->ColorPickerFond[19]->Color(), rgb(4, 5, 6));
}

// The label and both pickers of slot 24 follow box 5 at once, in both directions, without a
// reload.
TEST_F(SetupTest, LastOnAirRow_ShownWithItsOption)
{
    FrmSetup* setup = charger();
    EXPECT_TRUE(setup->LabelCouleur[24]->isHidden());
    EXPECT_TRUE(setup->ColorPickerFond[24]->isHidden());
    setup->CheckColonnes[5]->setValue(1);
    EXPECT_FALSE(setup->LabelCouleur[24]->isHidden());
    EXPECT_FALSE(setup->ColorPickerTexte[24]->isHidden());
    setup->CheckColonnes[5]->setValue(0);
    EXPECT_TRUE(setup->ColorPickerTexte[24]->isHidden());
}
