/*
 * Drives the sound's equalizer live from ten vertical sliders and a preset list. A slider move
 * sends its gain straight to the effect layer; a preset goes the other way, loaded into the layer
 * first and then read back into the sliders. Setting a slider from code fires the same change
 * handler as a drag, so reading back also writes the rounded gain. Tables and sliders share one
 * index per band, and both buttons merely record an answer and hide the window.
 */
#include "editor/FrmEditorEqualizer.h"

#include <cmath>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

namespace {

// Captions, object names, Sliders and kFrequences are matched by index alone: a band has to stand
// at the same place in all of them.
const char* const kLibelles[10] = {"80 Hz", "170 Hz", "310 Hz", "600 Hz", "1 Khz",
                                   "3 Khz", "6 Khz",  "12 Khz", "14 Khz", "16 Khz"};
const char* const kNoms[10] = {"Slider80Hz",    "Slider170Hz",   "Slider310Hz",  "Slider600Hz",
                               "Slider1000Hz",  "Slider3000Hz",  "Slider6000Hz", "Slider12000Hz",
                               "Slider14000Hz", "Slider16000Hz"};
// Entry 0 flattens the bands; entry k asks the effect layer for its preset k - 1, so the order
// here must follow the layer's.
const char* const kPresets[18] = {"Aucun",     "Classical",       "Club",        "Dance",
                                  "Full Bass", "Full Bass Treble", "Full Treble", "Laptop Speakers",
                                  "Large Hall", "Live",           "Party",       "Pop",
                                  "Reggae",    "Rock",            "Ska",         "Soft",
                                  "Soft Rock", "Techno"};
constexpr float kLargeurBande = 12.0f;

// The slider of a band's centre frequency, or -1 for a frequency without a slider.
int IndexFrequence(float f)
{
    // The comparison is exact, which works for a band whose frequency comes back as the very float
    // in the table; any other value gives -1.
    for (size_t i = 0; i < FrmEditorEqualizer::kFrequences.size(); ++i)
        if (FrmEditorEqualizer::kFrequences[i] == f)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

FrmEditorEqualizer::FrmEditorEqualizer()
    : FenetreEditeur(QStringLiteral("FrmEditorEqualizer"), QStringLiteral("Equaliseur"))
{
    auto* grille = new QGridLayout(this);
    for (int i = 0; i < 10; ++i) {
        const auto n = static_cast<size_t>(i);
        auto* etiquette = new QLabel(QString::fromUtf8(kLibelles[i]), this);
        etiquette->setAlignment(Qt::AlignHCenter);
        auto* s = new QSlider(Qt::Vertical, this);
        s->setObjectName(QLatin1String(kNoms[i]));
        // Positions are hundredths of the gain with the sign reversed: -600 stands for +6.
        s->setRange(-1500, 1500);
        // -1500 (+15) at the top, as designed; the arrow keys move the thumb the way they point.
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setSingleStep(1);
        s->setPageStep(5);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setTickInterval(150);
        s->setMinimumHeight(180);
        Sliders[n] = s;
        LabelsBandes[n] = etiquette;
        grille->addWidget(etiquette, 0, i);
        grille->addWidget(s, 1, i, Qt::AlignHCenter);
        // Dragging and typing move the value; the change handling follows the thumb.
        connect(s, &QSlider::valueChanged, this, [this, i] { Slider_Change(i); });
    }
    // These names point at the same sliders as the array, not at further ones.
    Slider80Hz = Sliders[0];
    Slider170Hz = Sliders[1];
    Slider310Hz = Sliders[2];
    Slider600Hz = Sliders[3];
    Slider1000Hz = Sliders[4];
    Slider3000Hz = Sliders[5];
    Slider6000Hz = Sliders[6];
    Slider12000Hz = Sliders[7];
    Slider14000Hz = Sliders[8];
    Slider16000Hz = Sliders[9];
    auto* presets = new QHBoxLayout();
    presets->addWidget(new QLabel(QStringLiteral("Appliquer les presets WinAmp (TM)"), this));
    ComboPresets = new QComboBox(this);
    ComboPresets->setObjectName(QStringLiteral("ComboPresets"));
    presets->addWidget(ComboPresets, 1);
    grille->addLayout(presets, 2, 0, 1, 10);
    auto* boutons = RangeeAbandonnerOk();
    grille->addLayout(boutons, 3, 0, 1, 10);
    // activated comes from the user's choice and not from setCurrentIndex, which is why
    // Initialiser calls the handler itself. It also fires when the same entry is picked again, so
    // a preset can be reapplied after moving sliders.
    connect(ComboPresets, &QComboBox::activated, this, [this] { ComboPresets_Click(); });
    Figer();
}

ActiveSoundEditor* FrmEditorEqualizer::Composant()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorEqualizer::Initialiser()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorEqualizer:Form_Load"));
    ActiveSoundEditor* c = Composant();
    err.Pas(10, [&] {
        {
            const QSignalBlocker bloque(ComboPresets);
            for (const char* p : kPresets)
                ComboPresets->addItem(QLatin1String(p));
            // Entry 0 leads to ResetEqualizerBands, so bands already in the layer are set to 0
            // before step 30 reads them.
            ComboPresets->setCurrentIndex(0);
        }
        // Selecting the entry from code runs the preset handling, as a choice of the user does.
        ComboPresets_Click();
    });
    err.Pas(20, [&] {
        for (size_t i = 6; i < 10; ++i)
            Sliders[i]->setVisible(true);
        // With no editor the rate counts as 0 and falls into the lowest case. At 22050 the sliders
        // from index 7 (12 kHz) up are hidden and 6 kHz is the last one left; above 44100 all ten
        // stay.
        const int32_t r = c != nullptr ? c->GetSampleRate() : 0;
        // Bands too high for the sound's rate keep their captions and bands, not their sliders.
        size_t premierCache = 10;
        if (r <= 11025)
            premierCache = 6;
        else if (r <= 22050)
            premierCache = 7;
        else if (r <= 44100)
            premierCache = 9;
        for (size_t i = premierCache; i < 10; ++i)
            Sliders[i]->setVisible(false);
    });
    err.Pas(30, [&] {
        if (c == nullptr)
            return;
        if (c->Effects.EqualizerBandsGetCount() != 0) {
            UpdateBandsValues();
            return;
        }
        // Bands are created only when the layer has none. They start at 0, where the sliders
        // already stand, so nothing needs reading back.
        for (float f : kFrequences)
            c->Effects.EqualizerBandAdd(f, kLargeurBande, 0.0f);
    });
}

void FrmEditorEqualizer::ComboPresets_Click()
{
    ComboPresets_Change();
}

void FrmEditorEqualizer::ComboPresets_Change()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorEqualizer:ComboPresets_Change"));
    const int entree = ComboPresets->currentIndex();
    // An index of -1, for no selection, matches neither branch and changes nothing.
    if (entree == 0) {
        err.Pas(10, [&] { ResetEqualizerBands(); });
    } else if (entree >= 1 && entree <= 17) {
        err.Pas(20, [&] {
            // "Classical" is entry 1 and loads preset 0.
            if (ActiveSoundEditor* c = Composant())
                c->Effects.EqualizerLoadPreset(entree - 1);
        });
        err.Pas(30, [&] { UpdateBandsValues(); });
    }
}

