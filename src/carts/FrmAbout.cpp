#include "carts/FrmAbout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "carts/Frm_Main.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"

// True from a Form_Load that goes through until the window is closed or destroyed.
bool PbBFrmAboutOuverte = false;

namespace {

// Set only once the window has loaded, and cleared by closeEvent or the destructor, whichever
// comes first.
FrmAbout* g_instance = nullptr;

// Position is in twips and font size in points. The label gets no size here: the caller must
// resize it, or call adjustSize() once its text is set.
QLabel* etiquette(QWidget* parent, const QString& nom, int x, int y, double taille, bool gras = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(nom);
    label->move(Twips::toPixels(x), Twips::toPixels(y));
    QFont police(QStringLiteral("Liberation Sans"));
    police.setPointSizeF(taille);
    police.setBold(gras);
    label->setFont(police);
    return label;
}

}  // namespace

// Returns nullptr when the load is refused, so callers must test the result. The pointer is stored
// only after Form_Load succeeds; a call to instance() from inside the load would therefore build a
// second window.
FrmAbout* FrmAbout::instance()
{
    if (g_instance)
        return g_instance;
    auto* fenetre = new FrmAbout();
    if (!fenetre->Form_Load()) {
        delete fenetre;
        return nullptr;
    }
    g_instance = fenetre;
    return g_instance;
}

// Destroys the window at once, without a close event. The destructor resets the pointer, and with
// no window open the delete does nothing.
void FrmAbout::Unload()
{
    delete g_instance;
}

FrmAbout::FrmAbout()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("À propos de Veltaro Trelvin"));
    setProperty("BorderStyle", 1);
    setFixedSize(Twips::toPixels(5730), Twips::toPixels(3555));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(Twips::toPixels(180), Twips::toPixels(180), Twips::toPixels(720),
                         Twips::toPixels(720));
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(Twips::toPixels(720)));

    lblTitle = etiquette(this, QStringLiteral("lblTitle"), 1140, 120, 15.75, true);
    lblTitle->setText(QStringLiteral("Veltaro Trelvin"));
    lblVersion = etiquette(this, QStringLiteral("lblVersion"), 1140, 600, 9.75);
    LabelCopyRight = etiquette(this, QStringLiteral("LabelCopyRight"), 1140, 960, 9.75);
    Label1 = etiquette(this, QStringLiteral("Label1"), 1140, 1320, 9.75);
    Label1->setText(QStringLiteral("Quillmark - Logiciels pour la radio"));

    // An engraved separator: a white line over a grey one.
    for (size_t i = 0; i < Line1.size(); ++i) {
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        Line1[i]->setGeometry(Twips::toPixels(90), Twips::toPixels(i == 0 ? 1740 : 1725),
                              width() - Twips::toPixels(180), i == 0 ? 2 : 1);
        Line1[i]->setAutoFillBackground(true);
        QPalette p = Line1[i]->palette();
        p.setColor(QPalette::Window, i == 0 ? Qt::white : WinColor::toQColor(0x00808080));
        Line1[i]->setPalette(p);
    }

    lblDisclaimer = etiquette(this, QStringLiteral("lblDisclaimer"), 180, 1845, 8.25);
    // The text wraps within 3930 twips from 180, so it ends at 4110 and leaves 150 twips before
    // the buttons at 4260. A longer text needs this checked again.
    lblDisclaimer->resize(Twips::toPixels(3930), Twips::toPixels(1605));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setText(
        QStringLiteral("Avertissement : ce logiciel est protégé par les lois relatives au droit d'auteur et "
                       "par les conventions "
                       "internationales. Toute reproduction ou distribution, même partielle, sans "
                       "autorisation est interdite."));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::toPixels(4260), Twips::toPixels(2640), Twips::toPixels(1380),
                       Twips::toPixels(345));
    // The window is a plain QWidget, not a QDialog, so Enter reaches OK through keyPressEvent
    // rather than through this setting.
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&Infos système..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(Twips::toPixels(4260), Twips::toPixels(3120), Twips::toPixels(1365),
                            Twips::toPixels(345));
    connect(cmdOK, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::cmdSysInfo_Click);
}

