/*
 * Answers the editor component's calls with fixed results: each call ignores its arguments and
 * returns at once, without opening a sound, a device or a widget. By the header's convention the
 * -1 replies read as failures, while the device count, the sizes, the texts and the widget come
 * back as 0, empty or null. No signal is raised here, so a caller must act on the return value and
 * not wait for an event. The component owns its view, which keeps a plain pointer back to it.
 */
#include "editor/EditeurSon.h"

#include <QPainter>

// Must stay above the constructor and destructor: make_unique and the unique_ptr's deleter both
// need the complete type.
struct EditeurSon::Impl {};

// The view receives this pointer before construction has finished, which holds because its own
// constructor only stores it. Members are destroyed in reverse order, so the view goes before d_.
EditeurSon::EditeurSon(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()), vue_(std::make_unique<EditeurSonVue>(this)) {}
EditeurSon::~EditeurSon() = default;

int32_t EditeurSon::InitEditor(QWidget* fenetre)
{
    (void)fenetre;
    return -1;
}

int32_t EditeurSon::OutputDeviceSet(int16_t nIndex)
{
    (void)nIndex;
    return -1;
}

// With a count of 0, a loop over the devices makes no pass.
int16_t EditeurSon::GetOutputDevicesCount()
{
    return 0;
}

QString EditeurSon::GetOutputDeviceDesc(int16_t nIndex)
{
    (void)nIndex;
    return QString();
}

int16_t EditeurSon::GetOutputDevice()
{
    return 0;
}

int32_t EditeurSon::EnableSoundPreloadForPlayback(int32_t nActif)
{
    (void)nActif;
    return -1;
}

int32_t EditeurSon::SetStoreMode(int32_t nMode)
{
    (void)nMode;
    return -1;
}

int32_t EditeurSon::GetStoreMode()
{
    return -1;
}

QString EditeurSon::GetTempFilePathname()
{
    return QString();
}

double EditeurSon::GetTempFileSize()
{
    return 0;
}

double EditeurSon::GetMemorySize()
{
    return 0;
}

int32_t EditeurSon::GetLoadingMode()
{
    return -1;
}

// The refusal comes back directly: neither SoundLoadingStarted nor SoundLoadingDone follows it.
int32_t EditeurSon::LoadSound(const QString& sChemin)
{
    (void)sChemin;
    return -1;
}

int32_t EditeurSon::CloseSound()
{
    return -1;
}

// The -1 is not a length, so test the sign before using the result in a sum or a range.
int32_t EditeurSon::SoundDuration()
{
    return -1;
}

int32_t EditeurSon::LastErrorCode()
{
    return -1;
}

int32_t EditeurSon::DeleteRange(int32_t nDebut, int32_t nFin)
{
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSon::PlaySound()
{
    return -1;
}

int32_t EditeurSon::PlaySoundRange(int32_t nDebut, int32_t nFin)
{
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSon::PauseSound()
{
    return -1;
}

int32_t EditeurSon::ResumeSound()
{
    return -1;
}

int32_t EditeurSon::StopSound()
{
    return -1;
}

int32_t EditeurSon::SeekSound(int32_t nPosition, int32_t nOrigine)
{
    (void)nPosition;
    (void)nOrigine;
    return -1;
}

int32_t EditeurSon::GetPlayerStatus()
{
    return -1;
}

int32_t EditeurSon::PlaybackPosition()
{
    return -1;
}

QString EditeurSon::FromMsToFormattedTime(int32_t nPosition, int32_t nOption1, int32_t nOption2)
{
    (void)nPosition;
    (void)nOption1;
    (void)nOption2;
    return QString();
}

float EditeurSon::Version()
{
    return 0;
}

int32_t EditeurSonVue::Create(QWidget* fenetre, int32_t x, int32_t y, int32_t largeur, int32_t hauteur)
{
    (void)fenetre;
    (void)x;
    (void)y;
    (void)largeur;
    (void)hauteur;
    return -1;
}

int32_t EditeurSonVue::Move(int32_t x, int32_t y, int32_t largeur, int32_t hauteur)
{
    (void)x;
    (void)y;
    (void)largeur;
    (void)hauteur;
    return -1;
}

int32_t EditeurSonVue::EnableScrollbarsDuringPlayback(int32_t nActif)
{
    (void)nActif;
    return -1;
}

int32_t EditeurSonVue::AnalyzeFullSound()
{
    return -1;
}

// The three references stay as the caller set them, so initialise them before the call and rely on
// them only when the result is 0.
int32_t EditeurSonVue::GetSelection(int32_t& nExiste, int32_t& nDebut, int32_t& nFin)
{
    (void)nExiste;
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSonVue::SetSelection(int32_t nDrapeau, int32_t nDebut, int32_t nFin)
{
    (void)nDrapeau;
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSonVue::GetDisplayRange(int32_t& nDebut, int32_t& nFin)
{
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSonVue::SetDisplayRange(int32_t nDebut, int32_t nFin)
{
    (void)nDebut;
    (void)nFin;
    return -1;
}

// Nothing is painted, and nDebut and nFin keep the caller's values.
int32_t EditeurSonVue::BitmapViewDrawToHdc(QPainter& peintre, int32_t x, int32_t y, int32_t largeur, int32_t hauteur, int32_t n1, int32_t n2, int32_t n3, int32_t& nDebut, int32_t& nFin)
{
    (void)peintre;
    (void)x;
    (void)y;
    (void)largeur;
    (void)hauteur;
    (void)n1;
    (void)n2;
    (void)n3;
    (void)nDebut;
    (void)nFin;
    return -1;
}

int32_t EditeurSonVue::VerticalLineAdd(int16_t nLigne, const QString& sLibelle, int32_t nPosition, int32_t nCouleur, int32_t nStyle, int16_t nDernier)
{
    (void)nLigne;
    (void)sLibelle;
    (void)nPosition;
    (void)nCouleur;
    (void)nStyle;
    (void)nDernier;
    return -1;
}

int32_t EditeurSonVue::VerticalLineRemove(int16_t nLigne)
{
    (void)nLigne;
    return -1;
}

int32_t EditeurSonVue::VerticalLineSetPosition(int16_t nLigne, int32_t nPosition)
{
    (void)nLigne;
    (void)nPosition;
    return -1;
}

// A negative result tells the caller that the line does not exist, whatever nLigne is.
int32_t EditeurSonVue::VerticalLineGetPosition(int16_t nLigne)
{
    (void)nLigne;
    return -1;
}

int32_t EditeurSonVue::ZoomIn()
{
    return -1;
}

int32_t EditeurSonVue::ZoomOut()
{
    return -1;
}

// Callers must test for null before using the widget.
QWidget* EditeurSonVue::Widget()
{
    return nullptr;
}
