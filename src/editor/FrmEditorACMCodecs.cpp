/*
 * Lets the user pick an export encoder and one of its formats, and hands the choice to the main
 * editor window as two indexes. Initialiser lists the encoders and selects the first, which fills
 * the format list; each later choice of an encoder fills it again. OK stores both row numbers in
 * the main window and unloads this one, while Cancel unloads it without storing anything.
 */
#include "editor/FrmEditorACMCodecs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

FrmEditorACMCodecs::FrmEditorACMCodecs()
    : FenetreEditeur(QStringLiteral("FrmEditorACMCodecs"), QStringLiteral("Sélection de l'encodeur et du format"))
{
    auto* grille = new QGridLayout(this);
    Label3 = new QLabel(QStringLiteral("Encodeur"), this);
    ComboCodecs = new QComboBox(this);
    ComboCodecs->setObjectName(QStringLiteral("ComboCodecs"));
    ComboCodecs->setMinimumWidth(240);
    Label5 = new QLabel(QStringLiteral("Format"), this);
    ComboCodecFormats = new QComboBox(this);
    ComboCodecFormats->setObjectName(QStringLiteral("ComboCodecFormats"));
    grille->addWidget(Label3, 0, 0);
    grille->addWidget(ComboCodecs, 0, 1);
    grille->addWidget(Label5, 1, 0);
    grille->addWidget(ComboCodecFormats, 1, 1);
    auto* boutons = RangeeAbandonnerOk();
    grille->addLayout(boutons, 2, 0, 1, 2);
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so
    // Initialiser has to call ComboCodecs_Click itself.
    connect(ComboCodecs, &QComboBox::activated, this, [this] { ComboCodecs_Click(); });
    Figer();
}

// The result is null when the main editor window does not exist, so callers test it before use.
ActiveSoundEditor* FrmEditorACMCodecs::Composant()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorACMCodecs::Initialiser()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorACMCodecs:Form_Load"));
    ActiveSoundEditor* c = Composant();
    if (c == nullptr)
        return;
    err.Pas(10, [&] {
        c->ExportAcmCodecsEnum();
        const int32_t n = c->ExportAcmCodecsGetCount();
        const QSignalBlocker bloque(ComboCodecs);
        // Rows are added in the layer's order from 0, so a row number is also the encoder's index;
        // sorting the list would break this. The INT16_MAX limit keeps the cast in range.
        for (int32_t i = 0; i < n && i <= INT16_MAX; ++i)
            ComboCodecs->addItem(c->ExportAcmCodecGetName(static_cast<int16_t>(i)));
    });
    err.Pas(20, [&] {
        // No encoder: nothing to select.
        if (ComboCodecs->count() == 0)
            throw Lib_Public::ErreurVb(380);
        ComboCodecs->setCurrentIndex(0);
        ComboCodecs_Click();
    });
}

void FrmEditorACMCodecs::ComboCodecs_Click()
{
    UpdateCodecFormatsCombo(static_cast<int16_t>(ComboCodecs->currentIndex()));
}

void FrmEditorACMCodecs::UpdateCodecFormatsCombo(int16_t nCodec)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorACMCodecs:UpdateCodecFormatsCombo"));
    ActiveSoundEditor* c = Composant();
    // Cleared before the null test, so that the formats of the previous encoder do not stay listed
    // when the component is gone.
    err.Pas(10, [&] { ComboCodecFormats->clear(); });
    if (c == nullptr)
        return;
    err.Pas(20, [&] {
        const int32_t m = c->ExportAcmCodecFormatsGetCount(nCodec);
        for (int32_t j = 0; j < m && j <= INT16_MAX; ++j)
            ComboCodecFormats->addItem(c->ExportAcmCodecFormatGetDesc(nCodec, static_cast<int16_t>(j)));
    });
    err.Pas(30, [&] {
        // An encoder without formats leaves the list empty and ends this step before a row is
        // selected; CommandOK_Click then sees a format index of -1.
        if (ComboCodecFormats->count() == 0)
            throw Lib_Public::ErreurVb(380);
        ComboCodecFormats->setCurrentIndex(0);
    });
}

void FrmEditorACMCodecs::CommandOK_Click()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorACMCodecs:CommandOK_Click"));
    err.Pas(10, [&] {
        // With no encoder (or no format) listed there is no choice to hand over: the export keeps
        // the indexes it has.
        const int codec = ComboCodecs->currentIndex();
        const int format = ComboCodecFormats->currentIndex();
        // An empty combo box gives -1. This return leaves only the lambda, so the window is still
        // unloaded below.
        if (codec < 0 || format < 0 || !Frm_Main_Editor::existe())
            return;
        Frm_Main_Editor::instance()->PbIACMCodec = static_cast<int16_t>(codec);
        Frm_Main_Editor::instance()->PbIACMCodecFormat = static_cast<int16_t>(format);
    });
    Decharger();
}

void FrmEditorACMCodecs::CommandCancel_Click()
{
    Decharger();
}

void FrmEditorACMCodecs::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed here and does not reach the base class, so the key does not act as
    // Cancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    FenetreEditeur::keyPressEvent(event);
}
