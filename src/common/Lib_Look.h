// Lib_Look: the program's one visual style (number 15). InitGeneralLook sets it up once at start-up
// (Fusion style, the style's palette and fonts); LookFenetre gives each window's controls the
// style's colours by kind of control, as the windows of the program expect when they load.
#pragma once

#include <cstdint>

#include <QString>

class QWidget;

// The active style: 0 until InitGeneralLook has run, 15 from then on.
extern int32_t PbIStyleLook;

namespace Lib_Look {

// Colours of style 15, Windows colour numbers (&H00BBGGRR).
constexpr int32_t kGrisFenetre = 0x00B6B6B6;       // window grey (182, 182, 182)
constexpr int32_t kJauneSaisie = 0x00B2EFFF;       // entry yellow (255, 239, 178)
constexpr int32_t kEnteteCadreClair = 0x00FEFCFC;  // frame header light (252, 252, 254)
constexpr int32_t kEnteteCadreFonce = 0x00505050;  // frame header dark and frame border (80, 80, 80)
constexpr int32_t kOngletDebut = 0x00E1E1E1;       // tab start (225, 225, 225)
constexpr int32_t kOngletActifDebut = 0x00F5DDC3;  // active tab start (195, 221, 245)
constexpr int32_t kOngletActifFin = 0x00F2BE77;    // active tab end and active tab (119, 190, 242)
// System colours recognised by LookFenetre.
constexpr int32_t kCouleurFondFenetre = static_cast<int32_t>(0x80000005);  // window background
constexpr int32_t kCouleurOmbreBouton = static_cast<int32_t>(0x80000010);  // button shadow

// The folder the original took its skin from (DossierApplication + "Settings/Skins/Styles" in suite
// mode, + "Trelvin/Settings/_Skins/Styles" alone), and the skin path of style 15.
QString DossierSkins();
QString CheminSkin();

// Applies style 15 to the whole program (whatever number is given) and sets PbIStyleLook to 15.
void InitGeneralLook(int32_t nStyle);

// Gives the window's controls the style's look, by kind of control. A control's kind is its Qt
// class (QGroupBox is a frame "MyFrame", QTabWidget "SftTabs", QCheckBox "CheckBox", QRadioButton
// "OptionButton", QLineEdit and text edits "TextBox", QListWidget and list views "ListBox", QComboBox
// "ComboBox", QLabel "Label", a checkable QToolButton "SftButton"), or the dynamic property
// "VbType" when a control sets it (a QLabel or QFrame showing a picture sets "PictureBox"). The
// designed back colour is the dynamic property "BackColor" (a Windows colour number) when set.
// The window itself is not changed. Applying it twice gives the same result.
void LookFenetre(QWidget* fenetre);

// LookFenetre for a window loaded hidden: the look waits for the window's first show. A window
// already shown gets it at once.
void LookFenetreAuPremierAffichage(QWidget* fenetre);

// The kind of a control as LookFenetre sees it ("" for the kinds it leaves alone).
QString TypeControle(const QWidget* controle);

}  // namespace Lib_Look
