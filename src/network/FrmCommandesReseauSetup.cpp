/*
 * Edits one command of TabCM in a single modeless dialog. The commands window writes a slot number
 * into the caption of LabelNoCM, whose Change signal copies that record into the fields. Valider
 * copies the fields back and has the slot redrawn, then closes; Abandonner just closes, so the
 * table stays untouched until Valider. Both directions get their index through numero(), which
 * checks it. The settings file is not written here: the commands window saves the table when it
 * unloads.
 */
#include "network/FrmCommandesReseauSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"
#include "network/FrmCommandesReseau.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

// Cleared in closeEvent, not at the deletion, which comes later: a number button clicked in
// between gets a new dialog and not the one on its way out.
FrmCommandesReseauSetup* g_instance = nullptr;

constexpr int kLargeurTwips = 9090;
constexpr int kHauteurTwips = 3645;
constexpr int kMarge = 8;
constexpr int kEcartLignes = 3;

QLineEdit* zone(QWidget* parent, const QString& nom)
{
    auto* z = new QLineEdit(parent);
    z->setObjectName(nom);
    // Longer texts would be cut at the next start: refused here instead.
    z->setMaxLength(FrmCommandesReseauSetup::kLongueurMax);
    return z;
}

}  // namespace

// The owner counts only for the call that builds the dialog; later calls return the existing one
// and ignore their argument.
FrmCommandesReseauSetup* FrmCommandesReseauSetup::instance(QWidget* proprietaire)
{
    if (!g_instance) {
        g_instance = new FrmCommandesReseauSetup(proprietaire);
        g_instance->Form_Load();
    }
    return g_instance;
}

bool FrmCommandesReseauSetup::Charge()
{
    return g_instance != nullptr;
}

