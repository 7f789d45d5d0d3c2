// FrmTagExtractPicture: the hidden tag window that takes a cover picture out of a sound file's
// tags. It is loaded for one file, never shown, and unloaded right
// after; its controls are those of a small tag viewer and hold the state its operations read
// (the loader reads the enabled state of FramePictures as its sign that the file is open).
//
// Each file starts from a clean slate: the tag kind chosen for an earlier file is forgotten when
// the next file is opened, so a file without tags never has another file's picture kind asked of
// it. Everything runs on the user-interface thread; the player's events arrive through the event
// loop. A drop on a cart does not open the window: it takes the picture the window would show
// first (GenreImagesMontrees) from tags read beside the interface thread.
#pragma once

#include <cstdint>

#include <QImage>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tags {
class TagPlayer;
class TagReader;
}  // namespace tags

class FrmTagExtractPicture : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded.
    static FrmTagExtractPicture* instance();
    // Unloads the window when it is loaded.
    static void Unload();

    // The tag kind whose first picture the window shows once it has analysed the tags this reader
    // read (0: none), so that the picture can be taken from tags read beside the interface thread.
    static uint16_t GenreImagesMontrees(const tags::TagReader& lecteur);

    // Opens the file for its tags: True when the player took it, False otherwise (also when the
    // load call itself failed).
    bool ChargerFichierSon(const QString& FichierSon);
    // Writes the current picture of the chosen tag kind as a JPEG file. True when written, or
    // when the chosen kind carries no pictures (nothing is written); False when the writing
    // failed (an existing file is never replaced).
    bool ExtraireFichierImage(const QString& DossierFichierJPG);
    // True once the tags of the file opened last have been analysed (the player's load event).
    bool TagsAnalyses() const { return tagsAnalyses_; }
    // The tag kind chosen last ("" when none).
    const QString& TagCourant() const { return tagCourant_; }
    int16_t NbImages() const { return nbImages_; }

    tags::TagPlayer* Amp3dj1 = nullptr;
    QComboBox* ComboAvailableTags = nullptr;
    QGroupBox* FramePictures = nullptr;
    QLabel* Picture1 = nullptr;
    QPushButton* CommandPicturePrevious = nullptr;
    QLabel* LabelDisplayedPicture = nullptr;
    QPushButton* CommandPictureNext = nullptr;
    QTimer* TimerMenuEnabler = nullptr;

    void ComboAvailableTags_Click();
    void ComboAvailableTags_Change();
    void CommandPictureNext_Click();
    void CommandPicturePrevious_Click();
    void TimerMenuEnabler_Timer();
    void Amp3dj1_SoundLoaded(int16_t nPlayer, int32_t nInfo);
    void Amp3dj1_SoundClosed(int16_t nPlayer);

private:
    FrmTagExtractPicture();
    ~FrmTagExtractPicture() override;
    void Form_Load();
    void Form_Unload();
    void AnalyzeTags();
    void ResetTagContents();
    void ShowId3v2Tag();
    void ShowId3v1Tag();
    void ShowApeTag();
    void ShowWmaTag();
    void ShowMp4Tag();
    void ShowOggTag();
    void ShowFlacTag();
    void ShowTagSansImages();
    void ShowTagAvecImages(uint16_t kind);
    void DisplayPicture();
    void DrawPicture();
    // The tag kind bit of the current kind's text (0 for a kind without pictures or none).
    uint16_t bitTagCourant() const;

    QString tagCourant_;
    int16_t nbImages_ = 0;
    int16_t indexImage_ = 0;
    QImage bitmap_;
    int32_t largeurImage_ = 0;
    int32_t hauteurImage_ = 0;
    bool sonCharge_ = false;
    bool tagsAnalyses_ = false;
};

// -1 while the window is loaded, 0 otherwise.
extern int16_t PbBFrmTagExtractPictureOuverte;