void FrmEditorEqualizer::Slider_Change(int i)
{
    const auto n = static_cast<size_t>(i);
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorEqualizer:") + QLatin1String(kNoms[i]) +
                                  QStringLiteral("_Change"));
    // The minus undoes the reversed scale: a thumb at -250 gives a gain of 2.5.
    const auto gain = static_cast<float>(-(static_cast<double>(Sliders[n]->value()) / 100.0));
    err.Pas(10, [&] {
        // At most two decimals, in the user's format, no trailing zeros.
        const double arrondi = std::round(static_cast<double>(gain) * 100.0) / 100.0;
        // Replacing any zero by 0.0 removes the sign of a negative zero: a thumb at 0 yields -0.0
        // above, which could be shown as "-0".
        BulleCurseur(Sliders[n], LocaleNombres().toString(arrondi == 0.0 ? 0.0 : arrondi, 'g', 6));
    });
    err.Pas(20, [&] {
        if (ActiveSoundEditor* c = Composant())
            c->Effects.EqualizerBandSetGain(kFrequences[n], gain);
    });
}

void FrmEditorEqualizer::Positionner(size_t i, int position)
{
    // Signals are left on deliberately for this path to work: a changed position runs
    // Slider_Change and reaches the effect layer, while an unchanged one emits nothing.
    Sliders[i]->setValue(position);
}

void FrmEditorEqualizer::ResetEqualizerBands()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorEqualizer:ResetEqualizerBands"));
    ActiveSoundEditor* c = Composant();
    if (c != nullptr) {
        const int32_t n = c->Effects.EqualizerBandsGetCount();
        // Moving the sliders alone would not be enough: one already at 0 emits no signal, and a
        // band without a slider would keep its gain. Each band is therefore set by its own
        // frequency first.
        for (int32_t i = 0; i < n; ++i)
            err.Pas(10, [&] { c->Effects.EqualizerBandSetGain(c->Effects.EqualizerBandGetFrequency(i), 0.0f); });
    }
    for (size_t i = 0; i < Sliders.size(); ++i)
        err.Pas(20, [&] { Positionner(i, 0); });
}

void FrmEditorEqualizer::UpdateBandsValues()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorEqualizer:UpdateBandsValues"));
    ActiveSoundEditor* c = Composant();
    if (c == nullptr)
        return;
    const int32_t n = c->Effects.EqualizerBandsGetCount();
    for (int32_t i = 0; i < n; ++i) {
        err.Pas(10, [&] {
            const float f = c->Effects.EqualizerBandGetFrequency(i);
            float largeur = 0.0f;
            float gain = 0.0f;
            c->Effects.EqualizerBandGetParams(f, largeur, gain);
            const int index = IndexFrequence(f);
            if (index < 0)
                return;
            // Rounded to the nearest position: a gain of 4.567 gives -457, and the slider's
            // handler then sends 4.57 back to the layer.
            const double position = std::nearbyint(-(static_cast<double>(gain) * 100.0));
            // NaN would pass both comparisons, hence the separate finite test before the cast to
            // int. A gain beyond 15 either way raises an error instead of being clamped: 16 would
            // give -1600.
            if (!std::isfinite(position) || position < -1500.0 || position > 1500.0)
                throw Lib_Public::ErreurVb(380);
            Positionner(static_cast<size_t>(index), static_cast<int>(position));
        });
    }
}

void FrmEditorEqualizer::CommandOK_Click()
{
    // The gains were already applied as the sliders moved, so there is nothing left to send.
    PbIUserResponse = 1;
    Cacher();
}

void FrmEditorEqualizer::CommandCancel_Click()
{
    // No gain is put back here: the layer keeps what the sliders or a preset last set, and the
    // answer 2 is all that tells the caller of the cancel.
    PbIUserResponse = 2;
    Cacher();
}
