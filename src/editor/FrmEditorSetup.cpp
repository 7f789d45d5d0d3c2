#include "editor/FrmEditorSetup.h"

#include <cmath>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "carts/Frm_Main.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;

namespace {

FrmEditorSetup* gSetup = nullptr;

// Bytes to kilobytes, rounded half to even.
QString Ko(double octets)
{
    return QString::number(static_cast<int64_t>(std::nearbyint(octets / 1024.0)));
}

}  // namespace

FrmEditorSetup* FrmEditorSetup::instance()
{
    if (gSetup == nullptr) {
        gSetup = new FrmEditorSetup();
        gSetup->Form_Load();
    }
    return gSetup;
}

bool FrmEditorSetup::existe()
{
    return gSetup != nullptr;
}

void FrmEditorSetup::Decharger()
{
    delete gSetup;
    gSetup = nullptr;
}

FrmEditorSetup::FrmEditorSetup() : QWidget(nullptr, Qt::Dialog)
{
    setObjectName(QStringLiteral("FrmEditorSetup"));
    auto* grille = new QGridLayout(this);
    auto* stockage = new QGroupBox(QStringLiteral("Mode de stockage"), this);
    auto* g = new QGridLayout(stockage);
    OptionMemoryBuffer = new QRadioButton(QStringLiteral("Mémoire"), stockage);
    OptionTempFile = new QRadioButton(QStringLiteral("Fichier tampon"), stockage);
    OptionMemoryBuffer->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(stockage);
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignRight);
        TexteTailleFichierTemporaire[static_cast<size_t>(i)] = t;
    }
    TexteDossierTemporaire = new QLineEdit(stockage);
    TexteDossierTemporaire->setReadOnly(true);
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
    auto* peripherique = new QGroupBox(QStringLiteral("Périphérique"), this);
    auto* gp = new QGridLayout(peripherique);
    ComboOutputDevices = new QComboBox(peripherique);
    gp->addWidget(ComboOutputDevices, 0, 0);
    auto* enregistrer = new QGroupBox(QStringLiteral("Enregister sous..."), this);
    auto* ge = new QGridLayout(enregistrer);
    OptionSaveAs[0] = new QRadioButton(QStringLiteral("Dossier d'origine"), enregistrer);
    OptionSaveAs[1] = new QRadioButton(QStringLiteral("Dossier spécifique"), enregistrer);
    auto* groupe = new QButtonGroup(this);
    groupe->addButton(OptionSaveAs[0]);
    groupe->addButton(OptionSaveAs[1]);
    TexteDossierSaveAs = new QLineEdit(enregistrer);
    TexteDossierSaveAs->setReadOnly(true);
    ge->addWidget(OptionSaveAs[0], 0, 0);
    ge->addWidget(OptionSaveAs[1], 1, 0);
    ge->addWidget(TexteDossierSaveAs, 1, 1);
    grille->addWidget(stockage, 0, 0);
    grille->addWidget(peripherique, 1, 0);
    grille->addWidget(enregistrer, 2, 0);
}

ActiveSoundEditor* FrmEditorSetup::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

QString FrmEditorSetup::Caption() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->Caption() : QString();
}

void FrmEditorSetup::Form_Load()
{
    const QString sTag = QStringLiteral("FrmEditorSetup:Form_Load");
    Lib_Public::GestionErreur err(sTag);
    if (PbBQuitterApplication) {
        Lib_Public::TraceLog(-1, -1, -1, sTag + QStringLiteral(": Escape: PbBQuitterApplication"));
        return;
    }
    err.Pas(10, [&] { Lib_Look::LookFenetre(this); });
    err.Pas(20, [&] { InitGeneral(); });
}

void FrmEditorSetup::CheckMemory(int32_t TypeMemoire)
{
    const QString sTag = QStringLiteral("FrmEditorSetup:CheckMemory");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = Composant();
    if (c == nullptr || (TypeMemoire != 0 && TypeMemoire != 1))
        return;
    err.Pas(10, [&] {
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
        fichier_ = DossierSettings.isEmpty()
                       ? QString()
                       : DossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini");
    });
    err.Pas(20, [&] {
        const QString valeur =
            Lib_Systeme::LectureIni(fichier_, QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"),
                                    QString::number(c->GetStoreMode()));
        const double mode = Vb::Val(valeur);
        if (mode != 0 && mode != 1)
            return;
        const int32_t type = mode == 0 ? 0 : 1;
        OptionMemoryBuffer->setChecked(type == 0);
        OptionTempFile->setChecked(type == 1);
        const int32_t code = c->SetStoreMode(type);
        if (code != 0) {
            Signaler(code, QStringLiteral("SetStoreMode"), sTag);
            Vb::MsgBox(QStringLiteral("Err: ") + QString::number(code) +
                           QStringLiteral(" pour la fonction 'SetStoreMode'"),
                       Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, Caption());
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
        const int16_t n = c->GetOutputDevicesCount();
        for (int16_t i = 0; i < n; ++i)
            ComboOutputDevices->addItem(c->GetOutputDeviceDesc(i));
        const QString valeur =
            Lib_Systeme::LectureIni(fichier_, QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"),
                                    QString::number(c->GetOutputDevice()));
        const auto index = Vb::CInt(Vb::Val(valeur));
        ComboOutputDevices->setCurrentIndex(-1);
        if (index && *index >= 0 && *index < ComboOutputDevices->count())
            ComboOutputDevices->setCurrentIndex(*index);
        if (ComboOutputDevices->currentIndex() < 0 && ComboOutputDevices->count() > 0)
            ComboOutputDevices->setCurrentIndex(0);
    });
    err.Pas(40, [&] {
        const QString reglage = Lib_Systeme::LectureIni(fichier_, QStringLiteral("SaveAs"),
                                                        QStringLiteral("Settings"), QStringLiteral("0"));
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
