/*
 * Shows and saves the editor's options: where sound data is stored, the output device, the "save
 * as" folder and the look of the waveform view. One window exists at a time, held by gSetup.
 * Loading merges two sources, the sound layer's present state and the settings file, into the
 * controls and into ReglagesGraphiques, the record shared by the look methods. "Enregistrer" goes
 * the other way, from the controls to the layer and to the file. InitGeneral must run before
 * InitGeneralLook because it sets fichier_, the path that both read from.
 */
#include "editor/FrmEditorSetup.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "carts/MurCartouches.h"
#include "common/IniFile.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;
using soundeditor::WaveformSettings;

namespace {

// A QPointer turns null by itself if the window is destroyed by another route, so instance() then
// builds a new one instead of returning a dangling pointer.
QPointer<FrmEditorSetup> gSetup;

// Holds the storage mode as well as the look keys; the output device and the "save as" choice have
// sections of their own.
const QString kSection = QStringLiteral("WaveFormSettings");

// Bytes to kilobytes, rounded half to even.
QString Ko(double octets)
{
    // 2560 bytes are 2.5 and give "2"; 3584 bytes are 3.5 and give "4". This relies on the default
    // rounding mode of the floating-point unit.
    return QString::number(static_cast<int64_t>(std::nearbyint(octets / 1024.0)));
}

// The colour keys in picker order, their labels, their defaults and the field each one fills.
struct CleCouleur {
    const char* cle;
    const char* libelle;
    int32_t defaut;
    // A pointer to member, which lets a single loop read, show or write the eleven colours without
    // naming a field.
    int32_t WaveformSettings::*champ;
};
// The index ties several places together: entry i belongs to ColorPickers[i] and to row i of the
// "Couleurs" frame, and LireLook singles out entries 0, 9 and 10. Moving an entry means changing
// those tests too. The labels hold accents and are read with fromUtf8.
const CleCouleur kCouleurs[11] = {
    {"ColorWaveLine", "Spectre", 3184127, &WaveformSettings::ColorWaveLine},
    {"ColorWaveBackground", "Fond", 0, &WaveformSettings::ColorWaveBackground},
    {"ColorWavePositionLine", "Position en cours", 16777215, &WaveformSettings::ColorWavePositionLine},
    {"ColorWavePlaybackLine", "Tête de lecture", 65535, &WaveformSettings::ColorWavePlaybackLine},
    {"ColorRulersBackground", "Règles (Fond)", 3092271, &WaveformSettings::ColorRulersBackground},
    {"ColorRulersLines", "Règles (Lignes)", 8355711, &WaveformSettings::ColorRulersLines},
    {"ColorRulersText", "Règles (Texte)", 11726847, &WaveformSettings::ColorRulersText},
    {"ColorScrollbarsBackground", "ScrollBar (Fond)", 3092271, &WaveformSettings::ColorScrollbarsBackground},
    {"ColorScrollbarsThumb", "Poignée (ScrollBar)", 11726847, &WaveformSettings::ColorScrollbarsThumb},
    {"ColorVolumeLevelLine", "Lignes de niveau", 3092271, &WaveformSettings::ColorVolumeLevelLine},
    {"ColorTimeLine", "Lignes de temps", 3092271, &WaveformSettings::ColorTimeLine},
};

// The Boolean keys after the colours, with their defaults, fields and check boxes (by index in
// FrmEditorSetup's order: left, right, top, bottom, scroll top, scroll bottom).
struct CleBooleen {
    const char* cle;
    const char* defaut;
    // Flags are 16-bit and use -1 for true, the value AfficherLook compares with.
    int16_t WaveformSettings::*champ;
};
// LireLook and EcrireLook both walk this table, so a key added here is read and written alike.
// "3D", "bWavePlaybackLineVisible" and "bInvalidateAll" are flags too but are handled apart, at
// their own places in the key order.
const CleBooleen kAffichage[7] = {
    {"bUseHalfColorsForPeaks", "True", &WaveformSettings::bUseHalfColorsForPeaks},
    {"bRulerAmplitudeVisibleLeft", "True", &WaveformSettings::bRulerAmplitudeVisibleLeft},
    {"bRulerAmplitudeVisibleRight", "True", &WaveformSettings::bRulerAmplitudeVisibleRight},
    {"bRulerTimeVisibleTop", "True", &WaveformSettings::bRulerTimeVisibleTop},
    {"bRulerTimeVisibleBottom", "True", &WaveformSettings::bRulerTimeVisibleBottom},
    {"bScrollbarVisibleTop", "True", &WaveformSettings::bScrollbarVisibleTop},
    {"bScrollbarVisibleBottom", "False", &WaveformSettings::bScrollbarVisibleBottom},
};

// "True" / "False" (any case) or a number: 0 false, any other true. -1 true, 0 false.
std::optional<int16_t> LireBooleen(const QString& texte)
{
    // " true " gives -1, "2" gives -1 and "0" gives 0. A text that is neither word and that
    // Vb::CDbl cannot convert gives no value, which the caller tells apart from false.
    const QString t = texte.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return int16_t{-1};
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return int16_t{0};
    const auto v = Vb::CDbl(t);
    if (!v)
        return std::nullopt;
    return *v != 0.0 ? int16_t{-1} : int16_t{0};
}

// Any value other than 0 is written as "True", so what is saved comes back as -1 whatever the view
// had put in the field.
QString TexteBooleen(int16_t b)
{
    return b != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

// A zoom factor: "." or "," as the decimal point; only a finite number above 0 draws.
std::optional<float> LireZoom(const QString& texte)
{
    // "1,5" and "1.5" both give 1.5, so a zoom typed with either decimal sign can be read.
    QString t = texte.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto v = Vb::CDbl(t);
    // The upper limit matters because a double beyond the range of float has no defined
    // conversion; the test must stay ahead of the cast.
    if (!v || !std::isfinite(*v) || *v <= 0.0 || *v > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*v);
}

// Written with "." whatever the user's format, seven significant digits, no trailing zeros.
QString TexteZoom(float f)
{
    // QString::number ignores the user's locale. Seven digits also hide the noise of widening a
    // float: 0.1f gives "0.1".
    return QString::number(static_cast<double>(f), 'g', 7);
}

}  // namespace

// ---- Loading and unloading -----------------------------------------------------------------------

FrmEditorSetup* FrmEditorSetup::instance()
{
    if (gSetup.isNull()) {
        // gSetup is set before Form_Load runs, so code reached during loading that asks for the
        // window gets this one and does not start a second.
        gSetup = new FrmEditorSetup();
        gSetup->Form_Load();
    }
    return gSetup;
}

bool FrmEditorSetup::existe()
{
    // Asks without creating the window, unlike instance().
    return !gSetup.isNull();
}

void FrmEditorSetup::Decharger()
{
    if (gSetup.isNull())
        return;
    FrmEditorSetup* s = gSetup;
    // Cleared before anything else happens to the window: existe() is false at once, and a call to
    // instance() builds a fresh window even while the old one waits for its deletion.
    gSetup = nullptr;
    s->hide();
    // Deferred to the event loop because closeEvent calls this method while the window is still
    // running its own handler.
    s->deleteLater();
}

FrmEditorSetup::FrmEditorSetup() : DialogueEditeur(QStringLiteral("FrmEditorSetup"), QStringLiteral("Editeur: Options"))
{
    // Unlike the dialogs, a close box (which unloads the window).
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    auto* grille = new QVBoxLayout(this);
    SftTabsOptions = new QTabWidget(this);
    // The two tab builders create the controls as well as the pages, so they must run before the
    // connections below, which use OptionMemoryBuffer, OptionTempFile and CommandDossierSaveAs.
    SftTabsOptions->addTab(OngletGeneral(), QStringLiteral("Général"));
    SftTabsOptions->addTab(OngletLook(), QStringLiteral("Look"));
    grille->addWidget(SftTabsOptions);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch(1);
    CommandSave = new QPushButton(QStringLiteral("Enregistrer"), this);
    CommandOK = new QPushButton(QStringLiteral("Fermer"), this);
    CommandSave->setObjectName(QStringLiteral("CommandSave"));
    CommandOK->setObjectName(QStringLiteral("CommandOK"));
    for (QPushButton* b : {CommandSave, CommandOK}) {
        // Keeps Qt from choosing the button as the one that Enter presses in a dialog.
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    grille->addLayout(boutons);
    connect(CommandSave, &QPushButton::clicked, this, &FrmEditorSetup::CommandSave_Click);
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorSetup::CommandOK_Click);
    // The storage options listen to clicked, not toggled: InitGeneral can tick them from code
    // without running these handlers.
    connect(OptionMemoryBuffer, &QRadioButton::clicked, this, &FrmEditorSetup::OptionMemoryBuffer_Click);
    connect(OptionTempFile, &QRadioButton::clicked, this, &FrmEditorSetup::OptionTempFile_Click);
    connect(CommandDossierSaveAs, &QPushButton::clicked, this, &FrmEditorSetup::CommandDossierSaveAs_Click);
    // The window takes the size its layout asks for and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

FrmEditorSetup::~FrmEditorSetup() = default;

QWidget* FrmEditorSetup::OngletGeneral()
{
    auto* onglet = new QWidget(this);
    auto* grille = new QGridLayout(onglet);
    auto* stockage = new QGroupBox(QStringLiteral("Mode de stockage"), onglet);
    auto* g = new QGridLayout(stockage);
    OptionMemoryBuffer = new QRadioButton(QStringLiteral("Mémoire"), stockage);
    OptionTempFile = new QRadioButton(QStringLiteral("Fichier tampon"), stockage);
    // Two options ticked and unticked by the code alone: no exclusive group between them.
    OptionMemoryBuffer->setAutoExclusive(false);
    OptionTempFile->setAutoExclusive(false);
    // The starting choice, which stays in place when InitGeneral finds a stored mode it does not
    // accept.
    OptionMemoryBuffer->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(stockage);
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignRight);
        // Mind the indexes: 0 is the size of the temporary file and 1 that of the memory buffer,
        // the reverse of the storage modes, where 0 is memory and 1 the file.
        TexteTailleFichierTemporaire[static_cast<size_t>(i)] = t;
    }
    TexteDossierTemporaire = new QLineEdit(stockage);
    TexteDossierTemporaire->setReadOnly(true);
    TexteDossierTemporaire->setMinimumWidth(260);
    g->addWidget(OptionMemoryBuffer, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Taille de la mémoire"), stockage), 0, 1);
    g->addWidget(TexteTailleFichierTemporaire[1], 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Ko"), stockage), 0, 3);
    g->addWidget(OptionTempFile, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Dossier temporaire"), stockage), 1, 1);
    g->addWidget(TexteDossierTemporaire, 1, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Taille du fichier"), stockage), 2, 1);
    g->addWidget(TexteTailleFichierTemporaire[0], 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Ko"), stockage), 2, 3);
    auto* peripherique = new QGroupBox(QStringLiteral("Périphérique"), onglet);
    auto* gp = new QGridLayout(peripherique);
    ComboOutputDevices = new QComboBox(peripherique);
    gp->addWidget(ComboOutputDevices, 0, 0);
    auto* enregistrer = new QGroupBox(QStringLiteral("Enregister sous..."), onglet);
    auto* ge = new QGridLayout(enregistrer);
    OptionSaveAs[0] = new QRadioButton(QStringLiteral("Dossier d'origine"), enregistrer);
    OptionSaveAs[1] = new QRadioButton(QStringLiteral("Dossier spécifique"), enregistrer);
    // A button group is exclusive by default, so ticking one of these two unticks the other,
    // unlike the storage options above.
    auto* groupe = new QButtonGroup(this);
    groupe->addButton(OptionSaveAs[0]);
    groupe->addButton(OptionSaveAs[1]);
    TexteDossierSaveAs = new QLineEdit(enregistrer);
    // Read-only: the folder comes from the settings file or from the folder chooser, not from
    // typing.
    TexteDossierSaveAs->setReadOnly(true);
    CommandDossierSaveAs = new QPushButton(QStringLiteral("..."), enregistrer);
    CommandDossierSaveAs->setAutoDefault(false);
    ge->addWidget(OptionSaveAs[0], 0, 0);
    ge->addWidget(OptionSaveAs[1], 1, 0);
    ge->addWidget(TexteDossierSaveAs, 1, 1);
    ge->addWidget(CommandDossierSaveAs, 1, 2);
    grille->addWidget(stockage, 0, 0);
    grille->addWidget(peripherique, 1, 0);
    grille->addWidget(enregistrer, 2, 0);
    return onglet;
}

QWidget* FrmEditorSetup::OngletLook()
{
    auto* onglet = new QWidget(this);
    auto* grille = new QGridLayout(onglet);
    FramesLook[0] = new QGroupBox(QStringLiteral("Couleurs"), onglet);
    auto* gc = new QGridLayout(FramesLook[0]);
    for (int i = 0; i < 11; ++i) {
        // The picker keeps the table's default; LireLook asks it back through DefaultColor() when
        // the key is absent from the file.
        auto* picker = new ColorPicker(kCouleurs[i].defaut, FramesLook[0]);
        picker->setObjectName(QStringLiteral("ColorPicker%1").arg(i));
        ColorPickers[static_cast<size_t>(i)] = picker;
        gc->addWidget(picker, i, 0);
        gc->addWidget(new QLabel(QString::fromUtf8(kCouleurs[i].libelle), FramesLook[0]), i, 1);
    }
    FramesLook[1] = new QGroupBox(QStringLiteral("Apparence"), onglet);
    auto* ga = new QGridLayout(FramesLook[1]);
    CheckAppearance3d = new QCheckBox(QStringLiteral("3D"), FramesLook[1]);
    CheckAppearanceTransparent = new QCheckBox(QStringLiteral("Sélection transparente"), FramesLook[1]);
    // The third, grey state is needed for the stored value 2 of "Transparence".
    CheckAppearanceTransparent->setTristate(true);
    ComboResolution = new QComboBox(FramesLook[1]);
    ComboStereoMode = new QComboBox(FramesLook[1]);
    ComboPositionLineType = new QComboBox(FramesLook[1]);
    ComboPlaybackLineType = new QComboBox(FramesLook[1]);
    TextZoom = new QLineEdit(FramesLook[1]);
    TextZoom->setAlignment(Qt::AlignRight);
    ga->addWidget(CheckAppearance3d, 0, 0);
    ga->addWidget(CheckAppearanceTransparent, 0, 1);
    const std::pair<const char*, QWidget*> lignes[] = {{"Résolution", ComboResolution},
                                                       {"Zoom horizontal", TextZoom},
                                                       {"Visualisation de la stéréo", ComboStereoMode},
                                                       {"Position", ComboPositionLineType},
                                                       {"Tête de lecture", ComboPlaybackLineType}};
    int ligne = 1;
    for (const auto& [libelle, controle] : lignes) {
        ga->addWidget(new QLabel(QString::fromUtf8(libelle), FramesLook[1]), ligne, 0);
        ga->addWidget(controle, ligne, 1);
        ++ligne;
    }
    FramesLook[2] = new QGroupBox(QStringLiteral("Affichage"), onglet);
    auto* gf = new QVBoxLayout(FramesLook[2]);
    auto coche = [&](const char* texte) {
        auto* c = new QCheckBox(QString::fromUtf8(texte), FramesLook[2]);
        gf->addWidget(c);
        return c;
    };
    CheckRulerLeft = coche("Affichage de l'amplitude à gauche");
    CheckRulerRight = coche("Affichage de l'amplitude à droite");
    CheckRulerTop = coche("Affichage des durées en haut");
    CheckRulerBottom = coche("Affichage des durées en bas");
    CheckScrollbarTop = coche("Affichade la barre de scroll en haut");
    CheckScrollbarBottom = coche("Affichage de la barre de scroll en bas");
    CheckPlaybackLine = coche("Afficher la ligne de Playback");
    CheckUseHalfColor = coche("Afficher les peaks en demi teinte");
    grille->addWidget(FramesLook[0], 0, 0, 2, 1);
    grille->addWidget(FramesLook[1], 0, 1);
    grille->addWidget(FramesLook[2], 1, 1);
    // The tab presents the look in force: the look is changed in the settings file.
    for (QGroupBox* cadre : FramesLook) {
        cadre->setEnabled(false);
        // A child disabled by itself stays disabled even if its frame is enabled again, so
        // unlocking the tab means enabling the children too. Being disabled does not stop code
        // from setting or reading them: AfficherLook fills these controls and EcrireLook reads
        // them back.
        for (QWidget* w : cadre->findChildren<QWidget*>())
            w->setEnabled(false);
    }
    return onglet;
}

ActiveSoundEditor* FrmEditorSetup::Composant() const
{
    // Null while there is no main editor window. The callers test for it, and each asks again
    // instead of keeping the pointer.
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

QString FrmEditorSetup::Caption() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->Caption() : QString();
}

void FrmEditorSetup::Initialiser()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorSetup:Form_Load"));
    // Two separate steps whose order counts: the first sets fichier_, which the second reads the
    // look from.
    err.Pas(20, [&] { InitGeneral(); });
    err.Pas(30, [&] { InitGeneralLook(); });
}

// ---- "Général" -------------------------------------------------------------------------------------

void FrmEditorSetup::CheckMemory(int32_t TypeMemoire)
{
    const QString sTag = QStringLiteral("FrmEditorSetup:CheckMemory");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = Composant();
    // Modes other than 0 (memory) and 1 (temporary file) are ignored without a report.
    if (c == nullptr || (TypeMemoire != 0 && TypeMemoire != 1))
        return;
    err.Pas(10, [&] {
        // The layer changes mode at once, without waiting for "Enregistrer". On a refusal the path
        // and sizes on show are left as they were.
        const int32_t code = c->SetStoreMode(TypeMemoire);
        if (code != 0) {
            Signaler(code, QStringLiteral("SetStoreMode"), sTag);
            return;
        }
        if (TypeMemoire == 0) {
            TexteTailleFichierTemporaire[1]->setText(Ko(c->GetMemoryBufferSize()));
            return;
        }
        const QString chemin = c->GetTempFilePathname();
        TexteDossierTemporaire->setText(chemin);
        // An empty path alone is not taken for an error: it is reported when the layer also gives
        // an error code.
        if (chemin.isEmpty()) {
            const int32_t derniere = c->LastErrorCode();
            if (derniere != 0)
                Signaler(derniere, QStringLiteral("GetTempFilePathname"), sTag);
        }
        TexteTailleFichierTemporaire[0]->setText(Ko(c->GetTempFileSize()));
    });
}

void FrmEditorSetup::InitGeneral()
{
    const QString sTag = QStringLiteral("FrmEditorSetup:InitGeneral");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = Composant();
    if (c == nullptr)
        return;
    err.Pas(10, [&] {
        // The rest of the path is appended with no separator of its own, so DossierSettings must
        // end with one. Without a settings folder the path is left empty.
        fichier_ = DossierSettings.isEmpty()
                       ? QString()
                       : DossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini");
    });
    err.Pas(20, [&] {
        // The layer's present mode is the default, so a missing key leaves the mode as it is.
        const QString valeur = Lib_Systeme::LectureIni(fichier_, kSection, QStringLiteral("StoreMode"),
                                                       QString::number(c->GetStoreMode()));
        const double mode = Vb::Val(valeur);
        // This return leaves the current step, not the method: with a stored "2" the options and
        // the layer keep their state, and the device and folder steps below still run.
        if (mode != 0 && mode != 1)
            return;
        const int32_t type = mode == 0 ? 0 : 1;
        OptionMemoryBuffer->setChecked(type == 0);
        OptionTempFile->setChecked(type == 1);
        // Ticking the options above does not emit clicked, so the mode has to be given to the
        // layer here.
        const int32_t code = c->SetStoreMode(type);
        if (code != 0) {
            Signaler(code, QStringLiteral("SetStoreMode"), sTag);
            Vb::MsgBox(QStringLiteral("Err: ") + QString::number(code) +
                           QStringLiteral(" pour la fonction 'SetStoreMode'"),
                       Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, Caption());
            // When the temporary file is refused there is no path or size to show. When memory is
            // refused the step goes on and shows the buffer size.
            if (type == 1)
                return;
        }
        if (type == 0) {
            TexteTailleFichierTemporaire[1]->setText(Ko(c->GetMemoryBufferSize()));
        } else {
            const QString chemin = c->GetTempFilePathname();
            TexteDossierTemporaire->setText(chemin);
            if (chemin.isEmpty())
                Signaler(c->LastErrorCode(), QStringLiteral("GetTempFilePathname"), sTag);
            TexteTailleFichierTemporaire[0]->setText(Ko(c->GetTempFileSize()));
        }
    });
    err.Pas(30, [&] {
        ComboOutputDevices->clear();
        const int32_t n = c->GetOutputDevicesCount();
        // The layer takes a 16-bit device number, so the list stops at the largest one that the
        // cast can carry.
        for (int32_t i = 0; i < n && i <= std::numeric_limits<int16_t>::max(); ++i)
            ComboOutputDevices->addItem(c->GetOutputDeviceDesc(static_cast<int16_t>(i)));
        // Falls back on the device in use when the key is missing. This step fills the list alone;
        // the layer is told of a device by CommandSave_Click.
        const QString valeur = Lib_Systeme::LectureIni(fichier_, QStringLiteral("Devices"),
                                                       QStringLiteral("OutputDeviceSet"),
                                                       QString::number(c->GetOutputDevice()));
        const auto index = Vb::CInt(Vb::Val(valeur));
        // Qt selects the first entry by itself when a list is filled. Clearing that makes the test
        // below mean "no usable stored index": with 3 devices a stored 5 ends on entry 0, and a
        // stored 2 selects the third.
        ComboOutputDevices->setCurrentIndex(-1);
        if (index && *index >= 0 && *index < ComboOutputDevices->count())
            ComboOutputDevices->setCurrentIndex(*index);
        if (ComboOutputDevices->currentIndex() < 0 && ComboOutputDevices->count() > 0)
            ComboOutputDevices->setCurrentIndex(0);
    });
    err.Pas(40, [&] {
        const QString reglage = Lib_Systeme::LectureIni(fichier_, QStringLiteral("SaveAs"),
                                                        QStringLiteral("Settings"), QStringLiteral("0"));
        // Any number other than 0 selects the specific folder. With 0 the folder is not shown,
        // even if the file still holds one.
        if (Vb::Val(reglage) != 0) {
            OptionSaveAs[1]->setChecked(true);
            TexteDossierSaveAs->setText(Lib_Systeme::LectureIni(fichier_, QStringLiteral("SaveAs"),
                                                                QStringLiteral("Folder"), QString()));
        } else {
            OptionSaveAs[0]->setChecked(true);
            TexteDossierSaveAs->clear();
        }
    });
}

void FrmEditorSetup::OptionMemoryBuffer_Click()
{
    // With exclusivity off, a click on an option already ticked would untick it; setting both
    // states by hand keeps exactly one ticked. The layer learns of a return to memory when
    // "Enregistrer" is pressed.
    OptionMemoryBuffer->setChecked(true);
    OptionTempFile->setChecked(false);
}

void FrmEditorSetup::OptionTempFile_Click()
{
    OptionTempFile->setChecked(true);
    OptionMemoryBuffer->setChecked(false);
    // The file mode is tried straight away, since the path and size to show come from the layer
    // once it has switched.
    CheckMemory(1);
}

void FrmEditorSetup::CommandDossierSaveAs_Click()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorSetup:CommandDossierSaveAs_Click"));
    err.Pas(10, [&] {
        const QString dossier = Lib_Systeme::FolderSelect(this, TexteDossierSaveAs->text(), QString());
        // FolderSelect answers "*" when the text must stay as it is. A new folder does not tick
        // OptionSaveAs[1], and CommandSave_Click stores the folder only when that option is
        // ticked.
        if (dossier != QStringLiteral("*"))
            TexteDossierSaveAs->setText(dossier);
    });
}

void FrmEditorSetup::CommandOK_Click()
{
    // Hides without unloading: choices that were not saved are still in the controls at the next
    // showing. The close box, by contrast, unloads, and the next load reads the file again.
    hide();
}

void FrmEditorSetup::CommandSave_Click()
{
    const QString sTag = QStringLiteral("FrmEditorSetup:CommandSave_Click");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = Composant();
    bool ecrit = true;
    auto ecrire = [&](const QString& section, const QString& cle, const QString& valeur) {
        // The write stands before "&& ecrit" on purpose: after a first failure the remaining keys
        // are still attempted, and ecrit remembers that one failed. Swapping the operands would
        // skip them.
        ecrit = Lib_Systeme::EcritureIni(fichier_, section, cle, valeur) && ecrit;
    };
    err.Pas(10, [&] {
        // 1 needs the file option ticked and the memory option not; any other combination is
        // stored as 0.
        const int32_t type = OptionTempFile->isChecked() && !OptionMemoryBuffer->isChecked() ? 1 : 0;
        if (c != nullptr && (OptionMemoryBuffer->isChecked() || OptionTempFile->isChecked())) {
            const int32_t code = c->SetStoreMode(type);
            if (code != 0) {
                Signaler(code, QStringLiteral("SetStoreMode"), sTag);
                Vb::MsgBox(QStringLiteral("Err: ") + QString::number(code) +
                               QStringLiteral(" pour la fonction 'SetStoreMode'"),
                           Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, Caption());
            }
        }
        ecrire(kSection, QStringLiteral("StoreMode"), QString::number(type));
    });
    err.Pas(20, [&] {
        // -1 when the list is empty. A stored -1 is turned down by the range test of InitGeneral,
        // which then shows the first device if there is one.
        const int index = ComboOutputDevices->currentIndex();
        if (c != nullptr)
            Signaler(c->OutputDeviceSet(static_cast<int16_t>(index)), QStringLiteral("OutputDeviceSet"), sTag);
        ecrire(QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"), QString::number(index));
    });
    err.Pas(30, [&] {
        if (OptionSaveAs[1]->isChecked()) {
            ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("1"));
            ecrire(QStringLiteral("SaveAs"), QStringLiteral("Folder"), TexteDossierSaveAs->text());
        } else {
            // The "Folder" key is not written in this case, so a folder chosen earlier is not
            // replaced by the empty text.
            ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("0"));
        }
    });
    // EcrireLook is called first for the same reason as in ecrire: the look must be saved and
    // applied even when an earlier key failed.
    err.Pas(40, [&] { ecrit = EcrireLook() && ecrit; });
    // A settings file that cannot be written must not pass for a success.
    if (!ecrit)
        Vb::MsgBox(QStringLiteral("Les réglages n'ont pas pu être enregistrés dans le fichier ") + fichier_ +
                       QStringLiteral("\r\n\r\n") + IniFile::lastWriteError(),
                   Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, Caption());
}

void FrmEditorSetup::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Leaves no window behind in gSetup, so the next instance() loads the options afresh.
    Decharger();
}

// ---- "Look" ------------------------------------------------------------------------------------------

void FrmEditorSetup::InitGeneralLook()
{
    const QString sTag = QStringLiteral("FrmEditorSetup:InitGeneralLook");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = Composant();
    err.Pas(10, [&] {
        const QSignalBlocker b1(ComboResolution);
        ComboResolution->clear();
        // The order is the meaning: entry i stands for nResolution 100 + i, so the seven entries
        // cover 100 to 106, the range LireLook accepts.
        ComboResolution->addItems({QStringLiteral("Minimum"), QStringLiteral("Très basse"), QStringLiteral("Basse"),
                                   QStringLiteral("Moyenne"), QStringLiteral("Haute"), QStringLiteral("Très haute"),
                                   QStringLiteral("Maximum")});
        ComboStereoMode->clear();
        // Here the entry number is itself the stored value, 0 to 3; the two line-type lists below
        // work the same way with 0 to 2. Inserting an entry would change the meaning of saved
        // settings.
        ComboStereoMode->addItems({QStringLiteral("Droite et Gauche"), QStringLiteral("Gauche"),
                                   QStringLiteral("Droite"), QStringLiteral("Canaux mixés")});
        for (QComboBox* liste : {ComboPositionLineType, ComboPlaybackLineType}) {
            liste->clear();
            liste->addItems({QStringLiteral("Pointillé"), QStringLiteral("Tiret"), QStringLiteral("Trait")});
        }
    });
    err.Pas(20, [&] {
        // The view's own record comes first, and the file is laid over it by LireLook. A key that
        // cannot be used thus leaves the value the view is drawing with.
        if (c != nullptr)
            c->WaveformAnalyzer.GetGraphicalSettings2(ReglagesGraphiques);
    });
    err.Pas(40, [&] {
        const QString texte =
            Lib_Systeme::LectureIni(fichier_, kSection, QStringLiteral("Transparence"), QStringLiteral("1"));
        // A missing key reads as "1", ticked. A value outside 0..2 is reported and leaves the box
        // as it stands.
        const auto etat = Vb::CInt(texte);
        if (!etat || *etat < 0 || *etat > 2) {
            err.Signaler(380);
            return;
        }
        // 1 ticked, 2 grey.
        CheckAppearanceTransparent->setCheckState(*etat == 0   ? Qt::Unchecked
                                                  : *etat == 1 ? Qt::Checked
                                                               : Qt::PartiallyChecked);
    });
    // From here the order matters: the file completes the record, the controls show it, then the
    // view receives it. SelectionTransparente ends the chain and depends on the box set in step
    // 40.
    LireLook(ReglagesGraphiques);
    err.Pas(60, [&] { AfficherLook(); });
    err.Pas(70, [&] {
        if (c != nullptr)
            c->WaveformAnalyzer.SetGraphicalSettings2(ReglagesGraphiques);
    });
    err.Pas(80, [&] { SelectionTransparente(); });
}

// Reads the 28 look keys into r; a key that does not convert, or whose value the view cannot
// take, is reported and leaves its field as the view gave it.
void FrmEditorSetup::LireLook(WaveformSettings& r)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorSetup:InitGeneralLook"));
    auto lire = [&](const char* cle, const QString& defaut) {
        return Lib_Systeme::LectureIni(fichier_, kSection, QLatin1String(cle), defaut);
    };
    auto booleen = [&](int32_t etape, const char* cle, const char* defaut, int16_t WaveformSettings::*champ) {
        // The step number is set before the reading so that a report from err carries the place of
        // the key at fault.
        err.Etape(etape);
        if (const auto b = LireBooleen(lire(cle, QLatin1String(defaut))))
            r.*champ = *b;
        else
            err.Signaler(13);
    };
    auto entier = [&](int32_t etape, const char* cle, const char* defaut, int32_t WaveformSettings::*champ,
                      int32_t min, int32_t max) {
        err.Etape(etape);
        // Two different reports: 13 for a text that is no whole number, 380 for a number outside
        // min..max. "107" for nResolution is the second case, and the field keeps the view's
        // value.
        const auto v = Vb::CLng(lire(cle, QLatin1String(defaut)));
        if (!v)
            err.Signaler(13);
        else if (*v < min || *v > max)
            err.Signaler(380);
        else
            r.*champ = *v;
    };
    auto zoom = [&](int32_t etape, const char* cle, const char* defaut, float WaveformSettings::*champ) {
        err.Etape(etape);
        if (const auto z = LireZoom(lire(cle, QLatin1String(defaut))))
            r.*champ = *z;
        else
            err.Signaler(13);
    };
    // The full 32-bit range, used for nScaleType, makes the range test of entier accept whatever
    // converts.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    booleen(50, "3D", "True", &WaveformSettings::b3D);
    for (size_t i = 0; i < 11; ++i) {
        err.Etape(51);
        const QString texte = lire(kCouleurs[i].cle, QString::number(ColorPickers[i]->DefaultColor()));
        const auto v = Vb::CLng(texte);
        if (!v) {
            err.Signaler(13);
            // Goes on with the next colour; the field of this one is not touched.
            continue;
        }
        int32_t couleur = *v;
        // Colours of earlier looks that the present defaults replace.
        const double debut = Vb::Val(texte);
        // The replacement is tied to the key: 33023 becomes 3184127 for ColorWaveLine, but the
        // same number is kept for the other colours. The file itself is unchanged until the look
        // is next saved.
        if (i == 0 && debut == 33023)
            couleur = 3184127;
        if ((i == 9 || i == 10) && debut == 6960384)
            couleur = 3092271;
        r.*kCouleurs[i].champ = couleur;
    }
    for (const CleBooleen& b : kAffichage)
        booleen(52, b.cle, b.defaut, b.champ);
    // The bounds repeat the lists filled in InitGeneralLook; a longer list needs a wider range
    // here.
    entier(53, "nResolution", "100", &WaveformSettings::nResolution, 100, 106);
    zoom(54, "fZoomFactor", "100", &WaveformSettings::fZoomFactor);
    zoom(55, "fVerticalZoomFactor", "1", &WaveformSettings::fVerticalZoomFactor);
    entier(56, "nStereoVisualizationMode", "0", &WaveformSettings::nStereoVisualizationMode, 0, 3);
    entier(57, "nWavePositionLineType", "0", &WaveformSettings::nWavePositionLineType, 0, 2);
    entier(58, "nWavePlaybackLineType", "2", &WaveformSettings::nWavePlaybackLineType, 0, 2);
    booleen(59, "bWavePlaybackLineVisible", "True", &WaveformSettings::bWavePlaybackLineVisible);
    entier(60, "nScaleType", "1", &WaveformSettings::nScaleType, kMin, kMax);
    booleen(61, "bInvalidateAll", "False", &WaveformSettings::bInvalidateAll);
}