FrmCommandesReseauSetup::FrmCommandesReseauSetup(QWidget* proprietaire)
    : QDialog(proprietaire,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("FrmCommandesReseauSetup"));
    setWindowTitle(QStringLiteral("Paramétrage"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grille = new QGridLayout(this);
    CheckActif = new QCheckBox(QStringLiteral("Actif"), this);
    CheckActif->setObjectName(QStringLiteral("CheckActif"));
    grille->addWidget(CheckActif, 0, 0, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Libellé affiché"), this), 1, 0);
    TexteCM[0] = zone(this, QStringLiteral("TexteCM_0"));
    grille->addWidget(TexteCM[0], 1, 1, 1, 4);
    grille->addWidget(new QLabel(QStringLiteral("Paramètres envoyés"), this), 2, 0);
    TexteCM[1] = zone(this, QStringLiteral("TexteCM_1"));
    grille->addWidget(TexteCM[1], 2, 1, 1, 4);
    grille->addWidget(new QLabel(QStringLiteral("Type d'envoi"), this), 3, 0);
    ComboCM = new QComboBox(this);
    ComboCM->setObjectName(QStringLiteral("ComboCM"));
    grille->addWidget(ComboCM, 3, 1);
    grille->addWidget(new QLabel(QStringLiteral("Couleur du texte"), this), 4, 0);
    // Index 0 is the colour at rest (CouleurOff), index 1 the one during the launch (CouleurOn);
    // loading and validating rely on this order.
    for (size_t c = 0; c < 2; ++c) {
        ColorPickerCM[c] = new ColorPicker(c == 0 ? 0xFF9E : 0x49FF, this);
        ColorPickerCM[c]->setObjectName(QStringLiteral("ColorPickerCM_%1").arg(c));
        grille->addWidget(ColorPickerCM[c], 4, 1 + static_cast<int>(c));
    }
    grille->addWidget(new QLabel(QStringLiteral("Adresses IP"), this), 5, 0);
    grille->addWidget(new QLabel(QStringLiteral("Ports"), this), 6, 0);
    for (size_t k = 0; k < 4; ++k) {
        TexteCMAdresseIP[k] = zone(this, QStringLiteral("TexteCMAdresseIP_%1").arg(k));
        grille->addWidget(TexteCMAdresseIP[k], 5, 1 + static_cast<int>(k));
        TexteCMNoPort[k] = zone(this, QStringLiteral("TexteCMNoPort_%1").arg(k));
        TexteCMNoPort[k]->setAlignment(Qt::AlignRight);
        grille->addWidget(TexteCMNoPort[k], 6, 1 + static_cast<int>(k));
    }
    CheckCMLink = new QCheckBox(QStringLiteral("Lier avec la cartouche suivante"), this);
    CheckCMLink->setObjectName(QStringLiteral("CheckCMLink"));
    grille->addWidget(CheckCMLink, 7, 0, 1, 3);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch();
    // The position is the Index that Command_Click receives: 1 is Valider, the one that writes to
    // the table.
    const std::array<QString, 2> legendes = {QStringLiteral("Abandonner"), QStringLiteral("Valider")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(legendes[static_cast<size_t>(i)], this);
        b->setObjectName(QStringLiteral("Command_%1").arg(i));
        // Push buttons in a QDialog are auto-default, so Enter in a text field would press one of
        // them; turned off, Enter neither validates nor abandons.
        b->setAutoDefault(false);
        boutons->addWidget(b);
        Command[static_cast<size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { Command_Click(i); });
    }
    grille->addLayout(boutons, 8, 0, 1, 5);
    // The four destinations share the width equally, at the design's size.
    for (int c = 1; c <= 4; ++c)
        grille->setColumnStretch(c, 1);
    // The design's fixed size: the rows are packed so that all of them fit in it.
    grille->setContentsMargins(kMarge, kMarge, kMarge, kMarge);
    grille->setVerticalSpacing(kEcartLignes);
    setFixedSize(Twips::toPixels(kLargeurTwips), Twips::toPixels(kHauteurTwips));
    // Holds the slot number and belongs to no layout. It is made and connected last, when all the
    // fields that LabelNoCM_Change fills exist.
    LabelNoCM = new StateLabel(this);
    LabelNoCM->setObjectName(QStringLiteral("LabelNoCM"));
    connect(LabelNoCM, &StateLabel::Change, this, &FrmCommandesReseauSetup::LabelNoCM_Change);
}

// Saves the position when the dialog is deleted without a close, for instance together with its
// owner; after closeEvent the pointer no longer matches and nothing is done twice.
FrmCommandesReseauSetup::~FrmCommandesReseauSetup()
{
    if (g_instance == this) {
        Form_Unload();
        g_instance = nullptr;
    }
}

void FrmCommandesReseauSetup::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmCommandesReseauSetup:Form_Load"));
    err.Pas(10, [&] { Lib_Public::PositionFeuille(this); });
    err.Pas(20, [&] { Lib_Look::LookFenetre(this); });
    err.Pas(30, [&] {
        // The item order is the stored format: index 0 (UDP) and 1 (TELNET) are the values of
        // TypeEnvoi, so an item put in front would change the meaning of saved commands.
        ComboCM->clear();
        ComboCM->addItem(QStringLiteral("UDP"));
        ComboCM->addItem(QStringLiteral("TELNET"));
        ComboCM->setCurrentIndex(0);
    });
}

void FrmCommandesReseauSetup::Form_Unload()
{
    GestionErreur err(QStringLiteral("FrmCommandesReseauSetup:Form_Unload"));
    err.Pas(10, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
}

void FrmCommandesReseauSetup::closeEvent(QCloseEvent* event)
{
    // Closing is an unload: nothing is copied; the position is saved now, not at the deletion.
    if (g_instance == this) {
        Form_Unload();
        g_instance = nullptr;
    }
    QDialog::closeEvent(event);
}

// The caption as a slot number, or -1 after signalling the error: "12" gives 12, "40" gives -1.
// Callers must test for the negative value before they index TabCM.
int FrmCommandesReseauSetup::numero()
{
    GestionErreur err(QStringLiteral("FrmCommandesReseauSetup:LabelNoCM_Change"));
    const std::optional<int16_t> n = Vb::CInt(Vb::Val(LabelNoCM->Caption()));
    if (!n || *n < 0 || *n > 39) {
        err.Signaler(9);
        return -1;
    }
    return *n;
}

void FrmCommandesReseauSetup::LabelNoCM_Change()
{
    GestionErreur err(QStringLiteral("FrmCommandesReseauSetup:LabelNoCM_Change"));
    // The empty caption is the first half of the commands window's change of slot; the number
    // follows at once, so this is no error.
    if (LabelNoCM->Caption().trimmed().isEmpty())
        return;
    const int n = numero();
    if (n < 0)
        return;
    const TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
    err.Pas(30, [&] {
        CheckActif->setChecked(cm.Actif);
        TexteCM[0]->setText(cm.Lib);
        TexteCM[1]->setText(cm.Message);
    });
    // The list has no entry for -1 or for values above 1, so they are shown as UDP; Valider then
    // stores 0 in their place.
    err.Pas(40, [&] { ComboCM->setCurrentIndex(cm.TypeEnvoi < 0 || cm.TypeEnvoi > 1 ? 0 : cm.TypeEnvoi); });
    err.Pas(50, [&] {
        ColorPickerCM[0]->setColor(cm.CouleurOff);
        ColorPickerCM[1]->setColor(cm.CouleurOn);
    });
    err.Pas(60, [&] { CheckCMLink->setChecked(cm.Linked); });
    err.Pas(70, [&] {
        for (size_t k = 0; k < 4; ++k) {
            TexteCMAdresseIP[k]->setText(cm.Destinations[k].IP);
            TexteCMNoPort[k]->setText(cm.Destinations[k].Port);
        }
    });
}

// Whatever the button, and even when the number is refused, the dialog ends by closing. Without a
// slot number Valider writes nothing.
void FrmCommandesReseauSetup::Command_Click(int Index)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseauSetup:Command_Click"));
    if (Index == 1 && !LabelNoCM->Caption().trimmed().isEmpty()) {
        const int n = numero();
        if (n >= 0) {
            err.Pas(20, [&] {
                // Changes the table in memory. A launch of this command already under way keeps
                // its own copy of the record, apart from the link, which it reads from the table
                // at its end.
                TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
                cm.Actif = CheckActif->isChecked();
                cm.Lib = TexteCM[0]->text();
                cm.Message = TexteCM[1]->text();
                cm.TypeEnvoi = static_cast<int16_t>(ComboCM->currentIndex());
                cm.CouleurOff = ColorPickerCM[0]->Color();
                cm.CouleurOn = ColorPickerCM[1]->Color();
                cm.Linked = CheckCMLink->isChecked();
                for (size_t k = 0; k < 4; ++k) {
                    cm.Destinations[k].IP = TexteCMAdresseIP[k]->text();
                    cm.Destinations[k].Port = TexteCMNoPort[k]->text();
                }
            });
            err.Pas(30, [&] {
                // instance() would load a window that is not loaded, and loading reads the table
                // from the file again, over the record just validated; hence the test first.
                if (PbBFrmCommandesReseauOuverte)
                    FrmCommandesReseau::instance()->AfficherCM(static_cast<int16_t>(n));
            });
        }
    }
    err.Pas(40, [&] { close(); });
}
