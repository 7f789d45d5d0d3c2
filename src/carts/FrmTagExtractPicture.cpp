/*
 * Loads a sound file, lists the tag kinds it carries, shows the embedded pictures of the chosen
 * kind one at a time and can write the current one to a file. ChargerFichierSon clears the old
 * state and starts the load; the player's SoundLoaded signal then leads through AnalyzeTags, the
 * list's handler and one of the Show methods to DisplayPicture. The kind in tagCourant_ and the
 * zero-based indexImage_ together name the current picture, for the display and for
 * ExtraireFichierImage alike. GenreImagesMontrees answers from a tag reader alone which kind that
 * path would show.
 */
#include "carts/FrmTagExtractPicture.h"

#include <cmath>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "platform/tags/TagPlayer.h"

int16_t PbBFrmTagExtractPictureOuverte = 0;

using Lib_Public::GestionErreur;

namespace {

FrmTagExtractPicture* g_instance = nullptr;

GestionErreur gestion(const char* procedure)
{
    return GestionErreur(QStringLiteral("FrmTagExtractPicture:") + QLatin1String(procedure), -1);
}

// The tag kinds in the order they enter the list, with their bit in the mask.
struct KindRow {
    uint16_t bit;
    const char* texte;
};
// The order decides which kind is chosen first when a file has several. The texts are also keys:
// ComboAvailableTags_Change and bitTagCourant compare the list's text with the same words, so a
// text changed here must be changed there too.
constexpr KindRow kKinds[] = {
    {tags::Id3v2, "ID3V2"}, {tags::Id3v1, "ID3V1"},          {tags::Ape, "APE"}, {tags::Mp4, "MP4"},
    {tags::Flac, "FLAC"},   {tags::OggVorbis, "OGG Vorbis"}, {tags::Wma, "WMA"},
};

// Sound type codes whose tags are analysed; 20 only has its information read.
bool typeAnalyse(int32_t type)
{
    switch (type) {
        case 0:
        case 2:
        case 3:
        case 4:
        case 5:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 31:
        case 32:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Repeats the window's own choice without using any window state: same type filter, same kKinds
// order, same four kinds with pictures. It must be kept in step with AnalyzeTags,
// ComboAvailableTags_Change and bitTagCourant, or its answer will differ from what the window
// shows.
uint16_t FrmTagExtractPicture::GenreImagesMontrees(const tags::TagReader& lecteur)
{
    if (!typeAnalyse(lecteur.soundType()))
        return 0;
    // The kind the list chooses first: its pictures are shown when it carries any.
    for (const KindRow& k : kKinds) {
        // The first kind present settles the answer, even when it has no pictures to show. With
        // APE and FLAC both in the mask, APE comes first and the result is 0; the FLAC pictures
        // are not considered.
        if (lecteur.kindMask() & k.bit) {
            const bool avecImages =
                k.bit == tags::Id3v2 || k.bit == tags::Wma || k.bit == tags::Mp4 || k.bit == tags::Flac;
            return avecImages ? k.bit : 0;
        }
    }
    return 0;
}

FrmTagExtractPicture* FrmTagExtractPicture::instance()
{
    if (!g_instance)
        g_instance = new FrmTagExtractPicture();
    return g_instance;
}

void FrmTagExtractPicture::Unload()
{
    delete g_instance;
}

FrmTagExtractPicture::FrmTagExtractPicture() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("FrmTagExtractPicture"));
    setWindowTitle(QStringLiteral("Extraction d'Image"));
    auto* layout = new QVBoxLayout(this);
    ComboAvailableTags = new QComboBox(this);
    ComboAvailableTags->setEditable(false);
    layout->addWidget(ComboAvailableTags);
    FramePictures = new QGroupBox(QStringLiteral("Embedded pictures"), this);
    auto* cadre = new QVBoxLayout(FramePictures);
    Picture1 = new QLabel(FramePictures);
    Picture1->setFixedSize(160, 160);
    cadre->addWidget(Picture1);
    auto* pas = new QHBoxLayout();
    CommandPicturePrevious = new QPushButton(QStringLiteral("<"), FramePictures);
    LabelDisplayedPicture = new QLabel(QStringLiteral("0/0"), FramePictures);
    LabelDisplayedPicture->setAlignment(Qt::AlignCenter);
    LabelDisplayedPicture->setFrameShape(QFrame::Box);
    CommandPictureNext = new QPushButton(QStringLiteral(">"), FramePictures);
    pas->addWidget(CommandPicturePrevious);
    pas->addWidget(LabelDisplayedPicture);
    pas->addWidget(CommandPictureNext);
    cadre->addLayout(pas);
    layout->addWidget(FramePictures);
    CommandPicturePrevious->setEnabled(false);
    CommandPictureNext->setEnabled(false);
    TimerMenuEnabler = new QTimer(this);
    TimerMenuEnabler->setInterval(100);

    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so code
    // that selects an entry has to call the handler itself.
    connect(ComboAvailableTags, qOverload<int>(&QComboBox::activated), this,
            [this](int) { ComboAvailableTags_Click(); });
    connect(CommandPictureNext, &QPushButton::clicked, this, [this] { CommandPictureNext_Click(); });
    connect(CommandPicturePrevious, &QPushButton::clicked, this, [this] { CommandPicturePrevious_Click(); });
    connect(TimerMenuEnabler, &QTimer::timeout, this, [this] { TimerMenuEnabler_Timer(); });
    PbBFrmTagExtractPictureOuverte = -1;
    Form_Load();
}

FrmTagExtractPicture::~FrmTagExtractPicture()
{
    Form_Unload();
    PbBFrmTagExtractPictureOuverte = 0;
    g_instance = nullptr;
}

void FrmTagExtractPicture::Form_Load()
{
    GestionErreur err = gestion("Form_Load");
    // During shutdown the load ends here, before the player is created and the timer started; the
    // window object itself still exists and instance() still returns it.
    if (PbBQuitterApplication) {
        const QString texte = QStringLiteral("Form_Load: FrmTagExtractPicture:Form_Load");
        Lib_Public::TraceLog(-1, -1, -1, texte + QStringLiteral(" |PbBQuitterApplication = True"), false, -1,
                             QString(), true);
        Vb::MsgBox(texte, Vb::vbOKOnly);
        return;
    }
    err.Pas(10, [&] {
        // The player is a child of the window and is deleted with it. Both signals are connected
        // before InitDJSystem, so nothing it emits from then on is missed.
        Amp3dj1 = new tags::TagPlayer(this);
        connect(Amp3dj1, &tags::TagPlayer::SoundLoaded, this,
                [this](int16_t p, int32_t info) { Amp3dj1_SoundLoaded(p, info); });
        connect(Amp3dj1, &tags::TagPlayer::SoundClosed, this, [this](int16_t p) { Amp3dj1_SoundClosed(p); });
        Amp3dj1->InitDJSystem(1, static_cast<quintptr>(winId()), 0, 0, 0, 0);
    });
    err.Pas(20, [&] {
        bitmap_ = QImage();
        CommandPicturePrevious->setEnabled(false);
        CommandPictureNext->setEnabled(false);
        indexImage_ = 0;
        TimerMenuEnabler->start();
    });
}

void FrmTagExtractPicture::Form_Unload()
{
    GestionErreur err = gestion("Form_Unload");
    err.Pas(10, [&] {
        TimerMenuEnabler->stop();
        // This runs from the destructor's body, while the child widgets and the player still
        // exist, because Qt deletes children only afterwards. A handler started by the close can
        // therefore still use the list and the labels.
        if (sonCharge_ && Amp3dj1)
            Amp3dj1->CloseSound(0);
        bitmap_ = QImage();
    });
}

bool FrmTagExtractPicture::ChargerFichierSon(const QString& FichierSon)
{
    GestionErreur err = gestion("ChargerFichierSon");
    // A failed load call must not count as a loaded file: the code starts as a failure.
    int32_t code = -1;
    err.Pas(10, [&] {
        // The handler is called directly to empty the list and the picture area, so this does not
        // depend on the player sending a signal for the previous sound.
        Amp3dj1_SoundClosed(0);
        // Nothing chosen for an earlier file carries over to this one.
        tagCourant_.clear();
        nbImages_ = 0;
        // Lowered before LoadSound, because Amp3dj1_SoundLoaded raises it; lowering it after the
        // call could wipe out the result of a signal sent during the load.
        tagsAnalyses_ = false;
    });
    err.Pas(20, [&] {
        if (Amp3dj1)
            code = Amp3dj1->LoadSound(0, FichierSon);
    });
    if (code != 0)
        return false;
    sonCharge_ = true;
    return true;
}

void FrmTagExtractPicture::Amp3dj1_SoundLoaded(int16_t /*nPlayer*/, int32_t /*nInfo*/)
{
    GestionErreur err = gestion("Amp3dj1_SoundLoaded");
    err.Pas(10, [&] {
        const int32_t type = Amp3dj1->SoundTypeGet(0);
        if (typeAnalyse(type))
            AnalyzeTags();
        else if (type == 20)
            Amp3dj1->ReadSoundInfo(0);
    });
    // Means that the analysis is over, not that a tag was found: it is also set for types that are
    // not analysed and after a failed step.
    tagsAnalyses_ = true;
}

void FrmTagExtractPicture::Amp3dj1_SoundClosed(int16_t /*nPlayer*/)
{
    GestionErreur err = gestion("Amp3dj1_SoundClosed");
    err.Pas(10, [&] { ResetTagContents(); });
    err.Pas(20, [&] { ComboAvailableTags->clear(); });
}

void FrmTagExtractPicture::AnalyzeTags()
{
    GestionErreur err = gestion("AnalyzeTags");
    err.Pas(10, [&] { ComboAvailableTags->clear(); });
    // Stays 0 if the reading step fails, which then ends the analysis with an empty list, as for a
    // file without tags.
    uint16_t masque = 0;
    err.Pas(20, [&] { masque = Amp3dj1->TagsReader().kindMask(); });
    if (masque == 0)
        return;
    err.Pas(30, [&] {
        for (const KindRow& k : kKinds) {
            // Entries follow kKinds and not the bit values: a file with both ID3 versions lists
            // "ID3V2" and then "ID3V1", so index 0 below is ID3V2.
            if (masque & k.bit)
                ComboAvailableTags->addItem(QLatin1String(k.texte));
        }
    });
    // Only kinds the list knows are chosen; other tags (text chunks of WAV files) leave it empty.
    if (ComboAvailableTags->count() == 0)
        return;
    err.Pas(40, [&] {
        ComboAvailableTags->setCurrentIndex(0);
        // Selecting by code does not emit activated, so without this call the list would show a
        // kind while its pictures were never loaded.
        ComboAvailableTags_Click();
    });
}

void FrmTagExtractPicture::ComboAvailableTags_Click()
{
    ComboAvailableTags_Change();
}

void FrmTagExtractPicture::ComboAvailableTags_Change()
{
    GestionErreur err = gestion("ComboAvailableTags_Change");
    err.Pas(10, [&] { ResetTagContents(); });
    // Must be set before the Show methods run: DisplayPicture finds the kind to read through
    // bitTagCourant, which looks at this text and not at the list.
    err.Pas(20, [&] { tagCourant_ = ComboAvailableTags->currentText(); });
    err.Pas(30, [&] {
        if (tagCourant_ == QLatin1String("ID3V2"))
            ShowId3v2Tag();
        else if (tagCourant_ == QLatin1String("ID3V1"))
            ShowId3v1Tag();
        else if (tagCourant_ == QLatin1String("APE"))
            ShowApeTag();
        else if (tagCourant_ == QLatin1String("WMA"))
            ShowWmaTag();
        else if (tagCourant_ == QLatin1String("MP4"))
            ShowMp4Tag();
        else if (tagCourant_ == QLatin1String("OGG Vorbis"))
            ShowOggTag();
        else if (tagCourant_ == QLatin1String("FLAC"))
            ShowFlacTag();
    });
}

void FrmTagExtractPicture::ShowTagSansImages()
{
    ResetTagContents();
    // Hiding matters more than disabling here, since TimerMenuEnabler_Timer enables the frame
    // again at its next tick if the sound has a duration.
    FramePictures->setVisible(false);
    FramePictures->setEnabled(false);
}

void FrmTagExtractPicture::ShowTagAvecImages(uint16_t kind)
{
    ResetTagContents();
    FramePictures->setVisible(true);
    FramePictures->setEnabled(true);
    tags::TagReader& lecteur = Amp3dj1->TagsReader();
    // ID3V2 pictures are counted as APIC frames, the other kinds through pictureCount. With a
    // count of 0 nothing is drawn, and the label keeps the "0/0" that ResetTagContents gave it.
    nbImages_ = kind == tags::Id3v2 ? lecteur.id3v2FrameCount("APIC") : lecteur.pictureCount(kind);
    if (nbImages_ > 0)
        DisplayPicture();
}

void FrmTagExtractPicture::ShowId3v2Tag()
{
    GestionErreur err = gestion("ShowId3v2Tag");
    err.Pas(10, [&] { ShowTagAvecImages(tags::Id3v2); });
}

void FrmTagExtractPicture::ShowId3v1Tag()
{
    GestionErreur err = gestion("ShowId3v1Tag");
    err.Pas(10, [&] { ShowTagSansImages(); });
}

void FrmTagExtractPicture::ShowApeTag()
{
    GestionErreur err = gestion("ShowApeTag");
    err.Pas(10, [&] { ShowTagSansImages(); });
}

void FrmTagExtractPicture::ShowWmaTag()
{
    GestionErreur err = gestion("ShowWmaTag");
    err.Pas(10, [&] { ShowTagAvecImages(tags::Wma); });
}

void FrmTagExtractPicture::ShowMp4Tag()
{
    GestionErreur err = gestion("ShowMp4Tag");
    err.Pas(10, [&] { ShowTagAvecImages(tags::Mp4); });
}

void FrmTagExtractPicture::ShowOggTag()
{
    GestionErreur err = gestion("ShowOggTag");
    err.Pas(10, [&] { ShowTagSansImages(); });
}

void FrmTagExtractPicture::ShowFlacTag()
{
    GestionErreur err = gestion("ShowFlacTag");
    err.Pas(10, [&] { ShowTagAvecImages(tags::Flac); });
}

void FrmTagExtractPicture::ResetTagContents()
{
    GestionErreur err = gestion("ResetTagContents");
    err.Pas(10, [&] {
        if (!bitmap_.isNull()) {
            // Emptied before the call, because DrawPicture clears the picture box only when it
            // finds a null bitmap.
            bitmap_ = QImage();
            DrawPicture();
        }
    });
    err.Pas(20, [&] {
        CommandPicturePrevious->setEnabled(false);
        CommandPictureNext->setEnabled(false);
        indexImage_ = 0;
        LabelDisplayedPicture->setText(QStringLiteral("0/0"));
    });
}

// Translates the chosen text back into its mask bit. The result is 0 for ID3V1, APE, OGG Vorbis
// and an empty choice, and callers take 0 as having no picture to read.
uint16_t FrmTagExtractPicture::bitTagCourant() const
{
    if (tagCourant_ == QLatin1String("ID3V2"))
        return tags::Id3v2;
    if (tagCourant_ == QLatin1String("WMA"))
        return tags::Wma;
    if (tagCourant_ == QLatin1String("MP4"))
        return tags::Mp4;
    if (tagCourant_ == QLatin1String("FLAC"))
        return tags::Flac;
    return 0;
}

void FrmTagExtractPicture::DisplayPicture()
{
    GestionErreur err = gestion("DisplayPicture");
    err.Pas(10, [&] {
        // Measured before the next step, which scales to these values. The box is fixed at 160 x
        // 160 and has no frame, so both come to 160.
        largeurImage_ = static_cast<int32_t>(std::nearbyint(Picture1->contentsRect().width()));
        hauteurImage_ = static_cast<int32_t>(std::nearbyint(Picture1->contentsRect().height()));
    });
    err.Pas(20, [&] {
        bitmap_ = QImage();
        if (const uint16_t kind = bitTagCourant()) {
            const QImage image = Amp3dj1->TagsReader().picture(kind, indexImage_);
            // The picture is stretched to fill the box without keeping its proportions: 600 x 300
            // pixels become 160 x 160.
            if (!image.isNull())
                bitmap_ = image.scaled(largeurImage_, hauteurImage_, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
        }
    });
    err.Pas(30, [&] {
        // The index counts from 0 and the label from 1: index 0 of 3 pictures reads "1/3".
        LabelDisplayedPicture->setText(QString::number(indexImage_ + 1) + QStringLiteral("/") +
                                       QString::number(nbImages_));
        // Looks only at the count, not at the position, so this also enables the button on the
        // last picture; the caller has to disable it afterwards.
        CommandPictureNext->setEnabled(nbImages_ != 1);
    });
    err.Pas(40, [&] {
        if (!bitmap_.isNull())
            DrawPicture();
    });
}

void FrmTagExtractPicture::DrawPicture()
{
    // The picture box shows the bitmap at its top-left corner, or nothing.
    if (bitmap_.isNull())
        Picture1->clear();
    else
        Picture1->setPixmap(QPixmap::fromImage(bitmap_));
}

void FrmTagExtractPicture::CommandPictureNext_Click()
{
    GestionErreur err = gestion("CommandPictureNext_Click");
    err.Pas(10, [&] {
        CommandPicturePrevious->setEnabled(true);
        ++indexImage_;
        DisplayPicture();
        // Has to come after DisplayPicture, which has just enabled the button. With 3 pictures,
        // going from index 1 to 2 meets 2 == 3 - 1 and disables it, which keeps the index within
        // the count.
        if (indexImage_ == nbImages_ - 1)
            CommandPictureNext->setEnabled(false);
    });
}

void FrmTagExtractPicture::CommandPicturePrevious_Click()
{
    GestionErreur err = gestion("CommandPicturePrevious_Click");
    err.Pas(10, [&] {
        CommandPictureNext->setEnabled(true);
        --indexImage_;
        DisplayPicture();
        // Previous starts disabled and only a Next click enables it; disabling it again at 0 keeps
        // the index from going negative.
        if (indexImage_ == 0)
            CommandPicturePrevious->setEnabled(false);
    });
}

bool FrmTagExtractPicture::ExtraireFichierImage(const QString& DossierFichierJPG)
{
    GestionErreur err = gestion("ExtraireFichierImage");
    int32_t code = 0;
    const bool fait = err.Pas(10, [&] {
        const uint16_t kind = bitTagCourant();
        // Reads the picture again from the tag by kind and index; bitmap_ holds only the copy
        // stretched for the box and is not what gets written.
        if (kind && Amp3dj1)
            code = Amp3dj1->TagsReader().writePictureJpeg(kind, indexImage_, DossierFichierJPG, 100);
    });
    // A failed call is a failure, not a picture written.
    return fait && code == 0;
}

void FrmTagExtractPicture::TimerMenuEnabler_Timer()
{
    GestionErreur err = gestion("TimerMenuEnabler_Timer");
    // Once the program is quitting the timer stops itself, and the player is no longer asked for
    // anything.
    if (PbBQuitterApplication) {
        TimerMenuEnabler->stop();
        return;
    }
    err.Pas(10, [&] {
        // Starts at 0, so the frame is disabled when there is no player or no duration is
        // delivered. The Previous and Next buttons keep their own enabled state underneath the
        // frame's.
        double duree = 0;
        if (Amp3dj1)
            Amp3dj1->SoundDurationGet(0, duree, 0);
        FramePictures->setEnabled(duree != 0);
    });
}