void FrmEditorSetup::AfficherLook()
{
    const WaveformSettings& r = ReglagesGraphiques;
    for (size_t i = 0; i < ColorPickers.size(); ++i)
        ColorPickers[i]->setColor(r.*kCouleurs[i].champ);
    // Compares with -1 exactly, the value LireBooleen gives for true; another non-zero value
    // coming from the view would show as unticked.
    CheckAppearance3d->setChecked(r.b3D == -1);
    const std::pair<QCheckBox*, int16_t> coches[] = {
        {CheckRulerLeft, r.bRulerAmplitudeVisibleLeft},  {CheckRulerRight, r.bRulerAmplitudeVisibleRight},
        {CheckRulerTop, r.bRulerTimeVisibleTop},         {CheckRulerBottom, r.bRulerTimeVisibleBottom},
        {CheckScrollbarTop, r.bScrollbarVisibleTop},     {CheckScrollbarBottom, r.bScrollbarVisibleBottom},
        {CheckPlaybackLine, r.bWavePlaybackLineVisible}, {CheckUseHalfColor, r.bUseHalfColorsForPeaks}};
    for (const auto& [coche, valeur] : coches)
        coche->setChecked(valeur == -1);
    // Shown with the user's decimal sign, while the file uses "."; LireZoom accepts both signs
    // when the text is read back.
    TextZoom->setText(QLocale().toString(static_cast<double>(r.fZoomFactor), 'g', 7));
    ResolutionCourante = static_cast<int16_t>(r.nResolution);
    // A value with no entry selects nothing (-1), and EcrireLook then keeps the value instead of
    // overwriting it. Resolution 103 selects entry 3, "Moyenne".
    auto choisir = [](QComboBox* liste, int32_t entree) {
        liste->setCurrentIndex(entree >= 0 && entree < liste->count() ? entree : -1);
    };
    choisir(ComboResolution, ResolutionCourante - 100);
    choisir(ComboStereoMode, r.nStereoVisualizationMode);
    choisir(ComboPositionLineType, r.nWavePositionLineType);
    choisir(ComboPlaybackLineType, r.nWavePlaybackLineType);
}