// Also runs for a window whose load was refused and for one already closed. The comparison keeps
// such a window from clearing the pointer to a newer one.
FrmAbout::~FrmAbout()
{
    Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

// Returns false while the program is quitting; instance() then deletes the window, which was never
// shown.
bool FrmAbout::Form_Load()
{
    const QString tag = QStringLiteral("FrmAbout:Form_Load");
    Lib_Public::GestionErreur err(tag);
    if (PbBQuitterApplication) {
        // Loaded while the program ends: nothing more.
        Lib_Public::TraceLog(
            -1, -1, -1,
            QStringLiteral("Form_Load: ") + tag + QStringLiteral(" |PbBQuitterApplication = True"));
        Vb::MsgBox(QStringLiteral("Form_Load: ") + tag, Vb::vbOKOnly);
        return false;
    }
    err.Pas(10, [&] { Lib_Look::LookFenetre(this); });
    PbBFrmAboutOuverte = true;
    err.Pas(20, [&] { lblVersion->setText(QStringLiteral("Version ") + Lib_Systeme::VersionApplication()); });
    err.Pas(30, [&] { LabelCopyRight->setText(TexteCopyRight(Lib_Public::Maintenant().date().year())); });
    // Sizes are taken last, since they depend on the final text and font of each label.
    for (QLabel* label : {lblVersion, LabelCopyRight, Label1})
        label->adjustSize();
    lblTitle->adjustSize();
    return true;
}

void FrmAbout::Form_Unload()
{
    PbBFrmAboutOuverte = false;
}

QString FrmAbout::TexteCopyRight(int nAnnee)
{
    // The line has the width of the window right of the icon: the notice stays short.
    return QStringLiteral("Copyright © 2003-%1 Quillmark").arg(nAnnee);
}

void FrmAbout::cmdOK_Click()
{
    close();
}

void FrmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void FrmAbout::StartSysInfo()
{
    Vb::MsgBox(QStringLiteral("Les informations système ne sont pas disponibles actuellement"),
               Vb::vbOKOnly + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
}

// Reads into a local first, so KeyVal changes only at the end: it is emptied on failure and holds
// the value on success. A value that exists but is empty counts as a failure too.
bool FrmAbout::GetKeyValue(int32_t& KeyRoot, QString& KeyName, QString& SubKeyRef, QString& KeyVal)
{
    QString valeur;
    if (Lib_Systeme::Reg_GetValue(KeyRoot, KeyName, SubKeyRef, valeur) != 0 || valeur.isEmpty()) {
        KeyVal.clear();
        return false;
    }
    // A number of the store is written "dword:" and eight hexadecimal digits.
    if (valeur.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive))
        KeyVal = QStringLiteral("&h") + valeur.mid(6).toUpper();
    else
        KeyVal = valeur;
    return true;
}

void FrmAbout::Form_KeyDown(int16_t& KeyCode, int16_t Shift)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmAbout:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool reseau = false;
        Frm_Main::instance()->GestionClavier(KeyCode, Shift, utilisee, this,
                                             QStringLiteral("FrmAbout:Form_KeyDown"), reseau);
    });
}

void FrmAbout::Form_KeyUp(int16_t& /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

// Enter and Escape are taken before the translation to a virtual key, so the main window's
// shortcuts never see them from here.
void FrmAbout::keyPressEvent(QKeyEvent* event)
{
    // OK is the default and the cancel button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return;
    }
    const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
    // Form_KeyDown takes the code by reference; a change made to it ends with this local copy.
    int16_t code = static_cast<int16_t>(touche.KeyCode);
    Form_KeyDown(code, static_cast<int16_t>(touche.Shift));
}

void FrmAbout::keyReleaseEvent(QKeyEvent* event)
{
    const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
    int16_t code = static_cast<int16_t>(touche.KeyCode);
    Form_KeyUp(code, static_cast<int16_t>(touche.Shift));
}

void FrmAbout::showEvent(QShowEvent* event)
{
    // Places the window on its first show by the program only. Later shows, and those sent by the
    // window system such as a restore, keep the position the user chose.
    if (!place_ && !event->spontaneous()) {
        place_ = true;
        const QWidget* proprietaire = parentWidget() ? parentWidget()->window() : nullptr;
        QRect autour;
        if (proprietaire && proprietaire->isVisible())
            autour = proprietaire->frameGeometry();
        else if (const QScreen* ecran = QGuiApplication::primaryScreen())
            autour = ecran->availableGeometry();
        if (autour.isValid()) {
            // Centres on the visible owner, or else on the primary screen's free area: a 400x200
            // window in a 1000x800 area at 0,0 gets its corner at 300,300 before the screen check.
            QRect place(QPoint(0, 0), size());
            place.moveCenter(autour.center());
            move(Lib_Public::GarderDansLesEcrans(place).topLeft());
        }
    }
    QWidget::showEvent(event);
}

void FrmAbout::closeEvent(QCloseEvent* event)
{
    // Closing unloads the window.
    event->accept();
    // Deletion waits for the event loop because this handler still runs inside the object. The
    // pointer is dropped right away, so instance() can't return a window about to disappear.
    deleteLater();
    if (g_instance == this)
        g_instance = nullptr;
    PbBFrmAboutOuverte = false;
}