void FrmEditorSetup::SelectionTransparente()
{
    ActiveSoundEditor* c = Composant();
    // 0 is taken as "version not known yet": the initialisation is run, and the version is tested
    // again just below.
    if (ControlVersionEditor == 0.0f)
        Lib_DirectX::Out_InitDirectXEditor();
    // The effect needs version 4.01 or later and a full tick. The grey state leaves the selection
    // as the view has it, as does an unticked box.
    if (!(ControlVersionEditor >= 4.01f) || CheckAppearanceTransparent->checkState() != Qt::Checked || c == nullptr)
        return;
    soundeditor::WaveformAnalyzer& vue = c->WaveformAnalyzer;
    int32_t n = 0;
    soundeditor::SelectionColorsRecord couleurs;
    // Each of the three records is read from the view before it is changed and sent back, so
    // fields not assigned here keep the view's values. n comes from this call and is handed back
    // as received.
    vue.GetSelectionColors(couleurs, n);
    couleurs.bTransparent = -1;
    couleurs.bFillBackground = -1;
    couleurs.bRecolorWave = -1;
    couleurs.bCoverRulers = -1;
    couleurs.ColorBackground = 4210752;
    couleurs.ColorWaveLeft = 3184127;
    couleurs.ColorWaveRight = 3184127;
    vue.SetSelectionColors(couleurs, n);
    soundeditor::SelectionBlendRecord melange;
    vue.GetSelectionBlend(melange);
    melange.nMode = 1;
    melange.nAlpha = 200;
    melange.nOutline = 0;
    vue.SetSelectionBlend(melange);
    soundeditor::SelectionFrameRecord cadre;
    vue.GetSelectionFrame(cadre);
    cadre.nAlpha = 40;
    cadre.nMode = 1;
    cadre.nValue = 0;
    cadre.ColorFill = 3092271;
    cadre.ColorBorder = 13158600;
    cadre.nBorderWidth = 3;
    cadre.bBorderVisible = -1;
    vue.SetSelectionFrame(cadre);
}

// The look steps of "Enregistrer": the record from the tab, the 29 keys in their order, the look
// applied. False when a key could not be written.
bool FrmEditorSetup::EcrireLook()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorSetup:CommandSave_Click"));
    // A reference, so the values taken from the tab stay in ReglagesGraphiques after the save,
    // whether or not the file could be written.
    WaveformSettings& r = ReglagesGraphiques;
    err.Etape(50);
    for (size_t i = 0; i < ColorPickers.size(); ++i)
        r.*kCouleurs[i].champ = ColorPickers[i]->Color();
    r.b3D = CheckAppearance3d->checkState() == Qt::Checked ? -1 : 0;
    QString zoom = TextZoom->text();
    // A text that is not a usable zoom leaves the former factor in the record, and that factor is
    // what gets written.
    if (const auto z = LireZoom(zoom))
        r.fZoomFactor = *z;
    // A list showing no entry keeps the value the view draws with.
    auto entree = [](QComboBox* liste, int32_t& champ, int32_t decalage) {
        if (liste->currentIndex() >= 0)
            champ = liste->currentIndex() + decalage;
    };
    // The offset undoes the subtraction in AfficherLook: entry 6, "Maximum", goes back to 106. The
    // other lists need none because their entries start at 0.
    entree(ComboResolution, r.nResolution, 100);
    ResolutionCourante = static_cast<int16_t>(r.nResolution);
    entree(ComboStereoMode, r.nStereoVisualizationMode, 0);
    entree(ComboPositionLineType, r.nWavePositionLineType, 0);
    entree(ComboPlaybackLineType, r.nWavePlaybackLineType, 0);
    const std::pair<QCheckBox*, int16_t WaveformSettings::*> coches[] = {
        {CheckRulerLeft, &WaveformSettings::bRulerAmplitudeVisibleLeft},
        {CheckRulerRight, &WaveformSettings::bRulerAmplitudeVisibleRight},
        {CheckRulerTop, &WaveformSettings::bRulerTimeVisibleTop},
        {CheckRulerBottom, &WaveformSettings::bRulerTimeVisibleBottom},
        {CheckScrollbarTop, &WaveformSettings::bScrollbarVisibleTop},
        {CheckScrollbarBottom, &WaveformSettings::bScrollbarVisibleBottom},
        {CheckPlaybackLine, &WaveformSettings::bWavePlaybackLineVisible},
        {CheckUseHalfColor, &WaveformSettings::bUseHalfColorsForPeaks}};
    // Brings the flags to the two values used for them, -1 and 0, whatever the view had supplied.
    for (const auto& [coche, champ] : coches)
        r.*champ = coche->checkState() == Qt::Checked ? -1 : 0;

    bool ecrit = true;
    auto ecrire = [&](const char* cle, const QString& valeur) {
        // As in CommandSave_Click, the write comes before the flag so that one failure does not
        // stop the keys that follow.
        ecrit = Lib_Systeme::EcritureIni(fichier_, kSection, QLatin1String(cle), valeur) && ecrit;
    };
    err.Etape(60);
    ecrire("3D", TexteBooleen(r.b3D));
    const Qt::CheckState transparence = CheckAppearanceTransparent->checkState();
    // The inverse of the reading in InitGeneralLook. It is written by hand because the
    // transparency state is not a field of the record.
    ecrire("Transparence", transparence == Qt::Checked            ? QStringLiteral("1")
                           : transparence == Qt::PartiallyChecked ? QStringLiteral("2")
                                                                  : QStringLiteral("0"));
    // The same tables as in LireLook, so names and fields cannot drift apart between reading and
    // writing.
    for (const CleCouleur& k : kCouleurs)
        ecrire(k.cle, QString::number(r.*k.champ));
    for (const CleBooleen& b : kAffichage)
        ecrire(b.cle, TexteBooleen(r.*b.champ));
    ecrire("nResolution", QString::number(r.nResolution));
    ecrire("fZoomFactor", TexteZoom(r.fZoomFactor));
    // The vertical zoom, nScaleType and bInvalidateAll have no control on the tab: they are
    // written back as the record holds them.
    ecrire("fVerticalZoomFactor", TexteZoom(r.fVerticalZoomFactor));
    ecrire("nStereoVisualizationMode", QString::number(r.nStereoVisualizationMode));
    ecrire("nWavePositionLineType", QString::number(r.nWavePositionLineType));
    ecrire("nWavePlaybackLineType", QString::number(r.nWavePlaybackLineType));
    ecrire("bWavePlaybackLineVisible", TexteBooleen(r.bWavePlaybackLineVisible));
    ecrire("nScaleType", QString::number(r.nScaleType));
    ecrire("bInvalidateAll", TexteBooleen(r.bInvalidateAll));
    err.Pas(70, [&] {
        if (ActiveSoundEditor* c = Composant()) {
            // The view gets the new look even when a key could not be written, and is redrawn
            // after it has received the record.
            c->WaveformAnalyzer.SetGraphicalSettings2(r);
            c->WaveformAnalyzer.Refresh();
        }
    });
    return ecrit;
}
